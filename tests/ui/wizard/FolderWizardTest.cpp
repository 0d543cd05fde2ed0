// The folder wizard driven through its real pages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "WizardFixture.h"
#include "ui/wizard/logic/ConvertWizard.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Before each test, "in" gets an empty a.csv, a pipe-delimited b.csv with a header, and c.txt.
// With "*.csv" two files match, and b.csv is reported as the first file.
class FolderWizardTest : public ::testing::Test {
 protected:
  FolderWizardTest() {
    F.Dir.Write("in/a.csv", "");
    F.Dir.Write("in/b.csv", "id|name\n1|x\n2|y\n");
    F.Dir.Write("in/c.txt", "other\n");
  }
  TWizardPage* SetPage() const { return F.Wizard->SetPage(); }
  template <class T>
  T* Set(const char* name) const {
    return F.Control<T>(SetPage(), name);
  }
  // Only the text is set and no signal is emitted. The folder is read when Preview or Next is
  // clicked.
  void ChooseFolder(const std::string& folder) const {
    Set<QLineEdit>("edtDataFolder")->setText(QString::fromStdString(folder));
  }

  // The many-to-one "TxtSetToTable" type gives a wizard whose first page is the folder page.
  test::TWizardFixture<TNTo1Wizard> F{"TxtSetToTable"};
};

TEST_F(FolderWizardTest, PreviewCountsAChangedFilterClearsAndNextStillScans) {
  ASSERT_NE(SetPage(), nullptr);
  ASSERT_NE(F.Wizard->FirstSourcePage(), nullptr);
  // Five filters are offered, and "*.txt" is chosen at start.
  EXPECT_EQ(Set<QComboBox>("cbbFilter")->count(), 5);
  EXPECT_EQ(Set<QComboBox>("cbbFilter")->currentText(), "*.txt");
  EXPECT_FALSE(F.Dlg(SetPage())->BackButton()->isVisibleTo(F.Dlg(SetPage())));
  SetPage()->ShowPage(nullptr);

  ChooseFolder(F.Dir.File("in"));
  // Any filter change marks the preview as stale and shows the hint until Preview is clicked
  // again.
  Set<QComboBox>("cbbFilter")->setCurrentText("*.csv");
  EXPECT_TRUE(Set<QLabel>("hintPreview")->isVisible());
  EXPECT_EQ(Set<QLabel>("hintPreview")->text(), "Click \"Preview\" button to see the chanage");
  Set<QPushButton>("btnPreview")->click();
  // a.csv and b.csv match "*.csv"; c.txt does not.
  EXPECT_EQ(Set<QLabel>("lblFileCount")->text(), "Files : 2");
  EXPECT_EQ(Set<QLabel>("lblFirstFile")->text(), "First File : b.csv");
  EXPECT_FALSE(Set<QLabel>("hintPreview")->isVisible());

  Set<QComboBox>("cbbFilter")->setCurrentText("*.dat");
  // A changed filter clears the old count, leaving the label without a number.
  EXPECT_EQ(Set<QLabel>("lblFileCount")->text(), "Files :");
  Set<QPushButton>("btnPreview")->click();
  EXPECT_THAT(F.Prompt.Messages, ElementsAre("No *.dat file in this folder."));

  // "Next" without a preview scans; with no file it stays, without a message.
  F.Dlg(SetPage())->NextButton()->click();
  // The page stays, and the message count is still the one from the failed Preview.
  EXPECT_TRUE(SetPage()->PageVisible());
  EXPECT_EQ(F.Prompt.Messages.size(), 1u);

  Set<QComboBox>("cbbFilter")->setCurrentText("*.csv");
  // With matches, Next leaves the folder page for the first source page.
  F.Dlg(SetPage())->NextButton()->click();
  TWizardPage* first = F.Wizard->FirstSourcePage();
  EXPECT_TRUE(first->PageVisible());
  EXPECT_FALSE(SetPage()->PageVisible());
  auto* file = F.Control<QLineEdit>(first, "edtDataFile");
  EXPECT_EQ(file->text().toStdString(), F.Dir.File("in/b.csv"));
  // The file comes from the folder scan, so the edit is locked and the size label is hidden.
  EXPECT_FALSE(file->isEnabled());
  EXPECT_FALSE(F.Control<QLabel>(first, "lblFileSize")->isVisibleTo(F.Dlg(first)));
  // The delimiter is detected from b.csv, whose lines use '|'.
  EXPECT_EQ(F.Control<QComboBox>(first, "cbbDelimiter")->currentText(), "|");
  EXPECT_THAT(F.Control<QPlainTextEdit>(first, "edtFileData")->toPlainText().toStdString(),
              ::testing::StartsWith("id|name"));

  F.Dlg(first)->NextButton()->click();
  EXPECT_TRUE(F.Wizard->TargetPage()->PageVisible());
  F.Dlg(F.Wizard->TargetPage())->BackButton()->click();
  EXPECT_TRUE(first->PageVisible());
  F.Dlg(first)->BackButton()->click();
  EXPECT_TRUE(SetPage()->PageVisible());
  // Going back to the folder page keeps the last scan's count of two files.
  EXPECT_EQ(Set<QLabel>("lblFileCount")->text(), "Files : 2");
}

