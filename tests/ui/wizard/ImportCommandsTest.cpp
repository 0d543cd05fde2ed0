// "Import From File" and "Import From Folder" from the main window, with their modal windows
// answered by timers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "WizardFixture.h"
#include "ui/wizard/SelectSourceFileTypeDlg.h"
#include "ui/workspace/MainForm.h"
#include "ui/workspace/logic/FileChooser.h"

namespace corvina {
namespace {

// The visible top-level window of the class, or nullptr.
template <class T>
T* Shown() {
  // Returns the first visible top-level widget of type T; hidden windows of that type are skipped.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* typed = dynamic_cast<T*>(widget); typed != nullptr && typed->isVisible()) return typed;
  }
  return nullptr;
}

// Runs `step` once the window of class T shows (polling, since it shows inside a modal loop).
template <class T>
void When(std::function<void(T*)> step) {
  // Every 20 ms the lookup runs again, with no limit, until the window shows. The timer must be
  // queued before the call that opens the modal loop, since that call does not return while the
  // window is open.
  QTimer::singleShot(20, [step] {
    if (T* window = Shown<T>()) {
      step(window);
    } else {
      When<T>(step);
    }
  });
}

// Answers every file dialog with one path.
class TAnsweringChooser final : public TFileChooser {
 public:
  std::string Answer;
  std::string Filter;
  std::optional<std::string> OpenFile(const std::string&, const std::string& filter, const std::string&) override {
    // The filter is recorded so the test can check what the command asked for. Title and folder
    // are ignored, and every call returns Answer.
    Filter = filter;
    return Answer;
  }
  std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&,
                                      const std::string&) override {
    // Saving is always cancelled.
    return std::nullopt;
  }
};

class ImportCommandsTest : public ::testing::Test {
 protected:
  ImportCommandsTest() {
    TMainFormContext context;
    // Neither the start dialog nor a logon opens when the form is created, so only the windows the
    // test expects appear.
    context.ShowStartOnLaunch = false;
    context.LogonOnFirstShow = false;
    // The form uses F's factory and manager, so its wizards report to F's scripted prompt.
    context.WizardFactory = &F.WizardFactory;
    context.SessionManager = &F.Manager;
    FForm = std::make_unique<TMainForm>(context);
  }
  test::TWizardFixture<T1To1Wizard> F{"TxtToTable"};
  // Declared after F, so the form, which holds pointers into F, is destroyed first.
  std::unique_ptr<TMainForm> FForm;
};

TEST_F(ImportCommandsTest, ClosingSelectConvertTypeStartsNoWizard) {
  std::vector<std::string> titles;
  When<TSelectSourceFileTypeDlg>([&](TSelectSourceFileTypeDlg* dialog) {
    EXPECT_FALSE(dialog->findChild<QWidget*>("rgFormat")->isVisible());
    // The format group is hidden, and "File" is the default source.
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("rbFile")->isChecked());
    // Closing without OK must start no wizard.
    dialog->close();
  });
  FForm->Run(TMainCommand::ImportFromFile);
  EXPECT_EQ(Shown<TWizardDlg>(), nullptr);
  EXPECT_TRUE(F.Prompt.Messages.empty());
}

TEST_F(ImportCommandsTest, UrlStartsTheWizardAtTheUrlPageAndClosingEndsIt) {
  std::string title;
  When<TSelectSourceFileTypeDlg>([&](TSelectSourceFileTypeDlg* dialog) {
    dialog->findChild<QRadioButton*>("rbUrl")->setChecked(true);
    When<TWizardDlg>([&](TWizardDlg* page) {
      title = page->windowTitle().toStdString();
      page->CancelButton()->click();
    });
    dialog->findChild<QPushButton*>("btnOK")->click();
  });
  FForm->Run(TMainCommand::ImportFromFile);
  EXPECT_EQ(title, "Url");
  EXPECT_EQ(Shown<TWizardDlg>(), nullptr);
}

TEST_F(ImportCommandsTest, ImportFromFolderStartsAtTheFolderPage) {
  std::string title;
  When<TWizardDlg>([&](TWizardDlg* page) {
    title = page->windowTitle().toStdString();
    page->close();
  });
  FForm->Run(TMainCommand::ImportFromFolder);
  EXPECT_EQ(title, "Open Source");
  EXPECT_EQ(Shown<TWizardDlg>(), nullptr);
}

TEST_F(ImportCommandsTest, LoadFolderSessionOpensAtTheSummaryPage) {
  F.Dir.Write("in/a.csv", "id;name\n1;x\n");
  const std::string session = F.Dir.Write("folder.ldm",
                                          "[Load]\nConvertType=TxtSetToTable\nSourceType=TxtSet\nDestType=Table\n"
                                          "DataFolder=" + F.Dir.File("in") + "\nFilter=*.csv\nSourceDelimiter=;\n"
                                          "SourceHeader=-1\nDestTable=t\nDestFields=id#int##|name#varchar(9)##\n");
  TAnsweringChooser chooser;
  chooser.Answer = session;
  // The chooser is installed for every file dialog. It is reset after Run because the local object
  // dies when the test ends.
  SetCurrentFileChooser(&chooser);
  std::string title;
  std::string summary;
  When<TWizardDlg>([&](TWizardDlg* page) {
    title = page->windowTitle().toStdString();
    summary = page->findChild<QPlainTextEdit*>("memSummary")->toPlainText().toStdString();
    page->close();
  });
  FForm->Run(TMainCommand::LoadFolderSession);
  SetCurrentFileChooser(nullptr);
  // The command asks for session files with this filter.
  EXPECT_EQ(chooser.Filter, "Load Folder Session(*.ldm)|*.ldm");
  EXPECT_EQ(title, "Summary");
  EXPECT_THAT(summary, ::testing::HasSubstr("From : " + F.Dir.File("in")));
  EXPECT_EQ(Shown<TWizardDlg>(), nullptr);
}

}  // namespace
}  // namespace corvina
