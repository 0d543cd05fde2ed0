// The one-file wizard driven through its real pages; without a database the target page's lists
// stay empty.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>

#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "base/RttiUtil.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionManager.h"
#include "model/SourceSetOptions.h"
#include "model/TxtSourceOptions.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "text/TxtFileLineCounter.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"
#include "ui/workspace/UiClasses.h"

namespace corvina {
namespace {

// "id;name;date" and four rows, as UTF-16LE with a byte-order mark.
std::string Utf16Csv() {
  // The text is plain ASCII, so following each character with a zero byte gives valid UTF-16LE;
  // for example 'i' becomes the bytes 0x69 0x00. The result is two bytes of mark plus twice the
  // text length.
  const std::string text = "id;name;date\r\n1;Bob;2024-01-02\r\n2;Ann;2024-02-03\r\n3;Eve;2024-03-04\r\n";
  std::string bytes = "\xFF\xFE";
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Builds a fresh one-to-one "TxtToTable" wizard with a file source for every test. Messages go to
// a scripted prompt, so they can be asserted instead of shown.
class FileWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration runs before the type options and the wizard are created.
    RegisterStartupClasses();
    RegisterUiClasses();
    FType = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
    // This is set before the wizard is constructed, so Build already sees a file source.
    FType->SourceStoreType = "File";
    FWizard = std::make_unique<T1To1Wizard>(*FType, FWizardFactory, FManager);
    // Build creates the pages; SourcePage and TargetPage below exist only after this call.
    FWizard->Build();
  }

  template <class T>
  T* Control(const char* name) const {
    // The page is cast to QWidget to search its children by object name. findChild returns nullptr
    // when no child has that name and type.
    return dynamic_cast<QWidget*>(FWizard->SourcePage())->findChild<T*>(name);
  }
  void ChooseFile(const std::string& path) const {
    auto* edit = Control<QLineEdit>("edtDataFile");
    // QLineEdit::setText clears the modified flag and never emits editingFinished. The flag is set
    // and the signal is emitted by hand, as a user's edit would do.
    edit->setText(QString::fromStdString(path));
    edit->setModified(true);
    emit edit->editingFinished();
  }
  static void Click(QPushButton* button) { button->click(); }
  TTxtSourceOptions& Source() const {
    // A reference dynamic_cast throws std::bad_cast if the session holds another kind of source
    // options, which fails the test.
    return dynamic_cast<TTxtSourceOptions&>(FWizard->Session().SourceSetOptions().SourceOptions());
  }

