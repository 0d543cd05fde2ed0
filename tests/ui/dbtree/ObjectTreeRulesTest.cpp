/*
 * Checks the pure rules behind the object tree: which commands are enabled for each connection
 * state and selected node kind, which names count as a selected object or table, the exact
 * statement text for awkward names, and which groups are read again.
 */
#include <gtest/gtest.h>

#include "db/DBDictionary.h"
#include "db/UniConnection.h"
#include "ui/dbtree/logic/ObjectTreeRules.h"

namespace corvina {
namespace {

TEST(ObjectTreeRulesTest, TableEntriesNeedATableAndEverythingNeedsTheConnection) {
  struct Case {
    const char* name;
    bool connected;
    TTreeNodeKind kind;
    bool tableEntries;  // Drop Table, View Table Struct
    bool others;        // Refresh, Create Table, View Table Data
  };
  // The "Cleared" row shows that without a connection even a selected table enables nothing.
  const Case cases[] = {
      {"Table", true, TTreeNodeKind::Table, true, true},        {"View", true, TTreeNodeKind::View, false, true},
      {"TablesNode", true, TTreeNodeKind::Tables, false, true}, {"Root", true, TTreeNodeKind::Root, false, true},
      {"Nothing", true, TTreeNodeKind::None, false, true},      {"Cleared", false, TTreeNodeKind::Table, false, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TObjectTreeRules::IsEnabled(TTreeCommand::DropTable, row.connected, row.kind), row.tableEntries);
    EXPECT_EQ(TObjectTreeRules::IsEnabled(TTreeCommand::ViewTableStruct, row.connected, row.kind), row.tableEntries);
    for (const TTreeCommand command : {TTreeCommand::Refresh, TTreeCommand::CreateTable, TTreeCommand::ViewTableData}) {
      EXPECT_EQ(TObjectTreeRules::IsEnabled(command, row.connected, row.kind), row.others);
    }
    // Only table and view nodes name a selected object, and only a table node names a selected
    // table.
    const bool object = row.kind == TTreeNodeKind::Table || row.kind == TTreeNodeKind::View;
    EXPECT_EQ(TObjectTreeRules::SelectedObject(row.kind, "Views").empty(), !object);
    EXPECT_EQ(TObjectTreeRules::SelectedTable(row.kind, "Views").empty(), row.kind != TTreeNodeKind::Table);
  }
}

TEST(ObjectTreeRulesTest, StatementsKeepAwkwardNamesExactly) {
  struct Case {
    const char* name;
    const char* schema;
    const char* table;
    const char* drop;
    const char* select;
  };
  // Each name is wrapped in back quotes, a back quote inside is doubled, blanks, dots, single
  // quotes and non-ASCII bytes pass through unchanged, and an empty schema drops the qualifier.
  const Case cases[] = {
      {"BackQuote", "s", "a`b", "drop table `s`.`a``b`", "select * from `s`.`a``b`"},
      {"OuterBlanks", "s", " t ", "drop table `s`.` t `", "select * from `s`.` t `"},
      {"DotAndQuote", "my.db", "x'y", "drop table `my.db`.`x'y`", "select * from `my.db`.`x'y`"},
      {"Unicode", "s", "t\xC3\xA9", "drop table `s`.`t\xC3\xA9`", "select * from `s`.`t\xC3\xA9`"},
      {"NoSchema", "", "t", "drop table `t`", "select * from `t`"},
  };
  // The connection is never opened; the rules and dictionary need none to build the text.
  TUniConnection connection;
  TMysqlDBDictionary dictionary;
  dictionary.SetConnection(&connection);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TObjectTreeRules::DropSql(dictionary, row.schema, row.table), row.drop);
    EXPECT_EQ(TObjectTreeRules::SelectSql(dictionary, row.schema, row.table), row.select);
  }
  EXPECT_EQ(TObjectTreeRules::DropQuestion("a`b"), "Drop table a`b?");
  EXPECT_TRUE(TObjectTreeRules::HasSchemas("Mysql"));
  EXPECT_FALSE(TObjectTreeRules::HasSchemas("SQLite"));
  // The first argument is for Tables and the second for Views; only a true flag puts that group in
  // the list.
  EXPECT_EQ(TObjectTreeRules::GroupsToRefresh(false, true), std::vector<TTreeNodeKind>{TTreeNodeKind::Views});
}

}  // namespace
}  // namespace corvina
