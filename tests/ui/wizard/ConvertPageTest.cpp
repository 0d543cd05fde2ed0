// The convert pages run loaded sessions against the test server: a clean file, a folder with a
// file that cannot be read, and Stop in the middle of a long run and during another session's lock.
#include <Qsci/qsciscintilla.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "WizardFixture.h"
#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/DbTestSupport.h"
#include "db/UniConnection.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionManager.h"
#include "platform/EventPump.h"
#include "platform/RunActivity.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDb.h"
#include "ui/sql/ResultModel.h"
#include "ui/sql/SqlForm.h"
#include "ui/sql/TextViewerForm.h"
#include "ui/wizard/OutputDlg.h"
#include "ui/wizard/SessionSaveDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"
#include "ui/wizard/logic/ViewConfiguration.h"
#include "ui/workspace/QtServices.h"
#include "ui/workspace/UiClasses.h"

namespace corvina {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Column list of the per-test table; the session's DestFields line describes the same two columns.
constexpr const char* kColumns = "id int primary key, name varchar(40)";

// Calls check every few milliseconds while a run pumps, until it returns true.
class TWhileRunning {
 public:
  // The timer fires only while the event loop runs, which during a test is while Run() pumps, so
  // the check sees the page mid-run; once it returns true the timer stops and the action is not
  // repeated.
  explicit TWhileRunning(std::function<bool()> check) : FCheck(std::move(check)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (FCheck()) FTimer.stop();
    });
    FTimer.start(5);
  }

 private:
  std::function<bool()> FCheck;
  QTimer FTimer;
};

class ConvertPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without test database settings Ready stays false; each test then fails at its first
    // assertion and TearDown drops nothing.
    Ready = test::LoadTestDbSettings(Db);
    if (!Ready) return;
    Factory = test::LoggedOnTestFactory(Db);
    Ready = Factory != nullptr;
    // Settings that are present but refuse a logon stop SetUp here instead.
    ASSERT_TRUE(Ready) << "cannot log on to the test server";
    WizardFactory.SetDestFactory(Factory.get());
    // The runs pump through this pump; TearDown unsets it before the wizard is destroyed.
    SetCurrentEventPump(&Pump);
    // A unique table name keeps concurrent runs of this suite apart on the shared server.
    Table = test::UniqueName("cp");
    Sql("create table `" + Table + "` (" + kColumns + ")");
    // The log starts with one line so a run can be shown to append to it rather than overwrite it.
    Log = Dir.Write("run.log", "an earlier line\r\n");
  }
  void TearDown() override {
    SetCurrentEventPump(nullptr);
    // The wizard and its pages go before the table is dropped, and the pump is unset before
    // either.
    Wizard.reset();
    if (Ready) Sql("drop table if exists `" + Table + "`");
  }

  void Sql(const std::string& statement) const { Factory->Connection()->ExecSQL(statement); }
  std::string Count() const { return test::Scalar(*Factory->Connection(), "select count(*) from `" + Table + "`"); }

  // Builds a CRLF session under [Load]; sourceKeys supplies the convert and source lines. loadType
  // is placed right after "LoadType=", so it may carry further lines, as "3\r\nUpdateKey=id" does.
  std::string SessionText(const std::string& sourceKeys, const std::string& loadType) const {
    return "[Load]\r\n" + sourceKeys + "SourceEncodingName=Auto Detect\r\nTxtStartRow=1\r\nSourceDelimiter=,\r\n" +
           "SourceQuotedBy=\"\r\nSourceHeader=-1\r\nSourceMultiLine=0\r\nDestSchema=" + Db.Schema +
           "\r\nDestTable=" + Table + "\r\nLoadType=" + loadType +
           "\r\nDestFields=id#int##|name#varchar(40)##\r\nLoadRowsType=All\r\nErrorsToAllow=50\r\nLogFile=" + Log +
           "\r\n";
  }
  // A loaded session, its convert page shown and run as the summary page's "Next" does.
  template <class TWizard>
  void Load(const std::string& convertType, const std::string& session) {
    // SourceStoreType is set before the wizard is built, so the built pages see a file source.
    Type = TConvertTypeOptions::CreateFromConvertType(convertType);
    Type->SourceStoreType = "File";
    Wizard = std::make_unique<TWizard>(*Type, WizardFactory, Manager);
    Wizard->Build();
    // The session file gets the extension the session type expects, and the pages are then filled
    // from it.
    Wizard->Configuration().LoadSessionFile(Dir.Write("session." + Wizard->Session().DefaultExt(), session));
    // If the convert page is not a TOutputDlg, the cast yields null and the assertion below stops
    // the test.
    Page = dynamic_cast<TOutputDlg*>(Wizard->ConvertPage());
    ASSERT_NE(Page, nullptr);
  }
  void LoadFile(const std::string& rows, const std::string& loadType = "0", const std::string& more = {}) {
    // Each call overwrites in.csv, so a test that loads twice reads only the latest rows.
    const std::string file = Dir.Write("in.csv", "id,name\n" + rows);
    // more is appended after the session text, so its lines also land in the [Load] section.
    Load<T1To1Wizard>("TxtToTable", SessionText("ConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n"
                                                "SourceFile=" +
                                                    file + "\r\n",
                                                loadType) +
                                        more);
  }
  // Called with no sender; the tests read the table right after it returns, and handlers act
  // mid-run because the run pumps events.
  void Run() const { Wizard->SummaryNext(nullptr); }

  std::vector<std::string> MemoLines() const {
    std::vector<std::string> lines;
    for (const QString& line : Page->OutputMemo()->toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
  }
  int StoppedLines() const {
    const std::vector<std::string> lines = MemoLines();
    // Counts only lines that are exactly "Stopped".
    return static_cast<int>(std::count(lines.begin(), lines.end(), "Stopped"));
  }
  // The committed and rolled-back counts of the line after "Stopped".
  std::pair<std::string, std::string> StopCounts() const {
    std::smatch match;
    const std::string text = Page->OutputMemo()->toPlainText().toStdString();
    // Matches a "Stopped" line, then any lines, then the summary; group 1 is committed and group 2
    // rolled back. For example, "...\nStopped\nRows committed: 12, rows rolled back: 3; the row to
    // resume from: 13." gives {"12", "3"}.
    const std::regex line(
        "\nStopped\n(?:.*\n)*Rows committed: (\\d+), rows rolled back: (\\d+); the row to resume from: \\d+\\.");
    if (!std::regex_search(text, match, line)) {
      // On no match the whole memo goes into the failure, and empty strings come back so the
      // caller's comparisons fail too.
      ADD_FAILURE() << text;
      return {};
    }
    return {match[1].str(), match[2].str()};
  }
  // Idle means every navigation button is usable and Stop is not.
  bool Idle() const {
    return Page->BackButton()->isEnabled() && !Page->StopButton()->isEnabled() && Page->CloseButton()->isEnabled() &&
           Page->SaveSessionButton()->isEnabled() && Page->ViewButton()->isEnabled();
  }

  bool Ready = false;
  test::TestDbSettings Db;
  TQtEventPump Pump;
  test::TScriptedPrompt Prompt;
  // Routes the wizard's prompts to Prompt; declared after it, so it is built after Prompt and
  // destroyed before it.
  test::TPromptScope Scope{Prompt};
  test::TempDir Dir;
  std::unique_ptr<TDBObjectFactory> Factory;
  TPelloraSessionObjectFactory SessionFactory;
  // SessionFactory is declared above, so it is already built when this reference to it is taken.
  TSessionWizardFactory WizardFactory{SessionFactory};
  TSessionManager Manager;
  std::unique_ptr<TConvertTypeOptions> Type;
  std::unique_ptr<TConvertWizard> Wizard;
  TOutputDlg* Page = nullptr;
  std::string Table;
  std::string Log;
};

