/*
 * Prepares the shared demo MySQL schema and builds the SQL-related windows: the main window with
 * SQL tabs, the tree with its pop-up painted in, a text viewer, a file viewer and the database
 * information dialog. DemoFactory logs on once and fills the schema. NewMainForm hands that
 * factory to every main window it creates, and WaitFor pumps events until a query window stops
 * running. Each Make returns a new widget for the caller to show.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Shots.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "db/UniScript.h"
#include "platform/ScriptFile.h"
#include "ui/dbtree/DBObjectView.h"
#include "ui/sql/SqlForm.h"
#include "ui/sql/TextViewerForm.h"
#include "ui/workspace/DBInfoDlg.h"
#include "ui/workspace/FormManager.h"
#include "ui/workspace/MDIPager.h"
#include "ui/workspace/MainForm.h"

namespace corvina::shots {

namespace {

constexpr const char* kDemoSchema = "corvina_demo";

// An unset variable and an empty one both yield fallback.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

// The factory is created on the first call and kept for the whole process. A failure during logon
// or setup is only printed and the factory is still returned, so a caller may receive an
// unconnected factory.
TDBObjectFactory& DemoFactory() {
  static std::unique_ptr<TDBObjectFactory> factory;
  if (factory) return *factory;
  factory = std::make_unique<TDBObjectFactory>("Mysql");
  try {
    factory->Logon()->LogonFromParams(
        {"server=" + Env("CORVINA_TEST_DB_HOST", "127.0.0.1"), "port=" + Env("CORVINA_TEST_DB_PORT", "3306"),
         "username=" + Env("CORVINA_TEST_DB_USER", "root"), "password=" + Env("CORVINA_TEST_DB_PASSWORD", ""),
         "database=" + Env("CORVINA_TEST_DB_SCHEMA", "")});
    TUniConnection& connection = *factory->Connection();
    connection.ExecSQL(std::string("create database if not exists `") + kDemoSchema + "` character set utf8mb4");
    factory->Logon()->SwitchDatabase(kDemoSchema);
    TUniScript script(&connection);
    script.SetSQL(ReadScriptFile("examples/schema.sql"));
    script.Execute();
    // insert ignore lets a repeated run pass when these orders already exist from an earlier one.
    connection.ExecSQL(
        "insert ignore into orders values (1001, '2026-01-03', 'M\xC3\xBCller & S\xC3\xB6hne GmbH', 1234.50, "
        "'Rush, deliver before noon'), (1002, '2026-01-15', 'Acme Corp', 99.90, null), "
        "(1003, '2026-01-31', 'O''Brien \"The Builder\" Ltd', 12000.00, 'Split shipment:\\npart 1 of 2'), "
        "(1004, '2026-02-02', 'Nordwind AB', 310.00, '')");
    // Sets order 1002's note to null even when an older row with that key was kept by insert
    // ignore.
    connection.ExecSQL("update orders set note = null where order_id = 1002");
    connection.ExecSQL("create or replace view big_orders as select * from orders where amount > 1000");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screenshots: cannot prepare the demo schema: %s\n", e.what());
  }
  return *factory;
}

namespace {

void WaitFor(TSqlForm* form) {
  QElapsedTimer timer;
  timer.start();
  // Gives up after 20 seconds even if the query is still running, so a run that never ends cannot
  // block the tool; a null form returns at once.
  while (form != nullptr && form->Running() && timer.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

TMainForm* NewMainForm() {
  TMainFormContext context;
  context.DestFactory = &DemoFactory();
  context.ShowStartOnLaunch = false;
  context.LogonOnFirstShow = false;
  auto* form = new TMainForm(context);
  form->resize(1100, 720);
  return form;
}

// The main window with two SQL tabs; the grid's tab or the failed script's in front.
QWidget* MainWithSqlTabs(bool errorInFront) {
  TMainForm* form = NewMainForm();
  form->show();
  QApplication::processEvents();
  // The grid is waited on before the script window opens, so it already holds its rows when the
  // picture is taken.
  TSqlForm* grid = form->FormManager().OpenTableDataWindow(
      "select order_id, order_date, customer, amount, note from orders order by order_id");
  WaitFor(grid);
  TSqlForm* script = form->FormManager().NewQueryWindow();
  if (script != nullptr) {
    // The insert repeats order_id 1001 from the demo rows; this is the script whose tab the error
    // shot shows.
    script->SetSqlText(
        "update orders set note = 'checked' where order_id = 1004;\n"
        "insert into orders (order_id, order_date, customer) values (1001, '2026-03-01', 'Acme Corp');\n"
        "delete from orders where order_id = 1004;");
    script->Run();
    WaitFor(script);
  }
  // The script's tab, opened last, stays in front unless the grid's tab at index 0 is activated.
  if (!errorInFront) form->Pager().ActivateChild(0);
  return form;
}

// The main window with its tree expanded and the tree's pop-up open, painted into one picture:
// a pop-up is a window of its own and would not show on the main window's grab.
QWidget* TreeWithPopup() {
  TMainForm* form = NewMainForm();
  form->show();
  QApplication::processEvents();
  TDBObjectView& view = form->ObjectView();
  if (QTreeWidgetItem* tables = view.Group(TTreeNodeKind::Tables)) {
    tables->setExpanded(true);
    if (tables->childCount() > 0) tables->child(0)->setSelected(true);
  }
  if (QTreeWidgetItem* views = view.Group(TTreeNodeKind::Views)) views->setExpanded(true);
  for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // The window is grabbed before the menu opens; the menu is then grabbed separately and painted
  // onto that picture.
  QPixmap picture = form->grab();
  QMenu* menu = form->TreeMenu();
  menu->popup(QPoint(0, 0));
  for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  const QPixmap popup = menu->grab();
  menu->hide();
  QTreeWidget* tree = form->Tree();
  // The point (150, 50) in the tree is mapped into form coordinates, so the pop-up lands over the
  // tree wherever the tree sits.
  const QPoint at = tree->mapTo(form, QPoint(150, 50));
  QPainter painter(&picture);
  painter.drawPixmap(at, popup);
  painter.end();
  // The form can be deleted because only the painted picture is returned, inside a new label.
  delete form;
  auto* label = new QLabel;
  label->setPixmap(picture);
  label->resize(picture.size());
  return label;
}

}  // namespace

void AddSqlShots(TShotList& shots) {
  shots.push_back({"main_sql_grid", [] { return MainWithSqlTabs(false); }});
  shots.push_back({"main_sql_error", [] { return MainWithSqlTabs(true); }});
  shots.push_back({"main_tree_popup", [] { return TreeWithPopup(); }});
  shots.push_back({"text_window", []() -> QWidget* {
                     auto* text = new TTextViewerForm;
                     text->SetText(
                         "Split shipment:\npart 1 of 2\n\nThe second part leaves the warehouse on Monday; "
                         "the customer asked for one invoice covering both parts.");
                     return text;
                   }});
  shots.push_back({"file_viewer", []() -> QWidget* {
                     auto* viewer = new TFileViewerForm;
                     viewer->LoadFile(std::filesystem::absolute("examples/orders.ldr").string());
                     return viewer;
                   }});
  shots.push_back({"db_information", []() -> QWidget* {
                     TDBObjectFactory& factory = DemoFactory();
                     // The reference to the factory stays valid because DemoFactory's object lives
                     // for the whole process; with no connection the lambda returns an empty
                     // string.
                     return new TDBInfoDlg([&factory]() -> std::string {
                       if (!factory.Connection()->Connected()) return {};
                       return "DB Type: " + factory.KindText() +
                              "\r\nVersion: " + factory.Connection()->ServerVersionFull();
                     });
                   }});
}

}  // namespace corvina::shots
