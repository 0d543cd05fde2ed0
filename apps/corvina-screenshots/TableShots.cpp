/*
 * Builds the create-table dialogs around one shared MySQL type object. The shots are the designed
 * orders table shown on its columns, its SQL or its indexes, the SQL result message, the load
 * options, and a view-only structure of the demo orders. OrdersDesign fills the design that the
 * first four shots start from. Dictionary lookups are set only when the demo logon succeeded.
 */
#include <QTabWidget>
#include <QTableWidget>
#include <memory>
#include <string>

#include "Shots.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "tables/TableCreator.h"
#include "ui/tables/CreateTableDlg.h"
#include "ui/tables/SqlMessageForm.h"
#include "ui/workspace/LoadOptionDlg.h"

namespace corvina::shots {

namespace {

// The type object the dialogs borrow; lives as long as the tool.
TTableCreator& Creator() {
  // Static, so the dialogs that hold its address never outlive it.
  static TMysqlTableCreator creator;
  return creator;
}

// "Create New Table" on the examples' orders file, with a key, a default and a unique index.
TCreateTableDlg* OrdersDesign() {
  TDBObjectFactory& factory = DemoFactory();
  auto* dialog = new TCreateTableDlg;
  dialog->SetTypeObject(&Creator());
  if (factory.Connection()->Connected()) dialog->SetDictionary(factory.Dictionary());
  // The raw name goes through CleanTableName, just as a typed name would.
  dialog->SetTableName(Creator().CleanTableName("Orders 2026"));
  dialog->SetProposedColumns({"Order Id=int", "Order Date=date", "Customer=varchar(255)", "Amount=decimal(18, 2)",
                              "Note=text", "Region.Code=varchar(255)"});
  dialog->FillFromProposal();
  QTableWidget* grid = dialog->ColumnGrid();
  // Row 0 is the first proposed column and row 5 the sixth, so the key marks fall on Order Id and
  // the default falls on Region.Code.
  grid->item(0, static_cast<int>(TColumnCell::NotNull))->setCheckState(Qt::Checked);
  grid->item(0, static_cast<int>(TColumnCell::PrimaryKey))->setCheckState(Qt::Checked);
  grid->item(5, static_cast<int>(TColumnCell::Default))->setText("EU");
  // The index grid is on page 1; each row is inserted before its cells are filled, and page 0 is
  // brought back to the front afterwards.
  dialog->Pages()->setCurrentIndex(1);
  dialog->InsertRow(TDesignPlace::Indexes);
  dialog->IndexGrid()->item(0, 0)->setText("ux_customer_date");
  dialog->IndexGrid()->item(0, 1)->setText("customer,order_date");
  dialog->IndexGrid()->item(0, 2)->setText("UNIQUE");
  dialog->InsertRow(TDesignPlace::Indexes);
  dialog->IndexGrid()->item(1, 0)->setText("ix_code");
  dialog->IndexGrid()->item(1, 1)->setText("code");
  dialog->Pages()->setCurrentIndex(0);
  grid->selectRow(3);
  return dialog;
}

}  // namespace

void AddTableShots(TShotList& shots) {
  shots.push_back({"create_table_design", []() -> QWidget* { return OrdersDesign(); }});
  shots.push_back({"create_table_sql", []() -> QWidget* {
                     TCreateTableDlg* dialog = OrdersDesign();
                     dialog->ShowSql(true);
                     return dialog;
                   }});
  shots.push_back({"create_table_indexes", []() -> QWidget* {
                     TCreateTableDlg* dialog = OrdersDesign();
                     dialog->Pages()->setCurrentIndex(1);
                     return dialog;
                   }});
  shots.push_back({"sql_message", []() -> QWidget* {
                     TCreateTableDlg* design = OrdersDesign();
                     design->ShowSql(true);
                     auto* message = new TSqlMessageForm;
                     // The SQL text is built and taken from the shared creator while the design
                     // dialog still exists; the dialog is deleted only afterwards.
                     Creator().BuildSql();
                     message->SetResult(true, Creator().FullSqlText(), "");
                     delete design;
                     return message;
                   }});
  shots.push_back(
      {"options", []() -> QWidget* { return new TLoadOptionDlg(Creator().FieldTypeModes(), "text", nullptr); }});
  shots.push_back({"table_struct", []() -> QWidget* {
                     // "View Table Struct" on the demo's orders, as the tree shows it.
                     TDBObjectFactory& factory = DemoFactory();
                     auto* dialog = new TCreateTableDlg;
                     dialog->SetTypeObject(&Creator());
                     dialog->SetViewOnly(true);
                     // Without a connection the dialog opens with no dictionary and no structure.
                     if (factory.Connection()->Connected()) {
                       dialog->SetDictionary(factory.Dictionary());
                       dialog->FillFromStructure(
                           factory.Dictionary()->GetTableInfo(factory.Connection()->Database(), "orders"));
                     }
                     return dialog;
                   }});
}

}  // namespace corvina::shots
