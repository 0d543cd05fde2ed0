/*
 * Drives the Create Table dialog against a live MySQL database and checks the tables it makes
 * through information_schema. SetUp connects a MySQL table creator to the factory's SQL executor,
 * connects the dialog to that creator and the dictionary, and picks a unique table name for
 * TearDown to drop. Propose fills the columns the way the wizard does. ClickOk presses OK with a
 * zero-delay timer armed to read and close the "Sql Message" window if one is showing. Columns
 * renders each catalogue column as one line, so a test can compare a whole table definition at
 * once.
 */
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "app/ClassRegistration.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDb.h"
#include "tables/TableCreator.h"
#include "ui/tables/CreateTableDlg.h"
#include "ui/tables/SqlMessageForm.h"

namespace corvina {
namespace {

class TCreateTableDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ready = test::LoadTestDbSettings(Db);
    RegisterStartupClasses();
    Factory = std::make_unique<TDBObjectFactory>("Mysql");
    // Factory is created before this return, so it is never null; TearDown drops only when Ready
    // is true.
    if (!Ready) return;
    Ready =
        Factory->Logon()->LogonFromParams({"server=" + Db.Host, "port=" + std::to_string(Db.Port),
                                           "username=" + Db.User, "password=" + Db.Password, "database=" + Db.Schema});
    Creator.SetExecutor(Factory->SqlExecutor());
    Dialog.SetTypeObject(&Creator);
    Dialog.SetDictionary(Factory->Dictionary());
    // Each test gets its own table name, which TearDown drops by the same name.
    Table = test::UniqueName("orders_t");
  }
  void TearDown() override {
    // The drop names the schema, since the dialog creates the table there.
    if (Ready) Factory->Connection()->ExecSQL("drop table if exists `" + Db.Schema + "`.`" + Table + "`");
  }
  // column name -> "type|nullable|key|default" from the catalogue.
  std::vector<std::string> Columns() {
    TUniQuery query(Factory->Connection());
    // Each row is name, type, nullable, key, default (or "-" when the catalogue holds null) and
    // extra, joined by single spaces; an empty key or extra leaves a double or trailing space, as
    // in "order_id int(11) NO PRI - auto_increment".
    query.SetSQL(
        "select concat(column_name, ' ', column_type, ' ', is_nullable, ' ', column_key, ' ', "
        "coalesce(column_default, '-'), ' ', extra) from information_schema.columns "
        "where table_schema = '" +
        Db.Schema + "' and table_name = '" + Table + "' order by ordinal_position");
    query.Open();
    std::vector<std::string> rows;
    while (!query.Eof()) {
      rows.push_back(query.Fields(0).AsString());
      query.Next();
    }
    return rows;
  }
  std::string Scalar(const std::string& sql) {
    TUniQuery query(Factory->Connection());
    query.SetSQL(sql);
    query.Open();
    return query.Fields(0).AsString();
  }
  std::string IndexCount() {
    // Counts distinct index names, so an index on several columns counts once; "0" means no index
    // at all, not even a primary key.
    return Scalar("select count(distinct index_name) from information_schema.statistics where table_schema = '" +
                  Db.Schema + "' and table_name = '" + Table + "'");
  }
  QTableWidgetItem* Cell(int row, TColumnCell cell) { return Dialog.ColumnGrid()->item(row, static_cast<int>(cell)); }
  // Typing is imitated by setText on the existing item, so an item must already be present in that
  // cell.
  void Type(QTableWidget* grid, int row, int cell, const char* text) { grid->item(row, cell)->setText(text); }
  // Clicks OK; the "Sql Message" window that may follow is read and closed.
  void ClickOk() {
    SqlMessageShown = false;
    // Armed before the click so it runs once events are processed after OK; when no message window
    // is visible it records nothing and SqlMessageShown stays false.
    QTimer::singleShot(0, [this] {
      TSqlMessageForm& message = Dialog.SqlMessage();
      if (!message.isVisible()) return;
      SqlMessageShown = true;
      SqlMessageText = message.MessageLabel()->text().toStdString();
      SqlMessageError = message.ErrorLabel()->text().toStdString();
      SqlMessageStatements = message.Editor()->text().toStdString();
      message.CloseButton()->click();
    });
    Dialog.OkButton()->click();
    // Gives the timer its chance to run when OK returns without opening a window.
    QApplication::processEvents();
  }
  // The columns of the examples' orders, proposed as the wizard does.
  void Propose() {
    Dialog.SetSchema(Db.Schema);
    Dialog.SetTableName(Table);
    // Entries are "Title=type": an empty type takes the creator's default, and "Order Id" becomes
    // the name order_id.
    Dialog.SetProposedColumns({"Order Id=int", "Customer=", "Note=text"});
    Dialog.FillFromProposal();
  }

