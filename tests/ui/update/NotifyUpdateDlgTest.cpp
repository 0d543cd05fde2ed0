/*
 * Runs the update-check dialog and the error-report flow against local test HTTP servers, with a
 * temporary registry file and a scripted prompt in place of the real ones. Each test gets its own
 * folder under the server root, named from the process id and the test name, where ServeVersion
 * writes the version answer. TInspector checks the top-level windows every 20 ms and acts once on
 * the first visible window of its type, which is how tests read and close dialogs that wait for
 * the user. Run starts one check, waits until the dialog deletes itself, and returns what was
 * read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "MouseClick.h"
#include "base/Log.h"
#include "platform/Registry.h"
#include "platform/RunActivity.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestHttp.h"
#include "ui/update/ErrorReport.h"
#include "ui/update/ExceptionReportDlg.h"
#include "ui/update/HyperLink.h"
#include "ui/update/NotifyUpdateDlg.h"
#include "ui/update/ReportAnswerForm.h"
#include "ui/update/logic/ReportSender.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What a shown window said, read while it was open.
struct TSeen {
  bool Shown = false;
  // Caption is the window title; First and Second are the two labels and Link is the link's text.
  QString Caption, First, Second, Link;
  bool RemindChecked = false;
};

// Processes events until the condition holds (at most limitMs); false when it never does.
bool WaitFor(const std::function<bool()>& condition, qint64 limitMs = 20000) {
  QElapsedTimer waited;
  waited.start();
  while (!condition() && waited.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // Tested once more after the loop, so a condition that turns true just as time runs out still
  // counts.
  return condition();
}

// Calls inspect on the first visible top-level window of type T, once, while it is open.
template <typename T>
class TInspector {
 public:
  explicit TInspector(std::function<void(T&)> inspect) : FInspect(std::move(inspect)) {
    // The timer stops before FInspect runs, so an inspect that closes the window or opens a nested
    // loop cannot cause a second call.
    FTimer.callOnTimeout([this] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* found = qobject_cast<T*>(window);
        if (found == nullptr || !found->isVisible()) continue;
        FTimer.stop();
        Seen = true;
        FInspect(*found);
        return;
      }
    });
    FTimer.start(20);
  }
  bool Seen = false;

 private:
  std::function<void(T&)> FInspect;
  // Declared after FInspect, so it is destroyed first and no timeout can reach a destroyed
  // function.
  QTimer FTimer;
};

// A context with only a report service set and the same fixed system-info line.
TErrorReportContext ReportContext(const std::string& reportService) {
  TErrorReportContext context;
  context.Services.ReportService = reportService;
  context.SystemInfo = [] { return std::string("System Language: English"); };
  return context;
}

class NotifyUpdateDlgTest : public ::testing::Test {
 protected:
  NotifyUpdateDlgTest() : FScope(FPrompt) {}
  void SetUp() override {
    ASSERT_TRUE(test::LoadHttpServers(FServers));
    // The process id and test name keep folders of separate runs and tests apart on the shared
    // server root.
    FName =
        "ndlg_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    FFolder = FServers.Root + "/" + FName;
    std::filesystem::create_directories(FFolder);
    FServices.DownloadPage = "https://dl.example.com/corvina";
    FServices.NewsPage = "https://news.example.com";
  }
  void TearDown() override {
    // Ends any check still running before the folder it was served from is removed.
    TNotifyUpdateDlg::CloseUpdateChecks();
    std::filesystem::remove_all(FFolder);
  }

  void ServeVersion(const std::string& answer) {
    // The version service then points at this test's folder, where versioncheck.php holds the
    // answer written here.
    std::ofstream(FFolder + "/versioncheck.php", std::ios::binary) << answer;
    FServices.VersionService = FServers.Http + "/" + FName;
  }
  // Runs one check of version 3.1.0.12 to its end; the window, when one shows, is read and closed.
  TSeen Run(bool automatic, const std::function<void(TNotifyUpdateDlg&)>& act = {}) {
    TSeen seen;
    const TInspector<TNotifyUpdateDlg> inspector([&](TNotifyUpdateDlg& dialog) {
      seen = {true,
              dialog.windowTitle(),
              dialog.FirstLabel()->text(),
              dialog.SecondLabel()->text(),
              dialog.Link()->text(),
              dialog.RemindBox()->isChecked()};
      if (act) act(dialog);
      dialog.CloseButton()->click();
    });
    // QPointer becomes null when the dialog deletes itself at the end of the check, which is what
    // WaitFor watches.
    QPointer<TNotifyUpdateDlg> dialog = new TNotifyUpdateDlg(automatic, FServices, FRegistryFile);
    dialog->SetRunningVersion("3.1.0.12");
    dialog->Start();
    EXPECT_TRUE(WaitFor([&] { return dialog.isNull(); })) << "the check ends and its window goes";
    EXPECT_EQ(seen.Shown, inspector.Seen);
    return seen;
  }
  // Reads one value under the update key from this test's registry file.
  std::string Value(const char* name) { return TRegistry(FRegistryFile).ReadString(TUpdateRegistry::kKey, name); }

  test::THttpServers FServers;
  std::string FName;
  std::string FFolder;
  TServiceAddresses FServices;
  test::TempDir FDir;
  std::string FRegistryFile = FDir.File("registry.reg");
  test::TScriptedPrompt FPrompt;
  test::TPromptScope FScope;
};

TEST_F(NotifyUpdateDlgTest, AGreaterVersionIsAnnouncedAndTheRemindBoxIsStored) {
  ServeVersion("3.2");
  const TSeen seen = Run(true, [](TNotifyUpdateDlg& dialog) { dialog.RemindBox()->click(); });
  EXPECT_TRUE(seen.Shown);
  EXPECT_EQ(seen.Caption, "Upgrade Notify");
  EXPECT_EQ(seen.First, "Updates are available for Corvina, version 3.2");
  EXPECT_EQ(seen.Second, "Please download and install latest version from ");
  EXPECT_EQ(seen.Link, "https://dl.example.com/corvina");
  // Read before the click, so it is the box's starting state; the click checks it, which is stored
  // as -1.
  EXPECT_FALSE(seen.RemindChecked);
  EXPECT_EQ(Value(TUpdateRegistry::kNotNotifyUpdate), "-1");
  EXPECT_FALSE(Value(TUpdateRegistry::kCheckUpdateDate).empty());

  // Switched off: the next automatic check asks nothing, the manual one shows the box checked.
  EXPECT_FALSE(Run(true).Shown);
  const TSeen manual = Run(false, [](TNotifyUpdateDlg& dialog) { dialog.RemindBox()->click(); });
  EXPECT_TRUE(manual.RemindChecked);
  // Unchecking the box on the manual run stores 0.
  EXPECT_EQ(Value(TUpdateRegistry::kNotNotifyUpdate), "0");
}

// A modal loop inside an import's pump would halt the import: the answer waits for the run's end.
TEST_F(NotifyUpdateDlgTest, TheAnswerWaitsUntilTheRunningImportEnds) {
  ServeVersion("3.2");
  const TInspector<TNotifyUpdateDlg> inspector([](TNotifyUpdateDlg& dialog) { dialog.CloseButton()->click(); });
  TRunActivity::BeginRun();
  QPointer<TNotifyUpdateDlg> dialog = new TNotifyUpdateDlg(true, FServices, FRegistryFile);
  dialog->SetRunningVersion("3.1.0.12");
  dialog->Start();
  // The answer has come (the date is written) and no window shows while the run lasts.
  EXPECT_TRUE(WaitFor([&] { return !Value(TUpdateRegistry::kCheckUpdateDate).empty(); }));
  // The condition is never true, so this only pumps events for 300 ms.
  WaitFor([] { return false; }, 300);  // time for the queued answer to arrive
  EXPECT_FALSE(inspector.Seen);
  // Still alive: the dialog waits for the run to end instead of closing without asking.
  EXPECT_FALSE(dialog.isNull());
  QTimer::singleShot(0, [] { TRunActivity::EndRun(); });  // as the page ends its run, from an event
  EXPECT_TRUE(WaitFor([&] { return dialog.isNull(); }));
  EXPECT_TRUE(inspector.Seen);
}

TEST_F(NotifyUpdateDlgTest, NoNewerVersionShowsNothingAtStartAndTheLatestTextsOnDemand) {
  for (const char* answer : {"3.1", "abc", "3.0"}) {
    SCOPED_TRACE(answer);
    // Without the file each automatic run is a first run, which asks the server and then stores
    // False.
    std::filesystem::remove(FRegistryFile);
    ServeVersion(answer);
    EXPECT_FALSE(Run(true).Shown);
    EXPECT_EQ(Value(TUpdateRegistry::kNotNotifyUpdate), "False");
    const TSeen manual = Run(false);
    EXPECT_EQ(manual.Caption, "Check Update");
    EXPECT_EQ(manual.First, "This is the latest version (3.1) of Corvina");
    EXPECT_EQ(manual.Second, "You can see update news on this page: ");
    EXPECT_EQ(manual.Link, "https://news.example.com/update_news.php?product=Corvina");
  }
  // A server error also ends in the latest-version texts rather than an error message.
  FServices.VersionService = FServers.Http + "/status/500";
  EXPECT_EQ(Run(false).First, "This is the latest version (3.1) of Corvina");
}

TEST_F(NotifyUpdateDlgTest, WithoutAServiceTheManualCheckSaysSoAndTheAutomaticOneAsksNothing) {
  // With no version service the automatic check shows nothing and the manual one says so once;
  // neither writes the registry file.
  TNotifyUpdateDlg::NotifyUpdate(FServices, FRegistryFile);
  TNotifyUpdateDlg::CheckUpdate(FServices, FRegistryFile);
  EXPECT_THAT(FPrompt.Messages, ElementsAre(kNoVersionService));
  EXPECT_FALSE(std::filesystem::exists(FRegistryFile));
  for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TNotifyUpdateDlg*>(window), nullptr);
}

TEST_F(NotifyUpdateDlgTest, ClosingDuringAHangingRequestDoesNotHang) {
  const std::string mark = FName + ".begun";
  // This address never answers; the mark file appears under the server root once the request has
  // begun.
  FServices.VersionService = FServers.Http + "/silent/" + mark;
  TNotifyUpdateDlg::NotifyUpdate(FServices, FRegistryFile);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(FServers.Root + "/" + mark); }));
  TNotifyUpdateDlg::CloseUpdateChecks();  // as at the program's end; a hang stops the test here
  std::filesystem::remove(FServers.Root + "/" + mark);
  for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TNotifyUpdateDlg*>(window), nullptr);
}

TEST_F(NotifyUpdateDlgTest, ASentReportShowsTheAnswerWithoutFetchingAnything) {
  TDebugHelper::ClearLog();
  TLog::GetGlobal().Debug("step one");
  SetErrorReportContext(ReportContext(FServers.Http + "/echo"));
  QString answer;
  // Two inspectors run at once: one sends the report, the other reads and closes the answer window
  // that sending opens.
  const TInspector<TExceptionReportDlg> report([](TExceptionReportDlg& dialog) { dialog.SendButton()->click(); });
  const TInspector<TReportAnswerForm> shown([&](TReportAnswerForm& form) {
    answer = form.Browser()->toPlainText();
    EXPECT_EQ(form.windowTitle(), "Web Browser");
    form.close();
  });
  // The message holds non-ASCII bytes, which the echoed answer must show inside a UTF-8 text
  // field.
  ShowErrorReport("Fehler \xC3\xBC", false);
  SetErrorReportContext({});
  EXPECT_TRUE(report.Seen);
  EXPECT_TRUE(shown.Seen);
  EXPECT_THAT(answer.toStdString(), HasSubstr("field app_name=Corvina (text/plain; charset=UTF-8; 8bit)"));
  EXPECT_THAT(answer.toStdString(), HasSubstr("field msg=Fehler \xC3\xBC (text/plain; charset=UTF-8; 8bit)"));
  EXPECT_THAT(answer.toStdString(), HasSubstr("step one"));
  // A sent log is cleared.
  EXPECT_EQ(TDebugHelper::GetLogText(), "");
}

TEST_F(NotifyUpdateDlgTest, AFailedReportShowsItsMessageAndNoAnswer) {
  // The server has no such path, so sending fails with a 404 that reaches the prompt as the only
  // error, and no answer window opens.
  SetErrorReportContext(ReportContext(FServers.Http + "/no_such_folder"));
  const TInspector<TExceptionReportDlg> report([](TExceptionReportDlg& dialog) { dialog.SendButton()->click(); });
  const TInspector<TReportAnswerForm> shown([](TReportAnswerForm& form) { form.close(); });
  ShowErrorReport("failed", false);
  SetErrorReportContext({});
  EXPECT_TRUE(report.Seen);
  EXPECT_FALSE(shown.Seen);
  ASSERT_EQ(FPrompt.Errors.size(), 1u);
  EXPECT_THAT(FPrompt.Errors[0], HasSubstr("404"));
}

TEST_F(NotifyUpdateDlgTest, TheAnswerWindowLoadsNoResource) {
  // The HTML points to an image on the server and to a local file; neither may be fetched.
  TReportAnswerForm form("<p>Thanks</p><img src=\"" + FServers.Http + "/x.png\"><img src=\"file:///etc/passwd\">");
  EXPECT_TRUE(form.Browser()->toPlainText().startsWith("Thanks"));
  EXPECT_FALSE(form.Browser()->openLinks());
  EXPECT_TRUE(form.Browser()->loadResource(QTextDocument::ImageResource, QUrl("file:///etc/passwd")).isNull());
}

}  // namespace
}  // namespace corvina