TEST_F(ConvertPageTest, AFileRunsIntoItsTableWithTheLinesAndTheLogAppended) {
  ASSERT_TRUE(Ready);
  LoadFile("1,Ann\n2,Bob\n3,Cid\n");
  EXPECT_FALSE(Page->StopButton()->isEnabled());
  EXPECT_FALSE(Page->ViewButton()->isEnabled());
  EXPECT_EQ(Page->CloseButton()->toolTip(), "Close wizard and see import results");
  // The run's first line is written inside the run: the page is checked there.
  bool stopOnDuringRun = false;
  std::string closeRefused;
  const QMetaObject::Connection watch = QObject::connect(Page->OutputMemo(), &QPlainTextEdit::textChanged, [&] {
    if (stopOnDuringRun || Page->OutputMemo()->toPlainText() != "Start Convert") return;
    stopOnDuringRun = TRunActivity::IsRunActive() && Page->StopButton()->isEnabled() &&
                      !Page->BackButton()->isEnabled() && !Page->CloseButton()->isEnabled();
    // Closing must be refused while the run is active; the refusal text is read from the page's
    // notify label.
    Page->close();  // the window's own close button
    closeRefused = Page->findChild<QLabel*>("lblNotify")->text().toStdString();
  });
  Run();
  // Disconnected so the later View and Close steps do not trigger the handler.
  QObject::disconnect(watch);
  EXPECT_TRUE(stopOnDuringRun);
  EXPECT_EQ(closeRefused, kPressStopFirstText);
  EXPECT_TRUE(Page->PageVisible());
  EXPECT_FALSE(Wizard->Closed());
  EXPECT_EQ(Count(), "3");
  const std::vector<std::string> lines = MemoLines();
  ASSERT_GE(lines.size(), 4u) << Page->OutputMemo()->toPlainText().toStdString();
  EXPECT_EQ(lines[0], "Start Convert");
  EXPECT_THAT(lines, Contains(StartsWith("3 records,    Elapsed: ")));
  // The total comes second to last, and "End Convert" closes the memo.
  EXPECT_EQ(lines[lines.size() - 2], "Total Convert Records: 3");
  EXPECT_EQ(lines.back(), "End Convert");
  EXPECT_EQ(StoppedLines(), 0);
  EXPECT_EQ(Page->findChild<QLabel*>("lblPercent")->text(), "100 %");
  EXPECT_TRUE(Idle());
  EXPECT_FALSE(TRunActivity::IsRunActive());
  // The log keeps what it held and gains the run's lines.
  const std::string log = test::TempDir::Read(Log);
  EXPECT_THAT(log, StartsWith("an earlier line\r\n"));
  EXPECT_THAT(log, HasSubstr("Total Convert Records: 3"));

  // "View": a modal SQL window that has run the select.
  int rows = -1;
  // Queued before the click because the View window is modal: this runs inside its loop, waits
  // until its query has a result, reads the row count and closes the window so click() can return.
  QTimer::singleShot(0, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* form = dynamic_cast<TSqlForm*>(window);
      if (form == nullptr || !form->isVisible()) continue;
      while (form->Running() || !form->HasResult()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      rows = form->Model()->rowCount();
      form->close();
    }
  });
  Page->ViewButton()->click();
  EXPECT_EQ(rows, 3);

  // The pages wrote their defaults into the hand-written session: "Close" offers to save it and,
  // answered "No", ends the wizard.
  Prompt.ConfirmAnswer = false;
  Page->CloseButton()->click();
  // Exactly one question was asked, and it is the save prompt.
  EXPECT_THAT(Prompt.Questions, ElementsAre(StartsWith("Save changed session now?\r\n")));
  EXPECT_TRUE(Wizard->Closed());
}

TEST_F(ConvertPageTest, AFolderWithAFileThatFailsShowsTheItemBarAndTheSummary) {
  ASSERT_TRUE(Ready);
  Dir.Write("in/a.csv", "id,name\n1,Ann\n2,Bob\n");
  // Writing no rows and no header makes b.csv fail, while a.csv and c.csv give 2 + 1 = 3 rows.
  Dir.Write("in/b.csv", "");  // nothing to read: the item fails
  Dir.Write("in/c.csv", "id,name\n3,Cid\n");
  Load<TNTo1Wizard>("TxtSetToTable",
                    SessionText("ConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nDataFolder=" +
                                    Dir.File("in") + "\r\nFilter=*.csv\r\nRecursive=0\r\n",
                                "0"));
  Run();
  EXPECT_EQ(Count(), "3");
  auto* bar = Page->findChild<QProgressBar*>("pbBatch");
  ASSERT_NE(bar, nullptr);
  // The item bar counts three files but ends at 2, matching the "2 files / 3 files" label.
  EXPECT_EQ(bar->maximum(), 3);
  EXPECT_EQ(bar->value(), 2);
  EXPECT_THAT(Page->findChild<QLabel*>("lblBatchMessage")->text().toStdString(), HasSubstr("2 files / 3 files"));
  EXPECT_THAT(Page->findChild<QLabel*>("lblBatchMessage")->text().toStdString(), HasSubstr("    Total Records: 3"));
  const std::vector<std::string> lines = MemoLines();
  EXPECT_THAT(lines, Contains("Convert Failed"));
  // The summary counts the failed file among the converted ones and also as failed (partly).
  for (const char* line : {"Total 3 files", "Converted 3 files", "Succeeded 2 files", "Failed (partly) 1 files"}) {
    EXPECT_THAT(lines, Contains(line));
  }
  EXPECT_TRUE(Idle());
}

