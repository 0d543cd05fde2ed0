/*
 * Runs the SQL window against a live MySQL test database and checks its runs and its result grid.
 * The tests cover scripts with progress and a stop at the first error, a selected statement run
 * alone, copying and editing grid cells, paging through large results, a connection killed
 * mid-fetch, DEFINE and & substitution, byte display and the file viewer. SetUp registers classes
 * and logs on from the test settings. Ready stays false when either step fails, and each test
 * asserts on it. Table creates uniquely named tables that TearDown drops. Runs finish through the
 * event loop, so RunAndWait and WaitIdle pump it until Running turns false.
 */
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include "app/ClassRegistration.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/LogonOption.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDb.h"
#include "ui/sql/PanDBGrid.h"
#include "ui/sql/ResultModel.h"
#include "ui/sql/SqlForm.h"
#include "ui/sql/TextViewerForm.h"

namespace corvina {
namespace {

class TSqlFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStartupClasses();
    // Returning here leaves Factory null; TearDown still works because Tables stays empty, and
    // every test stops at ASSERT_TRUE(Ready).
    if (!test::LoadTestDbSettings(Db)) return;
    Factory = std::make_unique<TDBObjectFactory>("Mysql");
    Ready =
        Factory->Logon()->LogonFromParams({"server=" + Db.Host, "port=" + std::to_string(Db.Port),
                                           "username=" + Db.User, "password=" + Db.Password, "database=" + Db.Schema});
  }
  void TearDown() override {
    // The drops run on the fixture's connection; "if exists" keeps teardown from failing on a
    // table that is already gone.
    for (const std::string& table : Tables) Factory->Connection()->ExecSQL("drop table if exists `" + table + "`");
  }

  std::string Table(const std::string& prefix, const std::string& columns) {
    // The name is recorded before the create runs, so TearDown drops the table even if a later
    // step fails.
    Tables.push_back(test::UniqueName(prefix));
    Factory->Connection()->ExecSQL("create table `" + Tables.back() + "` (" + columns + ")");
    return Tables.back();
  }
  std::string Scalar(const std::string& sql) {
    TUniQuery query(Factory->Connection());
    query.SetSQL(sql);
    query.Open();
    // Returns the first column of the first row as text, so callers compare counts such as "2501"
    // as strings.
    return query.Fields(0).AsString();
  }
  // Runs and waits for the end of the run (the worker reports through the event loop).
  static void RunAndWait(TSqlForm& form) {
    form.Run();
    WaitIdle(form);
  }
  static void WaitIdle(TSqlForm& form) {
    QElapsedTimer timer;
    timer.start();
    while (form.Running() && timer.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // A few extra passes handle events the worker posted just as Running turned false, before the
    // caller checks the memo or grid.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // A timeout after 60 seconds fails the test; as an ASSERT inside a helper it returns only from
    // WaitIdle, and the caller carries on.
    ASSERT_FALSE(form.Running()) << "the run did not end";
  }
  std::unique_ptr<TSqlForm> NewForm() {
    auto form = std::make_unique<TSqlForm>();
    // The unique_ptr owns the form, so a close() must not also delete it; the million-row test
    // closes the form and then resets the pointer.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->Bind(*Factory);
    return form;
  }

  test::TestDbSettings Db;
  bool Ready = false;
  std::unique_ptr<TDBObjectFactory> Factory;
  std::vector<std::string> Tables;
  test::TempDir Dir;
  test::TScriptedPrompt Prompt;
  // Declared after Prompt, so it is built from an existing Prompt and destroyed before it; while
  // the scope lives, Prompt answers the form's questions.
  test::TPromptScope Scope{Prompt};
};

TEST_F(TSqlFormTest, AScriptShowsProgressEveryThousandRowsAndStopsAtItsFirstError) {
  ASSERT_TRUE(Ready);
  const std::string table = Table("sqlform_s", "id int");
  std::string script;
  // 2500 inserts, one per line, so progress lines fall at 1000 and 2000 and the summary gives the
  // total.
  for (int i = 1; i <= 2500; ++i) script += "insert into `" + table + "` values (" + std::to_string(i) + ");\n";
  auto form = NewForm();
  form->SetSqlText(script);
  RunAndWait(*form);
  const QString memo = form->Memo()->toPlainText();
  // Progress counts affected rows cumulatively, and the final count line comes before the timing
  // line.
  EXPECT_TRUE(memo.startsWith("Executing... 1000 Affected\nExecuting... 2000 Affected\n2500 Affected\n"))
      << memo.toStdString();
  EXPECT_TRUE(memo.endsWith(" seconds. "));
  EXPECT_FALSE(form->MemoIsRed());

  form->SetSqlText("insert into `" + table +
                   "` values (0);\ninsert into no_such_table_1 values (1);\n"
                   "insert into no_such_table_2 values (1);");
  RunAndWait(*form);
  const QString failed = form->Memo()->toPlainText();
  EXPECT_TRUE(failed.contains("no_such_table_1")) << failed.toStdString();
  EXPECT_FALSE(failed.contains("no_such_table_2")) << "the script stops at its first error";
  EXPECT_TRUE(form->MemoIsRed());
  // 2500 rows plus the 0 row from the second script give 2501: statements before the error stay in
  // the table.
  EXPECT_EQ(Scalar("select count(*) from `" + table + "`"), "2501");
}

TEST_F(TSqlFormTest, ASelectionRunsAloneCopiesEverythingAndAKeyedEditPosts) {
  ASSERT_TRUE(Ready);
  const std::string table = Table("sqlform_k", "id int primary key, name varchar(10) not null");
  Factory->Connection()->ExecSQL("insert into `" + table + "` values (1, 'a'), (2, '')");
  auto form = NewForm();
  const std::string first = "select * from `" + table + "` order by id";
  form->SetSqlText(first + ";\ndelete from `" + table + "`;");
  form->Editor()->setSelection(0, 0, 0, static_cast<int>(first.size()));
  RunAndWait(*form);
  ASSERT_TRUE(form->GridShown()) << form->Memo()->toPlainText().toStdString();
  // left(13) cuts off the timing part, which varies from run to run.
  EXPECT_EQ(form->StatusText().left(13), "2 record(s)  ");
  EXPECT_EQ(Scalar("select count(*) from `" + table + "`"), "2") << "only the selection ran";

  form->Grid()->selectAll();
  form->Grid()->Copy();
  // Titles first, a tab between cells and CRLF after each row; row 2's empty name leaves "2\t".
  EXPECT_EQ(QApplication::clipboard()->text(), "id\tname\r\n1\ta\r\n2\t\r\n");

  TResultModel& model = *form->Model();
  // setData sends an update by the row's key at once, and Scalar reads the value back through a
  // separate query.
  ASSERT_TRUE(model.setData(model.index(1, 1), QString("b"), Qt::EditRole));
  EXPECT_EQ(Scalar("select name from `" + table + "` where id = 2"), "b");
  // The row holds the typed value already (set since it was read): found all the same.
  Factory->Connection()->ExecSQL("update `" + table + "` set name = 'c' where id = 1");
  EXPECT_TRUE(model.setData(model.index(0, 1), QString("c"), Qt::EditRole));
  EXPECT_FALSE(form->MemoIsRed());
  // Refused by the database: shown in red, and the grid keeps the old value.
  EXPECT_FALSE(model.setData(model.index(0, 1), QVariant(), Qt::EditRole));
  EXPECT_TRUE(form->MemoIsRed());
  EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "c");

