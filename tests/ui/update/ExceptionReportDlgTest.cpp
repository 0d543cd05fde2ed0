/*
 * Drives the error-report dialog through its checkboxes, link, send button and the ShowErrorReport
 * entry point, with a scripted prompt catching every message and error meant for the user. The
 * fixture installs a report context with no services and a fixed system-info line, and clears the
 * debug log before and after each test, so field and memo checks see only what the test itself
 * logged. Dialog builds and shows a dialog directly. ShowAndInspect goes through ShowErrorReport,
 * which does not return while its dialog is open, so a 20 ms timer finds the open dialog, inspects
 * it and rejects it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "MouseClick.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "platform/Paths.h"
#include "platform/RunActivity.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "ui/update/ErrorReport.h"
#include "ui/update/ExceptionReportDlg.h"
#include "ui/update/HyperLink.h"
#include "ui/update/logic/ReportSender.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class ExceptionReportDlgTest : public ::testing::Test {
 protected:
  // FScope is built from FPrompt, which works only because FPrompt is declared before FScope and
  // so is already constructed here.
  ExceptionReportDlgTest() : FScope(FPrompt) {
    TDebugHelper::ClearLog();
    // Empty services mean no report service, which the send tests rely on; the system-info
    // callback gives the line that ends the info field.
    SetErrorReportContext({{}, [] { return std::string("System Language: English"); }});
  }
  ~ExceptionReportDlgTest() override {
    // Resets the shared context so later tests do not inherit this fixture's system-info callback.
    SetErrorReportContext({});
    TDebugHelper::ClearLog();
  }

  // A small JPEG standing in for a window's picture.
  std::string WriteScreenshot() const {
    // Writes a 120 by 80 picture into the test's temporary folder and returns its path, for tests
    // that need a real file to show and open.
    const std::string file = FDir.File("shot.jpg");
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(QString::fromStdString(file), "JPG");
    return file;
  }

  std::unique_ptr<TExceptionReportDlg> Dialog(const std::string& screenshot, const std::string& message = "failed",
                                              bool fromDatabase = false) {
    // The caller owns the dialog; show() is needed because the tests read isVisible, which is
    // false for any widget whose window was never shown.
    auto dialog = std::unique_ptr<TExceptionReportDlg>(NewExceptionReportDlg(message, fromDatabase, screenshot));
    dialog->show();
    return dialog;
  }

  test::TempDir FDir;
  test::TScriptedPrompt FPrompt;
  // Destroyed before FPrompt, in reverse declaration order, so the scope ends while the prompt it
  // points to still exists.
  test::TPromptScope FScope;
};

// A window of the program that has the focus, as when an event handler fails.
class TActiveWindow {
 public:
  TActiveWindow() {
    FWindow.resize(320, 200);
    FWindow.show();
    FWindow.activateWindow();
    // Activation arrives through events, so they are pumped until the window is active or 2 s
    // pass; callers assert the result instead of trusting this loop.
    QElapsedTimer waited;
    waited.start();
    while (QApplication::activeWindow() != &FWindow && waited.elapsed() < 2000) QApplication::processEvents();
  }
  const QWidget& Window() const { return FWindow; }

 private:
  QWidget FWindow;
};

// Runs ShowErrorReport and hands the dialog to inspect once it is open, then closes it. Returns
// whether a dialog opened.
bool ShowAndInspect(const std::string& message, const std::function<void(TExceptionReportDlg&)>& inspect) {
  bool opened = false;
  QTimer closer;
  // Runs inside ShowErrorReport's wait: takes the first visible report dialog, inspects it,
  // rejects it so the call can return, and stops so inspect runs once.
  closer.callOnTimeout([&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<TExceptionReportDlg*>(window);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      opened = true;
      inspect(*dialog);
      dialog->reject();
      closer.stop();
      return;
    }
  });
  closer.start(20);
  // If no dialog ever opens, the call returns on its own, opened stays false and the timer dies
  // with this function.
  ShowErrorReport(message, false);
  return opened;
}

TEST_F(ExceptionReportDlgTest, ImageAndMemoFollowTheirBoxes) {
  const auto dialog = Dialog(WriteScreenshot());
  ASSERT_TRUE(dialog->ScreenshotBox()->isChecked());
  ASSERT_TRUE(dialog->LogBox()->isChecked());
  EXPECT_TRUE(dialog->Image()->isVisible());
  EXPECT_TRUE(dialog->LogMemo()->isVisible());

  struct Step {
    const char* name;
    QCheckBox* box;
    bool imageVisible;
    bool memoVisible;
  };
  // Each click toggles one box, so every row depends on the rows before it: after LogOff both are
  // off, and ScreenshotOn then shows only the image.
  const Step steps[] = {
      {"ScreenshotOff", dialog->ScreenshotBox(), false, true},
      {"LogOff", dialog->LogBox(), false, false},
      {"ScreenshotOn", dialog->ScreenshotBox(), true, false},
      {"LogOn", dialog->LogBox(), true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.box->click();
    EXPECT_EQ(dialog->Image()->isVisible(), step.imageVisible);
    EXPECT_EQ(dialog->LogMemo()->isVisible(), step.memoVisible);
  }
}

TEST_F(ExceptionReportDlgTest, WithoutScreenshotTheBoxStartsUnchecked) {
  // An empty screenshot path means nothing to show, so the box starts unchecked and the image
  // stays hidden.
  const auto dialog = Dialog("");
  EXPECT_FALSE(dialog->ScreenshotBox()->isChecked());
  EXPECT_FALSE(dialog->Image()->isVisible());
}

TEST_F(ExceptionReportDlgTest, ImageClickOpensTheScreenshotFile) {
  const std::string file = WriteScreenshot();
  const auto dialog = Dialog(file);
  std::filesystem::remove(file);  // so the desktop is not really asked to open it
  test::MouseClick(*dialog->Image());
  // Opening the removed file fails, and that failure reaches the scripted prompt as its only
  // error.
  EXPECT_THAT(FPrompt.Errors, ElementsAre("The specified file was not found."));
}

TEST_F(ExceptionReportDlgTest, MemoShowsTheLogWithPasswordsMasked) {
  // The first entry holds a quoted password; the memo must keep the text around it but not the
  // password, and keep the second entry whole.
  TLog::GetGlobal().Debug("CREATE USER 'loader'@'%' IDENTIFIED BY 'secret'");
  TLog::GetGlobal().Debug("Connected to 127.0.0.1:3306");
  const auto dialog = Dialog("");
  const std::string memo = dialog->LogMemo()->toPlainText().toStdString();
  EXPECT_THAT(memo, HasSubstr("IDENTIFIED BY '"));
  EXPECT_THAT(memo, Not(HasSubstr("secret")));
  EXPECT_THAT(memo, HasSubstr("Connected to 127.0.0.1:3306"));
  EXPECT_THAT(memo, Not(HasSubstr("\r")));
}

TEST_F(ExceptionReportDlgTest, LabelNamesTheFailureAndFieldsKeepTheMessage) {
  const std::string message = "Lost connection to MySQL server at 'handshake: reading initial communication packet'";
  // With fromDatabase set, the label names the kind of failure instead of repeating the long
  // message, while the report fields keep the message in full.
  const auto dialog = Dialog("", message, true);
  EXPECT_EQ(dialog->MessageLabel()->text(), "Database Error");
  EXPECT_EQ(dialog->MessageLabel()->toolTip(), "Database Error");
  EXPECT_EQ(dialog->ReportLink()->text(), "Report error and search the solution");
  EXPECT_EQ(dialog->windowTitle(), "Error Message");
  EXPECT_EQ(dialog->Fields().Value("msg"), message);
  // info joins the message and the fixture's system-info line with a blank line between them.
  EXPECT_EQ(dialog->Fields().Value("info"), "Exception: " + message + "\r\n\r\nSystem Info: System Language: English");
  EXPECT_FALSE(dialog->Fields().Value("os_version").empty());
}

TEST_F(ExceptionReportDlgTest, SendReportIsTheDefaultAndCloses) {
  struct Case {
    const char* name;
    std::function<void(TExceptionReportDlg&)> act;
  };
  // Both ways of sending must accept and close the dialog the same way.
  const Case cases[] = {
      {"SendButton", [](TExceptionReportDlg& dialog) { dialog.SendButton()->click(); }},
      {"ReportLink", [](TExceptionReportDlg& dialog) { test::MouseClick(*dialog.ReportLink()); }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const auto dialog = Dialog("");
    EXPECT_TRUE(dialog->SendButton()->isDefault());
    row.act(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // No service in this context: said, and no address made up.
    ASSERT_FALSE(FPrompt.Messages.empty());
    EXPECT_EQ(FPrompt.Messages.back(), kNoReportService);
    // Nothing was sent, so the dialog keeps no answer text.
    EXPECT_EQ(dialog->Answer(), "");
  }
}

TEST_F(ExceptionReportDlgTest, WithoutActiveWindowThereIsNoScreenshot) {
  // Relies on no earlier test leaving a window active; TActiveWindow's window is destroyed when
  // its test ends.
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  // Starts true so the check below fails if inspect never ran.
  bool screenshotChecked = true;
  EXPECT_TRUE(ShowAndInspect("failed", [&](TExceptionReportDlg& dialog) {
    screenshotChecked = dialog.ScreenshotBox()->isChecked();
    EXPECT_EQ(dialog.ScreenshotFile(), "");
  }));
  EXPECT_FALSE(screenshotChecked);
  // With nothing to capture, no screenshot file is written either.
  EXPECT_FALSE(std::filesystem::exists(TPaths::AppDataFolder() + "/Corvina/screenshot.jpg"));
}

TEST_F(ExceptionReportDlgTest, ActiveWindowIsSavedAsJpegInTheDataFolder) {
  const TActiveWindow window;
  ASSERT_EQ(QApplication::activeWindow(), &window.Window());
  // The capture is stored in the user data folder under a fixed file name.
  const std::string expected = TPaths::UserDataFolder() + "screenshot.jpg";
  bool screenshotChecked = false;
  EXPECT_TRUE(ShowAndInspect("failed", [&](TExceptionReportDlg& dialog) {
    screenshotChecked = dialog.ScreenshotBox()->isChecked();
    EXPECT_EQ(dialog.ScreenshotFile(), expected);
  }));
  EXPECT_TRUE(screenshotChecked);
  const std::string bytes = test::TempDir::Read(expected);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");  // JPEG start-of-image marker
  // The saved picture has the size of the window that had the focus, 320 by 200 as TActiveWindow
  // sets it.
  EXPECT_EQ(QImage(QString::fromStdString(expected)).size(), window.Window().size());
}

// A report asked for while an import runs opens no modal loop inside the run's pump: it waits for
// the run's end and opens then, with its message.
TEST_F(ExceptionReportDlgTest, AReportAskedForDuringARunOpensWhenTheRunEnds) {
  // While a run is active, ShowErrorReport returns without opening a dialog, so this inspect never
  // runs.
  TRunActivity::BeginRun();
  EXPECT_FALSE(ShowAndInspect("failed during the run", [](TExceptionReportDlg&) {}));
  std::string shown;
  QTimer closer;
  // Started before EndRun because the deferred dialog opens and waits inside EndRun, so only a
  // timer already running can read and close it.
  closer.callOnTimeout([&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<TExceptionReportDlg*>(window);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      shown = dialog->Message();
      dialog->reject();
      closer.stop();
    }
  });
  closer.start(20);
  TRunActivity::EndRun();
  EXPECT_EQ(shown, "failed during the run");
  // The run is over once EndRun returns, even though a report opened during it.
  EXPECT_FALSE(TRunActivity::IsRunActive());
}

TEST_F(ExceptionReportDlgTest, UncreatableDataFolderRaisesBeforeAnyDialog) {
  const TActiveWindow window;
  ASSERT_EQ(QApplication::activeWindow(), &window.Window());
  FDir.Write("file", "x");
  // Pointing the data home at a regular file makes creating the data folder beneath it fail.
  setenv("XDG_DATA_HOME", FDir.File("file").c_str(), 1);  // a file where a folder should be
  bool opened = false;
  // With an active window a screenshot is wanted, so the folder is needed before the dialog opens;
  // the error leaves ShowAndInspect early, so opened is never assigned.
  EXPECT_THAT([&] { opened = ShowAndInspect("failed", [](TExceptionReportDlg&) {}); },
              ThrowsMessage<Error>(StrEq("Cannot create \"" + FDir.File("file") + "/Corvina\"")));
  EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace corvina
