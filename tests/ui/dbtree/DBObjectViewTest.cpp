/*
 * Tests the main window's database object tree against a live MySQL server: lazy reading of the
 * Tables and Views groups, which commands are enabled for each selection, dropping and showing
 * tables with awkward names, switching schemas, and opening query, SQL-file, information,
 * create-table and structure windows. Each test builds a TMainForm from the fixture's
 * TMainFormContext, whose factory is logged on first, and pumps the event loop so first-show
 * handling finishes. Tables and views a test creates are recorded in Created and Views and dropped
 * in TearDown. Modal dialogs are driven from zero-delay timers, which fire inside the dialog's own
 * event loop.
 */
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/ClassRegistration.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDb.h"
#include "ui/dbtree/DBObjectView.h"
#include "ui/sql/ResultModel.h"
#include "ui/sql/SqlForm.h"
#include "ui/tables/CreateTableDlg.h"
#include "ui/tables/SqlMessageForm.h"
#include "ui/workspace/MDIPager.h"
#include "ui/workspace/MainForm.h"
#include "ui/workspace/UiClasses.h"
#include "ui/workspace/logic/FileChooser.h"

namespace corvina {
namespace {

// Answers the open dialog with one file and remembers what it was asked.
class TOneFileChooser final : public TFileChooser {
 public:
  std::string Path;
  std::string Filter;
  std::string Ext;
  std::optional<std::string> OpenFile(const std::string&, const std::string& filter,
                                      const std::string& defaultExt) override {
    Filter = filter;
    Ext = defaultExt;
    return Path;
  }
  std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&,
                                      const std::string&) override {
    return std::nullopt;
  }
};

// Fixture for tests that need a server; SetUp only loads the settings, so each test must check
// Ready and call LogOn itself before building the form.
class TDBObjectViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ready = test::LoadTestDbSettings(Db);
    RegisterStartupClasses();
    Factory = std::make_unique<TDBObjectFactory>("Mysql");
    Context.DestFactory = Factory.get();
    Context.ShowStartOnLaunch = false;
    Context.LogonOnFirstShow = false;
    // The information dialog shows this text; a later test expects it to begin with "DB Type:
    // Mysql" and a version line.
    Context.DestDBInfo = [this] {
      return "DB Type: " + Factory->KindText() + "\r\nVersion: " + Factory->Connection()->ServerVersionFull();
    };
  }
  // Returns early when nothing was created, so tests that never connect need no server here. It
  // logs on again because a test may have logged off. Tables are dropped before views.
  void TearDown() override {
    if (Created.empty() && Views.empty()) return;
    if (!Factory->Connection()->Connected()) LogOn();
    for (const std::string& name : Created) Factory->Connection()->ExecSQL("drop table if exists " + name);
    for (const std::string& name : Views) Factory->Connection()->ExecSQL("drop view if exists " + name);
  }
  // The main window takes a connection that is open when it is first shown.
  bool LogOn() {
    return Factory->Logon()->LogonFromParams({"server=" + Db.Host, "port=" + std::to_string(Db.Port),
                                              "username=" + Db.User, "password=" + Db.Password,
                                              "database=" + Db.Schema});
  }
  // Builds a fully qualified name from the test schema with back quotes doubled inside the table
  // name; the result is also what TearDown passes to the drop statements.
  std::string Quoted(const std::string& name) { return "`" + Db.Schema + "`.`" + ReplaceBackQuotes(name) + "`"; }
  static std::string ReplaceBackQuotes(std::string name) {
    // Each back quote gets a second one inserted before it, and the search resumes two characters
    // on to skip the pair. For "a`b": at=1, the name becomes "a``b", and the next search from 3
    // finds nothing.
    for (std::size_t at = name.find('`'); at != std::string::npos; at = name.find('`', at + 2)) name.insert(at, "`");
    return name;
  }
  // Returns the count as text, "1" when the table exists in the current database and "0" when it
  // does not; the name is escaped because test names contain quotes and blanks.
  std::string CountOf(const std::string& table) {
    TUniQuery query(Factory->Connection());
    query.SetSQL("select count(*) from information_schema.tables where table_schema = database() and table_name = '" +
                 Factory->Connection()->EscapeString(table) + "'");
    query.Open();
    return query.Fields(0).AsString();
  }
  // Matches the visible text exactly, including leading blanks, and returns null when no child
  // matches.
  static QTreeWidgetItem* Child(QTreeWidgetItem* group, const std::string& text) {
    for (int i = 0; i < group->childCount(); ++i) {
      if (group->child(i)->text(0).toStdString() == text) return group->child(i);
    }
    return nullptr;
  }
  // Clears first so only one item is selected; a null item leaves the tree with no selection.
  static void Select(QTreeWidget& tree, QTreeWidgetItem* item) {
    tree.clearSelection();
    if (item != nullptr) item->setSelected(true);
  }

  test::TestDbSettings Db;
  bool Ready = false;
  test::TempDir Dir;
  test::TScriptedPrompt Prompt;
  test::TPromptScope Scope{Prompt};
  std::unique_ptr<TDBObjectFactory> Factory;
  TMainFormContext Context;
  std::vector<std::string> Created;
  std::vector<std::string> Views;
};