  const std::string keyless = Table("sqlform_n", "id int, name varchar(10)");
  Factory->Connection()->ExecSQL("insert into `" + keyless + "` values (1, 'a')");
  // The selection is cleared before the new text is set, so the whole text runs.
  form->Editor()->setSelection(0, 0, 0, 0);
  form->SetSqlText("select * from `" + keyless + "`");
  RunAndWait(*form);
  // The table has no primary key, so its cells do not carry the ItemIsEditable flag.
  EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable) << "a result without a key is read-only";
}

TEST_F(TSqlFormTest, AMillionRowsShowTheirFirstRowsAndAHalfReadResultGivesWayToTheNextRun) {
  ASSERT_TRUE(Ready);
  auto form = NewForm();
  // Reads a server table of the numbers 1 to 1,000,000; the null column checks how NULL is
  // displayed.
  form->SetSqlText("select seq, seq * 2, concat('row ', seq), seq % 7, null from seq_1_to_1000000");
  RunAndWait(*form);
  ASSERT_TRUE(form->GridShown()) << form->Memo()->toPlainText().toStdString();
  // Only the first 1000 rows are fetched, while the status gives the full count.
  EXPECT_EQ(form->Model()->RowCount(), 1000);
  EXPECT_EQ(form->StatusText().left(19), "1000000 record(s)  ");
  EXPECT_EQ(form->Model()->data(form->Model()->index(999, 2), Qt::DisplayRole).toString(), "row 1000");
  EXPECT_EQ(form->Model()->data(form->Model()->index(0, 4), Qt::DisplayRole).toString(), "(null)");
  // fetchMore reads the next 1000 rows through the worker, hence the WaitIdle.
  form->Model()->fetchMore({});
  WaitIdle(*form);
  EXPECT_EQ(form->Model()->RowCount(), 2000);

  // The new run must replace the half-read million-row result.
  form->SetSqlText("select 42");
  RunAndWait(*form);
  EXPECT_EQ(form->Model()->RowCount(), 1);
  EXPECT_EQ(form->Model()->data(form->Model()->index(0, 0), Qt::DisplayRole).toString(), "42");

  form->SetSqlText("select seq from seq_1_to_1000000");
  RunAndWait(*form);
  // The form is closed and destroyed with most of a large result unread, and the fixture's
  // connection must still answer afterwards.
  form->close();
  form.reset();
  EXPECT_EQ(Scalar("select 1"), "1");
}