  test::TestDbSettings Db;
  bool Ready = false;
  test::TScriptedPrompt Prompt;
  test::TPromptScope Scope{Prompt};
  std::unique_ptr<TDBObjectFactory> Factory;
  TMysqlTableCreator Creator;
  TCreateTableDlg Dialog;
  std::string Table;
  // Reset by each ClickOk; the string fields hold what the message window showed.
  bool SqlMessageShown = false;
  std::string SqlMessageText, SqlMessageError, SqlMessageStatements;
};

TEST_F(TCreateTableDlgTest, ADesignMadeWithClicksBecomesTheTableInTheCatalogue) {
  ASSERT_TRUE(Ready);
  Dialog.show();
  EXPECT_EQ(Dialog.windowTitle(), "Create Table");
  EXPECT_EQ(Dialog.SchemaName(), Db.Schema) << "the dictionary's current or default schema";
  Propose();
  QTableWidget* grid = Dialog.ColumnGrid();
  ASSERT_EQ(grid->rowCount(), 3);
  // Header texts are compared exactly, including spelling and the trailing space.
  const char* headers[] = {"Field Name", "Data Type", "Default ", "Not Null", "Primary Key", "Auto Increament"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(grid->horizontalHeaderItem(i)->text().toStdString(), headers[i]);
  EXPECT_EQ(Cell(0, TColumnCell::Name)->text(), "order_id");
  EXPECT_EQ(Cell(1, TColumnCell::Type)->text().toStdString(), Creator.DefaultType());
  EXPECT_EQ(Dialog.FieldTypeBox()->currentText(), "Auto Detect");

  // A type chosen in FieldTypeBox is applied to every row, and Auto Detect puts the proposed types
  // back.
  Dialog.FieldTypeBox()->setCurrentText("text");
  for (int r = 0; r < 3; ++r) EXPECT_EQ(Cell(r, TColumnCell::Type)->text(), "text");
  Dialog.FieldTypeBox()->setCurrentText("Auto Detect");
  EXPECT_EQ(Cell(0, TColumnCell::Type)->text(), "int") << "Auto Detect restores the proposed types";
  EXPECT_EQ(Cell(2, TColumnCell::Type)->text(), "text");

  Cell(0, TColumnCell::NotNull)->setCheckState(Qt::Checked);
  Cell(0, TColumnCell::PrimaryKey)->setCheckState(Qt::Checked);
  Cell(0, TColumnCell::AutoIncrement)->setCheckState(Qt::Checked);
  Cell(0, TColumnCell::NotNull)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(Cell(0, TColumnCell::PrimaryKey)->checkState(), Qt::Unchecked) << "Not Null off clears the key";
  EXPECT_EQ(Cell(0, TColumnCell::AutoIncrement)->checkState(), Qt::Unchecked);
  // Primary Key and Auto Increment are ticked again without Not Null; the catalogue check at the
  // end still shows order_id as NOT NULL.
  Cell(0, TColumnCell::PrimaryKey)->setCheckState(Qt::Checked);
  Cell(0, TColumnCell::AutoIncrement)->setCheckState(Qt::Checked);

  grid->clearSelection();
  grid->setCurrentIndex({});
  Dialog.DeleteButton(TDesignPlace::Columns)->click();
  // With no row selected, delete only shows a message.
  EXPECT_EQ(Prompt.Messages.back(), "Please select the COLUMN you want to delete.");
  grid->selectRow(2);
  Dialog.DeleteButton(TDesignPlace::Columns)->click();
  ASSERT_EQ(grid->rowCount(), 2) << "the note column is gone";
  grid->selectRow(0);
  // Insert adds an empty row after row 0, which moves customer to row 2.
  Dialog.InsertButton(TDesignPlace::Columns)->click();
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(Cell(1, TColumnCell::Name)->text(), "") << "inserted after the selected row";
  ClickOk();
  // Validation numbers rows from 1 and moves the current row to the empty one, index 1.
  EXPECT_EQ(Prompt.Messages.back(), "Please input Field Name, Row: 2");
  EXPECT_EQ(grid->currentRow(), 1);
  Type(grid, 1, static_cast<int>(TColumnCell::Name), "Amount");
  Type(grid, 1, static_cast<int>(TColumnCell::Type), "decimal(18, 2)");
  // The default holds a quote, which must reach the catalogue escaped as 'O''Neil'.
  Type(grid, 2, static_cast<int>(TColumnCell::Default), "O'Neil");

  Dialog.Pages()->setCurrentIndex(1);
  QTableWidget* indexes = Dialog.IndexGrid();
  Dialog.DeleteButton(TDesignPlace::Indexes)->click();
  EXPECT_EQ(Prompt.Messages.size(), 2u) << "delete on an empty grid does nothing";
  Dialog.InsertButton(TDesignPlace::Indexes)->click();
  ASSERT_EQ(indexes->rowCount(), 1);
  // Index row cells are name, columns and kind.
  Type(indexes, 0, 0, "ix_customer");
  Type(indexes, 0, 1, "customer");
  Type(indexes, 0, 2, "UNIQUE");

  // The first View action shows the generated SQL read-only; the second returns to the form.
  Dialog.ViewButton()->menu()->actions().at(0)->trigger();
  EXPECT_EQ(Dialog.ViewButton()->text(), "View SQL");
  EXPECT_EQ(Dialog.Stack()->currentWidget(), Dialog.SqlEditor());
  EXPECT_TRUE(Dialog.SqlEditor()->isReadOnly());
  const std::string sql = Dialog.SqlEditor()->text().toStdString();
  EXPECT_NE(sql.find("create table"), std::string::npos) << sql;
  EXPECT_NE(sql.find("ix_customer"), std::string::npos) << sql;
  Dialog.ViewButton()->menu()->actions().at(1)->trigger();
  EXPECT_EQ(Dialog.ViewButton()->text(), "View Form");

  // This OK passes validation: the create and the index both run, the window reports success, and
  // the dialog closes.
  ClickOk();
  ASSERT_TRUE(SqlMessageShown) << Prompt.Messages.back();
  EXPECT_EQ(SqlMessageText, "Table created.");
  EXPECT_NE(SqlMessageStatements.find("ix_customer"), std::string::npos);
  EXPECT_TRUE(Dialog.Result());
  EXPECT_FALSE(Dialog.isVisible()) << "a successful create closes the dialog";
  EXPECT_EQ(Columns(),
            (std::vector<std::string>{"order_id int(11) NO PRI - auto_increment", "Amount decimal(18,2) YES  NULL ",
                                      "customer varchar(255) NO UNI 'O''Neil' "}));
  // The created table must carry the utf8mb4_general_ci collation.
  EXPECT_EQ(Scalar("select table_collation from information_schema.tables where table_schema = '" + Db.Schema +
                   "' and table_name = '" + Table + "'"),
            "utf8mb4_general_ci");
}

TEST_F(TCreateTableDlgTest, ARefusedCreateKeepsTheDialogOpenWithTheDesignAndRunsNoIndex) {
  ASSERT_TRUE(Ready);
  // A table of that name already exists, so the dialog's create is refused.
  Factory->Connection()->ExecSQL("create table `" + Db.Schema + "`.`" + Table + "` (x int)");
  Dialog.show();
  Propose();
  Dialog.Pages()->setCurrentIndex(1);
  Dialog.InsertButton(TDesignPlace::Indexes)->click();
  Type(Dialog.IndexGrid(), 0, 0, "ix_note");
  Type(Dialog.IndexGrid(), 0, 1, "customer");
  ClickOk();
  ASSERT_TRUE(SqlMessageShown);
  EXPECT_EQ(SqlMessageText, "Table create failed.");
  EXPECT_NE(SqlMessageError.find("already exists"), std::string::npos) << SqlMessageError;
  EXPECT_EQ(SqlMessageStatements.find("ix_note"), std::string::npos) << "only the CREATE ran";
  EXPECT_FALSE(Dialog.Result());
  EXPECT_TRUE(Dialog.isVisible());
  // The design stays as it was entered, with all three columns and the index row.
  EXPECT_EQ(Dialog.ColumnGrid()->rowCount(), 3);
  EXPECT_EQ(Dialog.IndexGrid()->item(0, 0)->text(), "ix_note");
  // The existing table is untouched: no index is added and its single column remains.
  EXPECT_EQ(IndexCount(), "0");
  EXPECT_EQ(Columns(), (std::vector<std::string>{"x int(11) YES  NULL "}));
}

TEST_F(TCreateTableDlgTest, AnIndexRefusedAfterTheCreateStillReportsTheTableAsCreated) {
  ASSERT_TRUE(Ready);
  Dialog.show();
  Propose();
  // InsertRow is called directly, without switching to the index page.
  Dialog.InsertRow(TDesignPlace::Indexes);
  Type(Dialog.IndexGrid(), 0, 0, "ix_nope");
  // The index names a column the table lacks, so the create succeeds and the index fails.
  Type(Dialog.IndexGrid(), 0, 1, "nope");
  ClickOk();
  ASSERT_TRUE(SqlMessageShown);
  EXPECT_EQ(SqlMessageText, "Table created.");
  EXPECT_NE(SqlMessageError.find("nope"), std::string::npos) << SqlMessageError;
  // The create's success decides Result, even though the index error is shown.
  EXPECT_TRUE(Dialog.Result());
  EXPECT_FALSE(Dialog.isVisible());
  EXPECT_EQ(Columns().size(), 3u);
  EXPECT_EQ(IndexCount(), "0");
}

TEST_F(TCreateTableDlgTest, ViewOnlyShowsTheStructureAndOkCreatesNothing) {
  ASSERT_TRUE(Ready);
  Factory->Connection()->ExecSQL("create table `" + Db.Schema + "`.`" + Table +
                                 "` (id int not null auto_increment primary key, code varchar(20) not null, "
                                 "note text, unique key ux_code (code))");
  // The structure read from the dictionary fills the dialog as it would for an existing table.
  const TTableInfo structure = Factory->Dictionary()->GetTableInfo(Db.Schema, Table);
  Dialog.SetViewOnly(true);
  Dialog.FillFromStructure(structure);
  Dialog.show();
  // View-only hides the insert and delete buttons.
  EXPECT_FALSE(Dialog.InsertButton(TDesignPlace::Columns)->isVisible());
  EXPECT_FALSE(Dialog.DeleteButton(TDesignPlace::Indexes)->isVisible());
  EXPECT_EQ(Dialog.TableName(), Table);
  QTableWidget* grid = Dialog.ColumnGrid();
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(Cell(0, TColumnCell::PrimaryKey)->checkState(), Qt::Checked);
  EXPECT_EQ(Cell(0, TColumnCell::AutoIncrement)->checkState(), Qt::Checked);
  EXPECT_EQ(Cell(1, TColumnCell::NotNull)->checkState(), Qt::Checked);
  EXPECT_EQ(Cell(2, TColumnCell::Type)->text(), "text");
  ASSERT_EQ(Dialog.IndexGrid()->rowCount(), 1);
  EXPECT_EQ(Dialog.IndexGrid()->item(0, 0)->text(), "ux_code");
  EXPECT_EQ(Dialog.IndexGrid()->item(0, 2)->text(), "UNIQUE");

  const std::string other = Table + "_copy";
  // A new name is typed, yet OK in view-only mode only closes: no message window, no new table and
  // no prompt message.
  Dialog.TableNameEdit()->setText(QString::fromStdString(other));
  ClickOk();
  EXPECT_FALSE(SqlMessageShown);
  EXPECT_FALSE(Dialog.isVisible());
  EXPECT_FALSE(Dialog.Result());
  EXPECT_EQ(Scalar("select count(*) from information_schema.tables where table_schema = '" + Db.Schema +
                   "' and table_name = '" + other + "'"),
            "0");
  EXPECT_TRUE(Prompt.Messages.empty());
}

}  // namespace
}  // namespace corvina