  test::TScriptedPrompt FPrompt;
  // FScope is built from FPrompt, so FPrompt must be declared above it. Members are constructed in
  // declaration order and destroyed in reverse.
  test::TPromptScope FScope{FPrompt};
  test::TempDir FDir;
  TPelloraSessionObjectFactory FFactory;
  // FWizardFactory takes FFactory, which is why FFactory comes first.
  TSessionWizardFactory FWizardFactory{FFactory};
  TSessionManager FManager;
  std::unique_ptr<TConvertTypeOptions> FType;
  // Declared after FType, so it is destroyed first; SetUp hands it *FType by reference.
  std::unique_ptr<T1To1Wizard> FWizard;
};

TEST_F(FileWizardTest, AUtf16FileIsDetectedPreviewedAndKeptWhenComingBack) {
  // The cache is static, so it is cleared here; otherwise the size check below could see entries
  // from earlier tests.
  TFileLineCountCache::Clear();
  FWizard->SourcePage()->ShowPage(nullptr);
  // isVisibleTo is relative to the page itself, so this holds whether or not the window is on
  // screen. The first page hides Back.
  EXPECT_FALSE(dynamic_cast<TWizardDlg*>(FWizard->SourcePage())->BackButton()->isVisibleTo(
      dynamic_cast<QWidget*>(FWizard->SourcePage())));
  const std::string path = FDir.Write("orders.csv", Utf16Csv());
  ChooseFile(path);
  // ASSERT stops the test here if detection raised any message, because the later checks would be
  // meaningless.
  ASSERT_THAT(FPrompt.Messages, ::testing::IsEmpty());
  // From the header "id;name;date" the page proposes ';', a header row and three fields.
  EXPECT_EQ(Control<QComboBox>("cbbDelimiter")->currentText(), ";");
  EXPECT_TRUE(Control<QCheckBox>("chkHeader")->isChecked());
  EXPECT_EQ(Control<QSpinBox>("edtFieldCount")->value(), 3);
  auto* preview = Control<QPlainTextEdit>("edtFileData");
  // The header and three rows give four blocks; the trailing CRLF adds no empty fifth block.
  EXPECT_EQ(preview->document()->blockCount(), 4);
  EXPECT_EQ(preview->document()->firstBlock().text(), "id;name;date");
  EXPECT_EQ(Control<QSpinBox>("edtStartRow")->maximum(), 4);
  // Reading this file left nothing in the shared line-count cache.
  EXPECT_EQ(TFileLineCountCache::Size(), 0u);

  // The start row is one-based: row 3 is zero-based block 2, the line "2;Ann;2024-02-03", which
  // the preview selects.
  Control<QSpinBox>("edtStartRow")->setValue(3);
  EXPECT_EQ(preview->textCursor().block().blockNumber(), 2);
  EXPECT_EQ(preview->textCursor().selectedText(), "2;Ann;2024-02-03");

  // Both clicks answer ";". Afterwards ';' must be the last entry and appear exactly once, so
  // repeated or existing delimiters are not added twice.
  FPrompt.TextAnswer = ";";
  Click(Control<QPushButton>("btnDelimiterCustom"));
  Click(Control<QPushButton>("btnDelimiterCustom"));
  EXPECT_EQ(Control<QComboBox>("cbbDelimiter")->findText(";"), Control<QComboBox>("cbbDelimiter")->count() - 1);
  int semicolons = 0;
  for (int i = 0; i < Control<QComboBox>("cbbDelimiter")->count(); ++i) {
    semicolons += Control<QComboBox>("cbbDelimiter")->itemText(i) == ";" ? 1 : 0;
  }
  EXPECT_EQ(semicolons, 1);

  // The page writes its choices into the session's source options. SourceName is the file name
  // without folder or extension, so "orders.csv" gives "orders".
  EXPECT_EQ(Source().FileChoice().SourceFile, path);
  EXPECT_EQ(Source().ParseOptions().Delimiter, u';');
  EXPECT_EQ(Source().ParseOptions().StartRow, 3);
  EXPECT_EQ(Source().SourceName, "orders");

  Click(dynamic_cast<TWizardDlg*>(FWizard->SourcePage())->NextButton());
  ASSERT_NE(FWizard->TargetPage(), nullptr);
  EXPECT_TRUE(FWizard->TargetPage()->PageVisible());
  EXPECT_FALSE(FWizard->SourcePage()->PageVisible());
  // After Back, the source page shows the values chosen before rather than detecting again, so
  // start row 3 and ';' survive.
  Click(dynamic_cast<TWizardDlg*>(FWizard->TargetPage())->BackButton());
  EXPECT_TRUE(FWizard->SourcePage()->PageVisible());
  EXPECT_FALSE(FWizard->TargetPage()->PageVisible());
  EXPECT_EQ(Control<QSpinBox>("edtStartRow")->value(), 3);
  EXPECT_EQ(Control<QComboBox>("cbbDelimiter")->currentText(), ";");
  EXPECT_EQ(Control<QLineEdit>("edtDataFile")->text().toStdString(), path);

  // Closing any page ends the wizard.
  dynamic_cast<QWidget*>(FWizard->SourcePage())->close();
  EXPECT_TRUE(FWizard->Closed());
  // Closing also hides the target page that was never reopened.
  EXPECT_FALSE(FWizard->TargetPage()->PageVisible());
}

TEST_F(FileWizardTest, CommentLinesAtTheTopAndQuotedLineBreaksAreProposed) {
  FWizard->SourcePage()->ShowPage(nullptr);
  // Two "#" lines come before the header, so row 3 is proposed as the start. The quoted
  // "two\nlines" spans two physical lines, so multi-line parsing is switched on.
  ChooseFile(FDir.Write("notes.csv", "# exported 2026-01-01\n# by the shop\nid,note\n1,\"two\nlines\"\n2,plain\n"));
  ASSERT_THAT(FPrompt.Messages, ::testing::IsEmpty());
  EXPECT_EQ(Control<QSpinBox>("edtStartRow")->value(), 3);
  EXPECT_TRUE(Control<QCheckBox>("chkMultiLine")->isChecked());
  // The field count stays editable with multi-line parsing on.
  EXPECT_TRUE(Control<QSpinBox>("edtFieldCount")->isEnabled());
  EXPECT_TRUE(Control<QCheckBox>("chkHeader")->isChecked());
  EXPECT_EQ(Source().ParseOptions().StartRow, 3);
  EXPECT_TRUE(Source().ParseOptions().MultiLine);
}

TEST_F(FileWizardTest, BadFilesKeepThePageUsable) {
  FWizard->SourcePage()->ShowPage(nullptr);
  const std::string empty = FDir.Write("empty.csv", "");
  // Three failures in a row: an empty file, a missing file and a folder. Each adds exactly one
  // message, and the page keeps accepting input.
  ChooseFile(empty);
  ChooseFile(FDir.File("missing.csv"));
  ChooseFile(FDir.Path());
  EXPECT_THAT(FPrompt.Messages, ::testing::ElementsAre("File " + empty + " is empty.",
                                                       "File " + FDir.File("missing.csv") + " not exists.",
                                                       "File " + FDir.Path() + " not exists."));
  // No failing choice leaves preview text behind.
  EXPECT_EQ(Control<QPlainTextEdit>("edtFileData")->toPlainText(), "");
  // NUL bytes and a long line: previewed, the line cut.
  std::string odd = "a,b\n";
  // The length argument keeps the embedded NUL; a plain literal would end at it.
  odd += std::string("x\0y", 3) + "\n" + std::string(200000, 'z') + "\n";
  ChooseFile(FDir.Write("odd.csv", odd));
  EXPECT_EQ(Control<QPlainTextEdit>("edtFileData")->document()->blockCount(), 3);
  // The 200000-character third line is cut to 10000 characters in the preview.
  EXPECT_EQ(Control<QPlainTextEdit>("edtFileData")->document()->findBlockByNumber(2).text().size(), 10000);
}

}  // namespace
}  // namespace corvina