TEST_F(FolderWizardTest, NextChecksTheFolders) {
  SetPage()->ShowPage(nullptr);
  // Each Next below is refused with one message, in order: no data folder, moving checked without
  // a target folder, a target folder that does not exist, and a target equal to the data folder.
  F.Dlg(SetPage())->NextButton()->click();
  ChooseFolder(F.Dir.File("in"));
  Set<QCheckBox>("chkMoveFiles")->setChecked(true);
  F.Dlg(SetPage())->NextButton()->click();
  Set<QLineEdit>("edtMoveToFolder")->setText(QString::fromStdString(F.Dir.File("gone")));
  F.Dlg(SetPage())->NextButton()->click();
  // A trailing separator still counts as the same folder as "in".
  Set<QLineEdit>("edtMoveToFolder")->setText(QString::fromStdString(F.Dir.File("in") + "/"));
  F.Dlg(SetPage())->NextButton()->click();
  EXPECT_THAT(F.Prompt.Messages, ElementsAre("Please select data folder.", "Please select Move To Folder.",
                                             "The Move To Folder \"" + F.Dir.File("gone") + "\" not exists.",
                                             "The Move To Folder can not same to Data Folder."));
  EXPECT_TRUE(SetPage()->PageVisible());
  EXPECT_FALSE(Set<QCheckBox>("chkWithoutExt")->isEnabled());
  Set<QCheckBox>("chkFileNameAsColumn")->setChecked(true);
  // "Without extension" can be used only while the file name is taken as a column.
  EXPECT_TRUE(Set<QCheckBox>("chkWithoutExt")->isEnabled());
}

// Smoke: every page of both wizards exists, carries its step list, and closing one ends all.
TEST(WizardSmoke, EveryPageOfBothWizards) {
  // A "Url" source store type puts a URL page before the file page.
  test::TWizardFixture<T1To1Wizard> url("TxtToTable", "Url");
  ASSERT_NE(url.Wizard->UrlPage(), nullptr);
  EXPECT_EQ(url.Wizard->Pages().size(), 5u);  // URL, file, target, summary, convert
  // The convert page class differs per wizard: TOutputDlg here and TOutputAllDlg for the folder
  // wizard.
  EXPECT_EQ(url.Wizard->ConvertPage()->ClassName(), "TOutputDlg");
  EXPECT_EQ(url.Dlg(url.Wizard->UrlPage())->windowTitle(), "Url");
  EXPECT_EQ(url.Dlg(url.Wizard->SourcePage())->windowTitle(), "Source");
  EXPECT_FALSE(url.Dlg(url.Wizard->UrlPage())->BackButton()->isVisibleTo(url.Dlg(url.Wizard->UrlPage())));
  // Back is hidden only on the first page. The file page comes second here, so it shows Back.
  EXPECT_TRUE(url.Dlg(url.Wizard->SourcePage())->BackButton()->isVisibleTo(url.Dlg(url.Wizard->SourcePage())));
  url.Wizard->UrlPage()->ShowPage(nullptr);
  // Cancel on the first page ends the whole wizard.
  url.Dlg(url.Wizard->UrlPage())->CancelButton()->click();
  EXPECT_TRUE(url.Wizard->Closed());

  test::TWizardFixture<TNTo1Wizard> folder("TxtSetToTable");
  EXPECT_EQ(folder.Dlg(folder.Wizard->SetPage())->windowTitle(), "Open Source");
  EXPECT_EQ(folder.Dlg(folder.Wizard->FirstSourcePage())->windowTitle(), "Source Config");
  EXPECT_EQ(folder.Dlg(folder.Wizard->TargetPage())->windowTitle(), "Target");
  EXPECT_EQ(folder.Dlg(folder.Wizard->SummaryPage())->windowTitle(), "Summary");
  EXPECT_EQ(folder.Wizard->ConvertPage()->ClassName(), "TOutputAllDlg");
  folder.Wizard->TargetPage()->ShowPage(nullptr);
  // Closing a page in the middle, the target page, also ends the wizard, and no message is raised.
  folder.Dlg(folder.Wizard->TargetPage())->close();
  EXPECT_TRUE(folder.Wizard->Closed());
  EXPECT_THAT(folder.Prompt.Messages, IsEmpty());
}

}  // namespace
}  // namespace corvina