// Needs the server; the form is shown and pumped a few times so first-show processing has run
// before LoggedOn is checked.
TEST_F(TDBObjectViewTest, TheTreeListsAwkwardNamesAndDropsOrShowsExactlyTheSelectedOne) {
  ASSERT_TRUE(Ready);
  ASSERT_TRUE(LogOn());
  TMainForm form(Context);
  form.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_TRUE(form.LoggedOn());
  TDBObjectView& view = form.ObjectView();
  QTreeWidget& tree = *form.Tree();
  EXPECT_EQ(form.SchemaBox()->currentText().toStdString(), Db.Schema);
  EXPECT_EQ(Factory->Dictionary()->CurrentSchema(), Db.Schema);
  EXPECT_TRUE(view.Action(TTreeCommand::Refresh)->isEnabled());
  // Groups are read lazily, so the counter stays at zero until a group node is expanded.
  EXPECT_EQ(view.GroupReads(), 0) << "nothing is read before a group is expanded";

  const std::string tick = test::UniqueName("tick`t");
  // lead swaps tick's last character for 'l' and adds a leading blank, so lead and plain differ
  // only by that blank; dropping lead must leave plain in place.
  const std::string lead = " " + tick.substr(0, tick.size() - 1) + "l";
  const std::string plain = lead.substr(1);
  const std::string viewName = test::UniqueName("v");
  for (const std::string& name : {tick, lead, plain}) {
    Factory->Connection()->ExecSQL("create table " + Quoted(name) + " (id int)");
    Created.push_back(Quoted(name));
  }
  // The view is created after the form was shown but is still listed, because the groups have not
  // been read yet.
  Factory->Connection()->ExecSQL("create view " + Quoted(viewName) + " as select 1 as one");
  Views.push_back(Quoted(viewName));

  QTreeWidgetItem* tables = view.Group(TTreeNodeKind::Tables);
  QTreeWidgetItem* views = view.Group(TTreeNodeKind::Views);
  tables->setExpanded(true);
  views->setExpanded(true);
  // One read per expanded group; the collapse and re-expand below must not add a third.
  EXPECT_EQ(view.GroupReads(), 2);
  tables->setExpanded(false);
  tables->setExpanded(true);
  EXPECT_EQ(view.GroupReads(), 2) << "a second expansion asks nothing";
  ASSERT_NE(Child(tables, tick), nullptr);
  ASSERT_NE(Child(tables, lead), nullptr);
  ASSERT_NE(Child(views, viewName), nullptr);

  // On a view only the data command applies; Drop Table and View Table Struct need a table.
  Select(tree, Child(views, viewName));
  EXPECT_FALSE(view.Action(TTreeCommand::DropTable)->isEnabled());
  EXPECT_FALSE(view.Action(TTreeCommand::ViewTableStruct)->isEnabled());
  EXPECT_TRUE(view.Action(TTreeCommand::ViewTableData)->isEnabled());
  // On the Tables group node View Table Data stays enabled, but triggering it only shows a prompt
  // because no object is selected.
  Select(tree, tables);
  EXPECT_FALSE(view.Action(TTreeCommand::DropTable)->isEnabled());
  EXPECT_FALSE(view.Action(TTreeCommand::ViewTableStruct)->isEnabled());
  view.Action(TTreeCommand::ViewTableData)->trigger();
  EXPECT_EQ(Prompt.Messages.back(), "Please select a table or view.");

  Select(tree, Child(tables, lead));
  EXPECT_TRUE(view.Action(TTreeCommand::DropTable)->isEnabled());
  // Selecting a table also sets the dictionary's current table to the exact name, blank included.
  EXPECT_EQ(Factory->Dictionary()->CurrentTable(), lead);
  // The scripted prompt answers the confirmation question: false cancels the drop, true goes
  // ahead.
  Prompt.ConfirmAnswer = false;
  view.Action(TTreeCommand::DropTable)->trigger();
  EXPECT_EQ(Prompt.Questions.back(), "Drop table " + lead + "?");
  EXPECT_EQ(CountOf(lead), "1") << "Cancel changes nothing";
  Prompt.ConfirmAnswer = true;
  view.Action(TTreeCommand::DropTable)->trigger();
  EXPECT_EQ(CountOf(lead), "0");
  EXPECT_EQ(CountOf(plain), "1") << "the table without the blank stays";
  // The group is fetched again because the refresh after the drop may rebuild the tree items.
  EXPECT_EQ(Child(view.Group(TTreeNodeKind::Tables), lead), nullptr) << "the tree was refreshed";

  Select(tree, Child(view.Group(TTreeNodeKind::Tables), tick));
  Factory->Connection()->ExecSQL("insert into " + Quoted(tick) + " values (5)");
  // The data window runs its select asynchronously, so the loop below waits up to 30 s while it is
  // running before checking the single row.
  view.Action(TTreeCommand::ViewTableData)->trigger();
  ASSERT_EQ(form.Pager().ChildCount(), 1);
  auto* sql = qobject_cast<TSqlForm*>(form.Pager().Child(0));
  ASSERT_NE(sql, nullptr);
  QElapsedTimer timer;
  timer.start();
  while (sql->Running() && timer.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
  // On failure the memo's text is printed, which holds the statement's messages.
  ASSERT_EQ(sql->Model()->RowCount(), 1) << sql->Memo()->toPlainText().toStdString();
  EXPECT_EQ(sql->Model()->data(sql->Model()->index(0, 0), Qt::DisplayRole).toString(), "5");

  // Logging off clears the schema box and the tree, disables Refresh and closes every pager
  // window.
  ASSERT_TRUE(form.Logoff());
  EXPECT_EQ(form.SchemaBox()->count(), 0);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  EXPECT_FALSE(view.Action(TTreeCommand::Refresh)->isEnabled());
  EXPECT_EQ(form.Pager().ChildCount(), 0);
}

// Shows that choosing another schema in the box renames the root item, switches the connection,
// dictionary and view, and reads again only the groups that are expanded.
TEST_F(TDBObjectViewTest, ASchemaChangeRenamesTheRootSwitchesAndRereadsTheExpandedGroups) {
  ASSERT_TRUE(Ready);
  ASSERT_TRUE(LogOn());
  const std::string schema = test::UniqueName("corvina_other");
  Factory->Connection()->ExecSQL("create database `" + schema + "`");
  Factory->Connection()->ExecSQL("create table `" + schema + "`.`only_here` (id int)");
  // Drops the extra database when the test scope ends, whatever the outcome. It is declared after
  // the form, so it runs before the form is destroyed and does nothing once the connection is
  // closed.
  struct TDropSchema {
    TUniConnection* Connection;
    std::string Name;
    ~TDropSchema() {
      if (!Connection->Connected()) return;
      Connection->ExecSQL("drop database if exists `" + Name + "`");
    }
  };
  TMainForm form(Context);
  form.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  TDropSchema drop{Factory->Connection(), schema};
  TDBObjectView& view = form.ObjectView();
  view.Group(TTreeNodeKind::Tables)->setExpanded(true);
  ASSERT_EQ(view.GroupReads(), 1);
  // The table exists only in the other schema, so it is absent while the test schema is current.
  EXPECT_EQ(Child(view.Group(TTreeNodeKind::Tables), "only_here"), nullptr);

  const int index = form.SchemaBox()->findText(QString::fromStdString(schema));
  ASSERT_GE(index, 0) << "the new schema is listed";
  // Changing the index is enough to trigger the switch; the assertions that follow check every
  // place that holds the schema name.
  form.SchemaBox()->setCurrentIndex(index);
  EXPECT_EQ(form.Tree()->topLevelItem(0)->text(0).toStdString(), schema);
  EXPECT_EQ(Factory->Connection()->Database(), schema);
  EXPECT_EQ(Factory->Dictionary()->CurrentSchema(), schema);
  EXPECT_EQ(view.CurrentSchema(), schema);
  // Tables was the only expanded group, so the count goes from 1 to 2; Views stays unread.
  EXPECT_EQ(view.GroupReads(), 2) << "only the expanded group is read again";
  EXPECT_NE(Child(view.Group(TTreeNodeKind::Tables), "only_here"), nullptr);
}

// Starts a 30 s sleep in a query window and checks that logging off returns well before it ends
// and also ends the statement on the server.
TEST_F(TDBObjectViewTest, LogoffEndsAStatementThatStillRuns) {
  ASSERT_TRUE(Ready);
  ASSERT_TRUE(LogOn());
  TMainForm form(Context);
  form.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  form.Run(TMainCommand::SqlQuery);
  ASSERT_EQ(form.Pager().ChildCount(), 1);
  auto* sql = qobject_cast<TSqlForm*>(form.Pager().Child(0));
  ASSERT_NE(sql, nullptr);
  sql->SetSqlText("select sleep(30)");
  sql->Run();
  QElapsedTimer timer;
  timer.start();
  while (sql->ConnectionId() == 0 && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  const std::uint64_t id = sql->ConnectionId();
  ASSERT_NE(id, 0U);
  // Looks up the window's server connection in the process list by its id and statement text; "1"
  // means the sleep is still running.
  const auto running = [this, id] {
    TUniQuery query(Factory->Connection());
    query.SetSQL("select count(*) from information_schema.processlist where id = " + std::to_string(id) +
                 " and info like '%sleep(30)%'");
    query.Open();
    return query.Fields(0).AsString() == "1";
  };
  while (!running() && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(sql->Running());

  timer.restart();
  ASSERT_TRUE(form.Logoff());
  // A hang would last the whole sleep.
  EXPECT_LT(timer.elapsed(), 15000);
  EXPECT_EQ(form.Pager().ChildCount(), 0);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // Logging on again is needed because running() queries through the factory's connection, which
  // Logoff closed.
  ASSERT_TRUE(LogOn());
  // Dropping the connection alone leaves the statement running until the server notices.
  EXPECT_FALSE(running()) << "the window's statement still runs on the server";
}

// Needs no server: the menu exists before logon and every tree entry is disabled. Only the first
// six of the seven actions are checked.
TEST_F(TDBObjectViewTest, TheTreePopUpHoldsItsEntriesBeforeTheImportCommands) {
  TMainForm form(Context);
  const QList<QAction*> actions = form.TreeMenu()->actions();
  ASSERT_EQ(actions.size(), 7);
  const char* captions[] = {"Refresh", "Create Table", "Drop Table", "View Table Struct", "View Table Data"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(actions[i]->text().toStdString(), captions[i]);
    EXPECT_FALSE(actions[i]->isEnabled()) << "logged off";
  }
  EXPECT_EQ(actions[5]->text().toStdString(), "Import From File");
}

// Opens a query window and a window for a SQL file from the scripted chooser, then reads the
// information dialog.
TEST_F(TDBObjectViewTest, SqlQueryOpenSqlFileAndDatabaseInformationOpenTheirWindows) {
  ASSERT_TRUE(Ready);
  ASSERT_TRUE(LogOn());
  TMainForm form(Context);
  form.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  TOneFileChooser chooser;
  chooser.Path = Dir.Write("daily.sql", "select 1;\n");
  // The chooser is a local object, so it is installed only around the two commands and cleared
  // before any assertion can end the test.
  SetCurrentFileChooser(&chooser);
  form.Run(TMainCommand::SqlQuery);
  form.Run(TMainCommand::OpenSqlFile);
  SetCurrentFileChooser(nullptr);
  ASSERT_EQ(form.Pager().ChildCount(), 2);
  // Tab captions begin with a blank; the file window takes its caption from the file name.
  EXPECT_EQ(form.Pager().TabBar()->tabText(0), " Query");
  EXPECT_EQ(form.Pager().TabBar()->tabText(1), " daily.sql");
  EXPECT_EQ(chooser.Filter, "Sql File (*.sql)|*.sql");
  EXPECT_EQ(chooser.Ext, "sql");
  auto* file = qobject_cast<TSqlForm*>(form.Pager().Child(1));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Editor()->text(), "select 1;\n");

  QString info;
  // The information dialog is modal, so this timer fires inside its event loop, copies the memo
  // text and closes the dialog; Run returns only after that.
  QTimer::singleShot(0, [&info] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    info = dialog->findChild<QPlainTextEdit*>("memInfo")->toPlainText();
    dialog->close();
  });
  form.Run(TMainCommand::DatabaseInformation);
  EXPECT_TRUE(info.startsWith("[Target DB]\nDB Type: Mysql\nVersion: ")) << info.toStdString();
}

// Fills the create-table dialog with one int column and checks the confirmation message, the new
// table on the server and its entry in the refreshed tree.
TEST_F(TDBObjectViewTest, CreateTableDesignsANewTableAndTheTreeShowsIt) {
  ASSERT_TRUE(Ready);
  ASSERT_TRUE(LogOn());
  RegisterUiClasses();
  TMainForm form(Context);
  form.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  TDBObjectView& view = form.ObjectView();
  view.Group(TTreeNodeKind::Tables)->setExpanded(true);
  const std::string table = test::UniqueName("made_here");
  // Recorded before the dialog runs so TearDown drops the table even if a later assertion fails.
  Created.push_back(Quoted(table));
  std::string message;
  bool viewOnly = true;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TCreateTableDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    viewOnly = dialog->ViewOnly();
    EXPECT_EQ(dialog->ColumnGrid()->rowCount(), 0) << "the tree's creator starts empty";
    EXPECT_EQ(dialog->SchemaName(), Db.Schema);
    dialog->TableNameEdit()->setText(QString::fromStdString(table));
    dialog->InsertButton(TDesignPlace::Columns)->click();
    dialog->ColumnGrid()->item(0, 0)->setText("id");
    dialog->ColumnGrid()->item(0, 1)->setText("int");
    // Clicking OK opens a second modal message form; this nested timer fires inside it, reads the
    // label and closes it so the OK click can return.
    QTimer::singleShot(0, [&message, dialog] {
      message = dialog->SqlMessage().MessageLabel()->text().toStdString();
      dialog->SqlMessage().CloseButton()->click();
    });
    dialog->OkButton()->click();
  });
  view.Action(TTreeCommand::CreateTable)->trigger();
  EXPECT_FALSE(viewOnly);
  EXPECT_EQ(message, "Table created.");
  EXPECT_EQ(CountOf(table), "1");
  EXPECT_NE(Child(view.Group(TTreeNodeKind::Tables), table), nullptr) << "the tree was refreshed";
}

