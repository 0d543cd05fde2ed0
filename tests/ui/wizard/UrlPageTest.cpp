// The URL page against the local HTTP test server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "WizardFixture.h"
#include "support/TestHttp.h"
#include "ui/wizard/OpenUrlDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"
#include "ui/workspace/QtServices.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A served CSV, named with the process id so concurrent test runs do not share a file, is written
// under the HTTP server's root. An empty output folder is made inside the fixture's temp
// directory. An event pump is installed for the length of each test and removed in TearDown, along
// with the served file.
class UrlPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::LoadHttpServers(FServers));
    SetCurrentEventPump(&FPump);
    FName = "urlpage_" + std::to_string(::getpid()) + ".csv";
    FServed = FServers.Root + "/" + FName;
    std::ofstream(FServed) << "id,name\n1,Bob\n2,Ann\n";
    FOut = F.Dir.File("out");
    std::filesystem::create_directories(FOut);
    Page()->ShowPage(nullptr);
  }
  void TearDown() override {
    SetCurrentEventPump(nullptr);
    std::filesystem::remove(FServed);
  }
  TOpenUrlDlg* Page() const { return dynamic_cast<TOpenUrlDlg*>(F.Wizard->UrlPage()); }
  template <class T>
  T* Control(const char* name) const {
    return Page()->findChild<T*>(name);
  }
  void Enter(const std::string& url, const std::string& target) const {
    Control<QLineEdit>("edtUrl")->setText(QString::fromStdString(url));
    Control<QLineEdit>("edtSaveTo")->setText(QString::fromStdString(target));
  }
  std::string Notice() const { return Control<QLabel>("lblNotice")->text().toStdString(); }

  // F is declared first, so the wizard exists before the pump and servers are built. They are
  // destroyed in the reverse order.
  test::TWizardFixture<T1To1Wizard> F{"TxtToTable", "Url"};
  TQtEventPump FPump;
  test::THttpServers FServers;
  std::string FName, FServed, FOut;
};

TEST_F(UrlPageTest, ACompleteDownloadLeadsToTheFilePage) {
  const std::string target = FOut + "/in.txt";
  Enter(FServers.Http + "/" + FName, target);
  Control<QPushButton>("btnSaveFile")->click();
  EXPECT_EQ(Notice(), "Download Complete.");
  // After the download, "Save File" is enabled again and "Stop" is disabled.
  EXPECT_TRUE(Control<QPushButton>("btnSaveFile")->isEnabled());
  EXPECT_FALSE(Control<QPushButton>("btnStop")->isEnabled());
  F.Dlg(Page())->NextButton()->click();
  ASSERT_THAT(F.Prompt.Messages, ::testing::IsEmpty());
  EXPECT_TRUE(F.Wizard->SourcePage()->PageVisible());
  EXPECT_FALSE(Page()->PageVisible());
  // Next carries the downloaded path into the source page's data file, and Back returns to the URL
  // page.
  EXPECT_EQ(F.Control<QLineEdit>(F.Wizard->SourcePage(), "edtDataFile")->text().toStdString(), target);
  F.Dlg(F.Wizard->SourcePage())->BackButton()->click();
  EXPECT_TRUE(Page()->PageVisible());
}

TEST_F(UrlPageTest, NotFoundFailsAndNextIsRefused) {
  const std::string target = FOut + "/missing.txt";
  const std::string url = FServers.Http + "/no_such_file.csv";
  Enter(url, target);
  Control<QPushButton>("btnSaveFile")->click();
  EXPECT_EQ(Notice(), "Download Failed.");
  F.Dlg(Page())->NextButton()->click();
  EXPECT_TRUE(Page()->PageVisible());
  // A 404 gives three messages: the first names the HTTP status and the third reports that the
  // target file is missing.
  ASSERT_EQ(F.Prompt.Messages.size(), 3u);
  EXPECT_THAT(F.Prompt.Messages[0], HasSubstr("HTTP status 404"));
  EXPECT_EQ(F.Prompt.Messages[2], "File " + target + " not exists.");
}

TEST_F(UrlPageTest, StopEndsASilentServerQuicklyAndLeavesNoFile) {
  Enter(FServers.Http + "/silent", FOut + "/silent.txt");
  // The click on "Save File" blocks until the download ends. The timer fires inside it after 300
  // ms and presses "Stop".
  QTimer::singleShot(300, Page(), [this] { Control<QPushButton>("btnStop")->click(); });
  // Without the stop the silent server's minute would end in "Download Failed.".
  Control<QPushButton>("btnSaveFile")->click();
  EXPECT_EQ(Notice(), "Download Stopped.");
  // A stopped download leaves no partial file in the output folder.
  EXPECT_TRUE(std::filesystem::is_empty(FOut));
}

TEST_F(UrlPageTest, SaveFileNeedsAUrlAndATarget) {
  Enter("", "");
  Control<QPushButton>("btnSaveFile")->click();
  Control<QLineEdit>("edtUrl")->setText("http://127.0.0.1/x");
  Control<QPushButton>("btnSaveFile")->click();
  // Each click reports only the first empty field, the URL before the "Save To" name.
  EXPECT_THAT(F.Prompt.Messages, ElementsAre("Please enter URL.", "Please enter \"Save To\" filename."));
}

}  // namespace
}  // namespace corvina
