// The summary page and the save dialog, driven through their controls against the test server:
// a session file loaded from the examples, saved again and reloaded from the recent list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "WizardFixture.h"
#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "model/ConvertOptions.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionManager.h"
#include "platform/Paths.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDb.h"
#include "ui/wizard/ImportWizards.h"
#include "ui/wizard/PreviewSummaryDlg.h"
#include "ui/wizard/SessionSaveDlg.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"
#include "ui/wizard/logic/SummaryControllers.h"
#include "ui/wizard/logic/ViewConfiguration.h"
#include "ui/wizard/logic/WizardRules.h"
#include "ui/workspace/StartTaskDlg.h"
#include "ui/workspace/UiClasses.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Lets the test look at the opened wizard instead of waiting for it to close.
class TLookingLoop final : public TWizardEventLoop {
 public:
  // RunUntil returns at once, so LoadSession returns with the wizard still open and its pages
  // ready to inspect.
  void RunUntil(const std::function<bool()>&) override {}
};

std::string ReadText(const std::string& path) {
  // Binary mode keeps CRLF line ends as they are in the file.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not scanned again. For example, replacing "a" with "aa" in "a" gives "aa" and stops.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

using test::WhenShown;

// Without test server settings, SetUp returns early and each test stops at its ASSERT_TRUE(Ready).
class TSummaryPageTest : public ::testing::Test, public test::TDbWizardMembers {
 protected:
  void SetUp() override {
    if (!test::LoadTestDbSettings(Db)) return;
    ASSERT_TRUE(LogOn()) << "cannot log on to the test server";
    // A unique name keeps runs that share the server from using the same table.
    Table = test::UniqueName("orders");
    const std::string schema = ReadText(std::string(CORVINA_EXAMPLES) + "/schema.sql");
    const std::string create =
        schema.substr(schema.find("CREATE TABLE"), schema.find(';') - schema.find("CREATE TABLE"));
    std::string statement = create;
    // The example's table name is swapped for the unique one, quoted with backticks.
    Replace(statement, "IF NOT EXISTS orders", "`" + Table + "`");
    Factory->Connection()->ExecSQL(statement);
    Dir.Write("orders.csv", ReadText(std::string(CORVINA_EXAMPLES) + "/orders.csv"));
    std::string session = ReadText(std::string(CORVINA_EXAMPLES) + "/orders.ldr");
    session = session.substr(0, session.find("\n[TargetDB]"));  // the logon comes from the test
    // The session file's placeholders now point at the temporary folder, the test schema and the
    // unique table.
    Replace(session, "@DATA@", Dir.Path());
    Replace(session, "@SCHEMA@", Db.Schema);
    Replace(session, "DestTable=orders", "DestTable=" + Table);
    SessionFile = Dir.Write("orders.ldr", session);
  }
  // gtest calls TearDown even after SetUp returned early or an assertion in it failed.
  void TearDown() override { DropTable(); }

  void LoadWizard(const std::string& file) {
    NewWizard();
    TLookingLoop loop;
    // With the looking loop, control returns here once the session is loaded and the summary page
    // shows.
    Wizard->LoadSession(file, loop);
  }
  template <class T>
  T* Summary(const char* name) const {
    return dynamic_cast<QWidget*>(Wizard->SummaryPage())->findChild<T*>(name);
  }
  std::string Cell(int row, int column) const {
    const QTableWidgetItem* item = Summary<QTableWidget>("grdPreview")->item(row, column);
    // Empty cells have no item, and they read as "".
    return item != nullptr ? item->text().toStdString() : std::string();
  }
  std::string Header(int column) const {
    return Summary<QTableWidget>("grdPreview")->horizontalHeaderItem(column)->text().toStdString();
  }

  std::string SessionFile;
};

TEST_F(TSummaryPageTest, TheOrdersExampleShowsValuesAsTheyLoadAndMarksTheDateThatDoesNotExist) {
  ASSERT_TRUE(Ready);
  LoadWizard(SessionFile);
  ASSERT_TRUE(Wizard->SummaryPage()->PageVisible());
  EXPECT_THAT(Prompt.Messages, IsEmpty());
  auto* grid = Summary<QTableWidget>("grdPreview");
  // Number column, the five columns, then the reasons of rejected rows.
  ASSERT_EQ(grid->columnCount(), 7);
  EXPECT_EQ(Header(2), "order_date");
  EXPECT_EQ(Header(4), "amount");
  EXPECT_EQ(grid->columnWidth(0), 20);
  const struct {
    int Row;
    int Column;
    const char* Text;
  } cells[] = {
      {0, 0, "1"},       {0, 1, "1001"},       {0, 2, "2026-01-03"},
      {0, 4, "1234.50"}, {2, 4, "12000.00"},   {5, 4, "1500.00"},  // "1.5E3"
      {6, 4, "NULL"},                                              // "N/A" is the NULL text of amount
      {3, 1, "1004"},    {3, 2, "29/02/2026"},                     // rejected: as read
  };
  for (const auto& c : cells) EXPECT_EQ(Cell(c.Row, c.Column), c.Text) << c.Row << "," << c.Column;
  // Only the rejected row 3 carries a reason, and that row keeps its raw date "29/02/2026".
  EXPECT_EQ(Cell(3, 6), "order_date: Incorrect datetime value: '2026-02-29'");
  // The rejected row is marked with a different background.
  EXPECT_NE(grid->item(3, 1)->background(), grid->item(0, 1)->background());
  EXPECT_EQ(Summary<QLabel>("lblPreviewNotice")->text().toStdString(),
            "Sample row 4 would be rejected: order_date: Incorrect datetime value: '2026-02-29'");
  for (int row = 0; row < grid->rowCount(); ++row) {
    if (row != 3) {
      EXPECT_EQ(Cell(row, 6), "") << row;
    }
  }
  auto* preview = dynamic_cast<TGridPreviewController*>(
      Wizard->Configuration().Controller(TConvertSessionViewConfiguration::Preview));
  ASSERT_NE(preview, nullptr);
  // Field index 3 selects grid column 4, shifted by one for the number column.
  preview->SelectColumn(3);
  EXPECT_TRUE(grid->selectionModel()->isColumnSelected(4));
  const std::string summary = Summary<QPlainTextEdit>("memSummary")->toPlainText().toStdString();
  EXPECT_THAT(summary, HasSubstr("From : " + Dir.File("orders.csv")));
  // The summary names the source file and the folder of the bad-record file.
  EXPECT_THAT(summary, HasSubstr("Bad-record file (<name>_bad) in: " + Dir.Path()));
  // "Next" runs the import on the convert page.
  dynamic_cast<TWizardDlg*>(Wizard->SummaryPage())->NextButton()->click();
  EXPECT_TRUE(Prompt.Messages.empty());
  EXPECT_FALSE(Wizard->SummaryPage()->PageVisible());
  // Next starts the convert page with no message.
  EXPECT_TRUE(Wizard->ConvertPage()->PageVisible());
}

TEST_F(TSummaryPageTest, AColumnLeftOutOfTheLoadHasNoWidth) {
  ASSERT_TRUE(Ready);
  std::string text = ReadText(SessionFile);
  // The note field is dropped from the destination fields, and only four columns are selected.
  Replace(text, "|note#varchar(200)##", "");
  text += "Columns=1|2|3|4\nSelectedColumnNames=order_id|order_date|customer|amount\nMapColumns=-1\n";
  LoadWizard(Dir.Write("four.ldr", text));
  auto* grid = Summary<QTableWidget>("grdPreview");
  EXPECT_EQ(Header(5), "");
  // The column left out of the load gets no header and zero width, so it is hidden; the columns
  // before it keep their values.
  EXPECT_EQ(grid->columnWidth(5), 0);
  EXPECT_GT(grid->columnWidth(4), 0);
  EXPECT_EQ(Cell(0, 4), "1234.50");
}

TEST_F(TSummaryPageTest, RowChoiceAndLogFileThroughTheControls) {
  ASSERT_TRUE(Ready);
  LoadWizard(SessionFile);
  auto* page = dynamic_cast<QWidget*>(Wizard->SummaryPage());
  auto* rows = Summary<QComboBox>("cbbConvertRows");
  const auto shown = [&] {
    return Summary<QSpinBox>("edtConvertRows")->isVisibleTo(page) &&
           Summary<QLabel>("lblSkipRows")->isVisibleTo(page) && Summary<QSpinBox>("edtSkipRows")->isVisibleTo(page);
  };
  // "All" hides the row count and skip controls, and "Part" shows them.
  EXPECT_EQ(rows->currentText(), "All");
  EXPECT_FALSE(shown());
  rows->setCurrentText("Part");
  EXPECT_TRUE(shown());
  Summary<QSpinBox>("edtConvertRows")->setValue(40);
  rows->setCurrentText("All");
  EXPECT_FALSE(shown());
  Wizard->Configuration().SaveAll();
  // Back on "All", the 40 typed earlier is not saved, so LoadRows stays 0.
  EXPECT_EQ(Wizard->Session().RowsSelectOptions().LoadRows, 0);

  auto* log = Summary<QLineEdit>("edtLogFile");
  EXPECT_TRUE(log->isReadOnly());
  log->setText(QString::fromStdString(Dir.File("missing/run.log")));
  // A log path in a missing folder is refused: the edit is cleared and one message is shown.
  EXPECT_EQ(log->text(), "");
  ASSERT_EQ(Prompt.Messages.size(), 1U);
  EXPECT_THAT(Prompt.Messages[0], HasSubstr("please select another file."));
  const std::string kept = Dir.Write("run.log", "earlier\r\n");
  log->setText(QString::fromStdString(kept));
  // Choosing an existing log leaves its content untouched, and the summary later says it is
  // appended to.
  EXPECT_EQ(ReadText(kept), "earlier\r\n");
  Wizard->Configuration().SaveAll();
  EXPECT_EQ(Wizard->Session().MiscOptions().LogFile, kept);
  // ShowSession redraws the summary from the saved session.
  dynamic_cast<TSummaryPage*>(Wizard->SummaryPage())->ShowSession(Wizard->Session());
  EXPECT_THAT(Summary<QPlainTextEdit>("memSummary")->toPlainText().toStdString(),
              HasSubstr("Log file (appended): " + kept));
}

TEST_F(TSummaryPageTest, SavedThenReloadedFromTheRecentListAsksNothingOnClose) {
  ASSERT_TRUE(Ready);
  LoadWizard(SessionFile);
  const std::string saved = Dir.File("again.ldr");
  // The save dialog is answered with a new file name. SaveSession then writes it and puts it first
  // in the "FileSessionList" recent list.
  WhenShown<TSessionSaveDlg>([&](TSessionSaveDlg& dialog) {
    dialog.FileEdit()->setText(QString::fromStdString(saved));
    dialog.OkButton()->click();
  });
  EXPECT_TRUE(Wizard->Configuration().SaveSession());
  ASSERT_TRUE(std::filesystem::exists(saved));

  TRecentFileList recent;
  recent.SetListName("FileSessionList");
  ASSERT_FALSE(recent.Items().empty());
  EXPECT_EQ(recent.Items().front(), saved);

  // The start dialog's arrow lists it; choosing it opens a new wizard at the summary page.
  std::string opened;
  // The callback queues a zero-delay timer before RunLoadedSession. The check then runs inside the
  // new wizard's modal loop: it reads the first row's date and closes the page so the call
  // returns.
  TRecentSessions sessions{recent.Items(), {}, [&](TMainCommand kind, const std::string& path) {
                             EXPECT_EQ(kind, TMainCommand::LoadFileSession);
                             QTimer::singleShot(0, [&] {
                               for (QWidget* window : QApplication::topLevelWidgets()) {
                                 auto* page = qobject_cast<TPreviewSummaryDlg*>(window);
                                 if (page == nullptr || !page->isVisible()) continue;
                                 opened =
                                     page->findChild<QTableWidget*>("grdPreview")->item(0, 2)->text().toStdString();
                                 page->close();
                               }
                             });
                             RunLoadedSession(WizardFactory, Manager, "TxtToTable", path, nullptr);
                           }};
  // The start dialog gets no-op callbacks; only its recent-session menu is used here.
  TStartTaskDlg start([](TMainCommand) {}, false, [](bool) {}, nullptr, sessions);
  auto* arrow = start.findChild<QToolButton*>("btnFileSessions");
  ASSERT_NE(arrow, nullptr);
  ASSERT_FALSE(arrow->menu()->actions().isEmpty());
  EXPECT_EQ(arrow->menu()->actions().front()->text().toStdString(), saved);
  // trigger runs the callback before returning, so opened is set when the next line checks it.
  arrow->menu()->actions().front()->trigger();
  EXPECT_EQ(opened, "2026-01-03");

  // Loaded and closed unchanged: no question.
  LoadWizard(saved);
  Prompt.Questions.clear();
  // A session that is loaded and not changed closes without a question, and QueryClose returns
  // true.
  EXPECT_TRUE(Wizard->Configuration().QueryClose());
  EXPECT_THAT(Prompt.Questions, IsEmpty());
}

TEST_F(TSummaryPageTest, SavingAgainKeepsTheLogonSectionOfTheFile) {
  ASSERT_TRUE(Ready);
  // A logon section is added to the file to check that saving leaves it in place.
  std::string text = ReadText(SessionFile) + "\n[TargetDB]\nServer=db.example\nPort=3306\n";
  Dir.Write("orders.ldr", text);
  LoadWizard(SessionFile);
  Summary<QComboBox>("cbbConvertRows")->setCurrentText("Part");
  Summary<QSpinBox>("edtConvertRows")->setValue(3);
  // OK with the proposed name writes back to the same file.
  WhenShown<TSessionSaveDlg>([](TSessionSaveDlg& dialog) { dialog.OkButton()->click(); });
  EXPECT_TRUE(Wizard->Configuration().SaveSession());
  const std::string saved = ReadText(SessionFile);
  // The changed row choice is saved, and the logon section is still there.
  EXPECT_THAT(saved, HasSubstr("LoadRowsType=Part"));
  EXPECT_THAT(saved, HasSubstr("[TargetDB]"));
  EXPECT_THAT(saved, HasSubstr("Server=db.example"));
}

TEST_F(TSummaryPageTest, ARecentEntryDeletedSinceIsSaidSo) {
  ASSERT_TRUE(Ready);
  const std::string gone = Dir.File("gone.ldr");
  // A recent entry whose file is gone only shows SessionFileGoneText.
  RunLoadedSession(WizardFactory, Manager, "TxtToTable", gone, nullptr);
  EXPECT_THAT(Prompt.Messages, ::testing::ElementsAre(SessionFileGoneText(gone)));
}

TEST_F(TSummaryPageTest, SaveDialogChecksTheNameAndOffersTheBatchFile) {
  ASSERT_TRUE(Ready);
  LoadWizard(SessionFile);
  TConvertSession& session = Wizard->Session();
  // With the file name cleared, the dialog has no name to propose.
  session.SetFileName("");
  TSessionSaveDlg dialog(session);
  EXPECT_EQ(dialog.windowTitle(), "Save Session");
  EXPECT_EQ(dialog.BatchButton()->text(), "Save && Make Batch File");  // shown with one ampersand
  EXPECT_TRUE(dialog.OkButton()->isDefault());
  EXPECT_THAT(dialog.findChild<QLabel*>("lblDescription")->text().toStdString(),
              ::testing::StartsWith("Save Session (From : "));

  bool makeBatch = true;
  WhenShown<TSessionSaveDlg>([&](TSessionSaveDlg& shown) {
    // A name of spaces only is refused.
    shown.FileEdit()->setText("  ");
    shown.OkButton()->click();  // refused, the dialog stays
    EXPECT_TRUE(shown.isVisible());
    shown.FileEdit()->setText(QString::fromStdString(Dir.File("no/such/folder/x.ldr")));
    shown.OkButton()->click();  // refused: the folder cannot be written
    EXPECT_TRUE(shown.isVisible());
    // A bare name is saved in DocumentsFolder()/Corvina, with the space replaced by '_' and ".ldr"
    // appended.
    shown.FileEdit()->setText("my import");
    shown.BatchButton()->click();
  });
  // Execute returns true, and makeBatch reports that the batch button was used.
  ASSERT_TRUE(dialog.Execute(makeBatch));
  EXPECT_TRUE(makeBatch);
  ASSERT_EQ(Prompt.Messages.size(), 2U);
  EXPECT_EQ(Prompt.Messages[0], "Please choose/enter Sessoin file.");
  EXPECT_THAT(Prompt.Messages[1],
              ::testing::StartsWith("Can not create Session file \"" + Dir.File("no/such/folder/x.ldr") + "\": "));
  EXPECT_THAT(Prompt.Messages[1], ::testing::EndsWith(", please select another file."));
  const std::string expected = TPaths::DocumentsFolder() + "/Corvina/my_import.ldr";
  EXPECT_EQ(session.FileName(), expected);
  EXPECT_TRUE(std::filesystem::exists(expected));

  // Through the session manager the batch file dialog is not there yet.
  Prompt.Messages.clear();
  WhenShown<TSessionSaveDlg>([](TSessionSaveDlg& shown) { shown.BatchButton()->click(); });
  // Through the manager the session is still saved, and SaveWithDialog returns true; only the
  // batch step reports kPageNotAvailableYet.
  EXPECT_TRUE(Manager.SaveWithDialog(session));
  EXPECT_THAT(Prompt.Messages, ::testing::ElementsAre(kPageNotAvailableYet));
}

}  // namespace
}  // namespace corvina