TEST_F(TSqlFormTest, AQueryWithoutRowsTellsWhatItAffectedAndALostConnectionKeepsTheFetchedRows) {
  ASSERT_TRUE(Ready);
  auto form = NewForm();
  // SELECT ... INTO a variable returns no rows, so the memo reports the affected count instead of
  // showing a grid.
  form->SetSqlText("select 7 into @corvina_seven");
  RunAndWait(*form);
  EXPECT_TRUE(form->Memo()->toPlainText().startsWith("1 Affected\n")) << form->Memo()->toPlainText().toStdString();
  EXPECT_FALSE(form->MemoIsRed());

  // Wide rows fill the socket buffers, so the server is still sending when its connection goes.
  form->SetSqlText("select seq, repeat('x', 1000) from seq_1_to_1000000");
  RunAndWait(*form);
  ASSERT_EQ(form->Model()->RowCount(), 1000) << form->Memo()->toPlainText().toStdString();
  // The id the form's connection has on the server, which KILL CONNECTION takes; it is nonzero
  // once the form has run.
  ASSERT_NE(form->ConnectionId(), 0U);
  Factory->Connection()->ExecSQL("kill connection " + std::to_string(form->ConnectionId()));
  // Fetches page by page until the break shows in red, nothing more can be fetched, or 2000 rounds
  // have passed; 2000 pages of 1000 rows cover the whole million, so the loop cannot run forever.
  for (int i = 0; i < 2000 && !form->MemoIsRed() && form->Model()->canFetchMore({}); ++i) {
    form->Model()->fetchMore({});
    WaitIdle(*form);
  }
  EXPECT_TRUE(form->MemoIsRed()) << "the broken fetch is reported";
  EXPECT_GE(form->Model()->RowCount(), 1000) << "the fetched rows stay";
  EXPECT_LT(form->Model()->RowCount(), 1000000);
  EXPECT_TRUE(form->GridShown());

  // After the killed connection, the next run must work again.
  form->SetSqlText("select 42");
  RunAndWait(*form);
  ASSERT_EQ(form->Model()->RowCount(), 1) << form->Memo()->toPlainText().toStdString();
  EXPECT_EQ(form->Model()->data(form->Model()->index(0, 0), Qt::DisplayRole).toString(), "42");
}

TEST_F(TSqlFormTest, DefinitionsAndMacrosAreFilledInOutsideLiterals) {
  ASSERT_TRUE(Ready);
  auto form = NewForm();
  // The scripted prompt answers "7" to the one question, the one for &v.
  Prompt.TextAnswer = "7";
  // DEFINE sets t, &&t uses it and &v is asked for, while 'AT&T' and '&&u' sit inside literals,
  // are left alone and raise no question.
  form->SetSqlText("DEFINE t=\"seq_1_to_9\"\nselect seq, 'AT&T' from &&t where seq = &v and '&&u' <> ''");
  RunAndWait(*form);
  EXPECT_EQ(Prompt.Questions, std::vector<std::string>{"Enter value for \"v\""});
  ASSERT_EQ(form->Model()->RowCount(), 1) << form->Memo()->toPlainText().toStdString();
  EXPECT_EQ(form->Model()->data(form->Model()->index(0, 0), Qt::DisplayRole).toString(), "7");
}

TEST_F(TSqlFormTest, BytesOpenTheTextWindowAsHexAndTheFileViewerShowsAFile) {
  ASSERT_TRUE(Ready);
  auto form = NewForm();
  // x'00ff10' is a three-byte binary value, which the grid shows as upper-case hex.
  form->SetSqlText("select x'00ff10' as b, repeat('ab', 3) as m, '' as e, null as n");
  RunAndWait(*form);
  TResultModel& model = *form->Model();
  EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "00FF10");
  EXPECT_NE(model.data(model.index(0, 2), Qt::DisplayRole), model.data(model.index(0, 3), Qt::DisplayRole))
      << "NULL is shown apart from an empty text";
  QString shown;
  // The zero-delay timer reads and closes the text window that the click below opens, so the test
  // is not left waiting on it.
  QTimer::singleShot(0, [&] {
    auto* text = qobject_cast<TTextViewerForm*>(QApplication::activeModalWidget());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->windowTitle(), "Text");
    shown = text->Memo()->toPlainText();
    text->reject();
  });
  // A click on a byte cell opens the text window with the same hex text.
  emit form->Grid()->clicked(model.index(0, 0));
  EXPECT_EQ(shown, "00FF10");

  TFileViewerForm viewer;
  // Dir.Write returns the full path, which becomes the viewer's title.
  const std::string path = Dir.Write("daily.sql", "select 1;\n");
  viewer.LoadFile(path);
  EXPECT_EQ(viewer.windowTitle().toStdString(), path);
  EXPECT_EQ(viewer.Editor()->text(), "select 1;\n");
}

}  // namespace
}  // namespace corvina