// The page's other ways out, on a three-row file: "View" of a run into a SQL file shows the file,
// a destination that cannot be reached again leaves the page idle with the error and nothing run,
// and "Save Session" writes the session through the save dialog.
TEST_F(ConvertPageTest, ViewOfASqlFileTheConnectionFailureAndSaveSession) {
  ASSERT_TRUE(Ready);
  const std::string sqlFile = Dir.File("out.sql");
  const std::string saved = Dir.File("saved.ldr");
  // Before runs after loading and before Run, After checks the outcome, and More holds extra
  // session lines.
  struct Case {
    const char* Name;
    std::string More;  // session lines
    std::function<void()> Before;
    std::function<void()> After;
  };
  const std::vector<Case> cases = {
      {"View of a SQL file",
       "SaveToSql=1\r\nSaveToSqlFile=" + sqlFile + "\r\n",
       {},
       [&] {
         // A run into a SQL file leaves the table empty, and View then shows the file: its path as
         // the title and its contents as the text.
         EXPECT_EQ(Count(), "0");
         std::string title;
         std::string text;
         test::WhenShown<TFileViewerForm>([&](TFileViewerForm& viewer) {
           title = viewer.windowTitle().toStdString();
           text = viewer.Editor()->text().toStdString();
           viewer.close();
         });
         Page->ViewButton()->click();
         EXPECT_EQ(title, sqlFile);
         EXPECT_EQ(text, test::TempDir::Read(sqlFile));
         EXPECT_THAT(text, HasSubstr("Cid"));
       }},
      {"connection that fails", "",
       [&] {
         // Dropping the connection and pointing it at port 1 makes the run fail before any row is
         // read.
         Factory->Connection()->Disconnect();
         Factory->Connection()->SetPort(1);  // nothing listens there
       },
       [&] {
         // One error naming the host and an empty memo show the run never started.
         ASSERT_EQ(Prompt.Errors.size(), 1u);
         EXPECT_THAT(Prompt.Errors[0], HasSubstr("127.0.0.1"));
         EXPECT_EQ(Page->OutputMemo()->toPlainText().toStdString(), "");
         EXPECT_FALSE(TRunActivity::IsRunActive());
         EXPECT_TRUE(Page->BackButton()->isEnabled() && !Page->StopButton()->isEnabled() &&
                     Page->CloseButton()->isEnabled() && Page->SaveSessionButton()->isEnabled());
         // Restores the real port and reconnects so the later cases and TearDown can use the
         // server.
         Factory->Connection()->SetPort(Db.Port);
         ASSERT_TRUE(Factory->Logon()->EnsureConnected());
         EXPECT_EQ(Count(), "0");
       }},
      {"Save Session",
       "",
       {},
       [&] {
         EXPECT_EQ(Count(), "3");
         test::WhenShown<TSessionSaveDlg>([&](TSessionSaveDlg& dialog) {
           dialog.FileEdit()->setText(QString::fromStdString(saved));
           dialog.OkButton()->click();
         });
         Page->SaveSessionButton()->click();
         // The saved session keeps the destination table line exactly as the session text wrote
         // it.
         EXPECT_THAT(test::TempDir::Read(saved), HasSubstr("DestTable=" + Table + "\r\n"));
         EXPECT_TRUE(Idle());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Errors left from an earlier case would break the failing connection's one-error check.
    Prompt.Errors.clear();
    // Each case loads a fresh wizard; LoadFile replaces Wizard and Page.
    LoadFile("1,Ann\n2,Bob\n3,Cid\n", "0", c.More);
    if (c.Before) c.Before();
    Run();
    c.After();
    // Empties the table so the next case counts from zero.
    Sql("delete from `" + Table + "`");
  }
}

// Stop while the rows flow: one "Stopped" line, the table holds exactly the committed rows, and a
// "Replace" run afterwards loads the whole file.
TEST_F(ConvertPageTest, StopInTheMiddleOfALongRunThenReplaceLoadsTheFile) {
  ASSERT_TRUE(Ready);
  // One million rows of at most 16 bytes each, so the run lasts long enough to stop mid-way;
  // reserve avoids regrowing the string.
  constexpr int kRows = 1'000'000;
  std::string rows;
  rows.reserve(kRows * 16);
  for (int i = 1; i <= kRows; ++i) rows += std::to_string(i) + ",name" + std::to_string(i % 1000) + "\n";
  LoadFile(rows);
  auto* bar = Page->findChild<QProgressBar*>("pbConvert");
  bool closeOn = false;
  TWhileRunning stopper([&] {
    // Waits until the convert bar's value reaches 50,000 before stopping.
    if (bar->value() < 50'000) return false;
    Page->StopButton()->click();
    // Right after the click, Close must already be usable and a second Stop impossible.
    closeOn = !Page->StopButton()->isEnabled() && Page->CloseButton()->isEnabled();
    return true;
  });
  Run();
  EXPECT_TRUE(closeOn);
  EXPECT_EQ(StoppedLines(), 1);
  const auto [committed, rolledBack] = StopCounts();
  // The table holds exactly the committed count, so none of the rolled-back rows remain.
  EXPECT_EQ(Count(), committed);
  EXPECT_LT(std::stoi(committed), kRows);
  EXPECT_TRUE(Idle());

  // The load type combo sits on the target page; the second Run on the same wizard picks up the
  // change and ends with exactly kRows rows, despite the first run's leftovers.
  auto* loadType = dynamic_cast<QWidget*>(Wizard->TargetPage())->findChild<QComboBox*>("cbbLoadType");
  ASSERT_NE(loadType, nullptr);
  loadType->setCurrentText("Replace");
  Run();
  EXPECT_EQ(StoppedLines(), 0);
  EXPECT_EQ(Count(), std::to_string(kRows));
}

// Another session holds a row the load needs: Stop ends the wait at once (KILL QUERY), nothing
// waits for the server's lock timeout, and nothing of the run is in the table. Row by row (an
// upsert beside a second unique key) the wait is on the main thread, which pumps meanwhile.
TEST_F(ConvertPageTest, StopDuringAnotherSessionsLockEndsTheRun) {
  ASSERT_TRUE(Ready);
  struct Case {
    const char* Name;
    const char* LoadType;
    const char* Alter;
  };
  for (const Case& c :
       {Case{"batches", "0", ""}, Case{"row by row", "3\r\nUpdateKey=id", "add unique key (id, name)"}}) {
    SCOPED_TRACE(c.Name);
    // The alter changes the shared table, so it happens only in the second case, after the batches
    // case ran without it.
    if (*c.Alter != '\0') Sql("alter table `" + Table + "` " + c.Alter);
    LoadFile("1,Ann\n2,Bob\n3,Cid\n", c.LoadType);
    // A second connection that takes the lock; it stays open across Run.
    TUniConnection holder;
    ASSERT_TRUE(test::ConfigureTestConnection(holder));
    holder.Connect();
    holder.ExecSQL("start transaction");
    // An uncommitted insert of id 3, so the load's row 3 must wait for this transaction.
    holder.ExecSQL("insert into `" + Table + "` values (3, 'held')");  // row 3 waits for it
    // Asks the server's process list for the load's connection running one statement for over 200
    // ms, taken as the sign that it is blocked.
    const std::string waiting = "select count(*) from information_schema.processlist where id = " +
                                std::to_string(Factory->Connection()->ConnectionId()) +
                                " and command <> 'Sleep' and time_ms > 200";  // a statement that waits
    bool sawWait = false;
    TWhileRunning stopper([&] {
      // Queried on holder, since the loading connection is busy.
      if (test::Scalar(holder, waiting) == "0") return false;
      sawWait = true;
      Page->StopButton()->click();
      return true;
    });
    Run();
    // Rolled back after the run, so the held row never reaches the table and the count can be 0.
    holder.ExecSQL("rollback");
    EXPECT_TRUE(sawWait);
    EXPECT_EQ(StoppedLines(), 1);
    const auto [committed, rolledBack] = StopCounts();
    EXPECT_EQ(committed, "0");
    // None of the three rows was committed; all were rolled back.
    EXPECT_EQ(rolledBack, "3");
    EXPECT_EQ(Count(), "0");
    EXPECT_TRUE(Idle());
    // The rerun, with the lock gone, loads all three rows, and its memo holds no "Stopped" line.
    Run();
    EXPECT_EQ(StoppedLines(), 0);
    EXPECT_EQ(Count(), "3");
    // Cleared so the second case starts with an empty table.
    Sql("delete from `" + Table + "`");
  }
}

}  // namespace
}  // namespace corvina