// Opens the structure of a two-column table twice and checks that it is shown read-only, with the
// key ticked in column 4 and the types in column 1.
TEST_F(TDBObjectViewTest, ViewTableStructShowsTheSelectedTableInOneViewOnlyDialog) {
  ASSERT_TRUE(Ready);
  ASSERT_TRUE(LogOn());
  RegisterUiClasses();
  const std::string table = test::UniqueName("shown");
  Factory->Connection()->ExecSQL("create table " + Quoted(table) + " (id int primary key, note text)");
  Created.push_back(Quoted(table));
  TMainForm form(Context);
  form.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  TDBObjectView& view = form.ObjectView();
  view.Group(TTreeNodeKind::Tables)->setExpanded(true);
  Select(*form.Tree(), Child(view.Group(TTreeNodeKind::Tables), table));
  ASSERT_TRUE(view.Action(TTreeCommand::ViewTableStruct)->isEnabled());
  std::vector<TCreateTableDlg*> shown;
  // Each pass arms a timer that inspects and closes the modal dialog the trigger opens.
  for (int pass = 0; pass < 2; ++pass) {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TCreateTableDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      shown.push_back(dialog);
      EXPECT_TRUE(dialog->ViewOnly());
      EXPECT_FALSE(dialog->InsertButton(TDesignPlace::Columns)->isVisible());
      EXPECT_EQ(dialog->TableName(), table);
      EXPECT_EQ(dialog->SchemaName(), Db.Schema);
      ASSERT_EQ(dialog->ColumnGrid()->rowCount(), 2);
      EXPECT_EQ(dialog->ColumnGrid()->item(0, 0)->text(), "id");
      EXPECT_EQ(dialog->ColumnGrid()->item(0, 4)->checkState(), Qt::Checked);
      EXPECT_EQ(dialog->ColumnGrid()->item(1, 1)->text(), "text");
      dialog->OkButton()->click();
    });
    view.Action(TTreeCommand::ViewTableStruct)->trigger();
  }
  ASSERT_EQ(shown.size(), 2u);
  // Both passes must get the same dialog object.
  EXPECT_EQ(shown[0], shown[1]) << "one dialog, prepared once";
  // Viewing the structure must leave the table in place.
  EXPECT_EQ(CountOf(table), "1");
}

}  // namespace
}  // namespace corvina
