/*
 * Pure rules for the database object tree's pop-up menu, with no widgets involved. It gives each
 * command's caption and hint, and decides which commands are enabled for the connection state and
 * selected node kind. It also works out which name a selected node yields and builds the drop and
 * select statements. Callers pass in the node kind and caption. The dictionary's helper supplies
 * the qualified name that the SQL text is built on.
 */
#include "ui/dbtree/logic/ObjectTreeRules.h"

#include "base/TextUtil.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"

namespace corvina {

namespace {

// Indexed by the numeric value of TTreeCommand, so its entries must stay in the enum's order;
// kTreeCommandCount sizes it.
constexpr TTreeCommandInfo kInfos[kTreeCommandCount] = {
    {"Refresh", "Refresh Object Tree"},         {"Create Table", "Create New Table"},   {"Drop Table", "Drop Table"},
    {"View Table Struct", "View Table Struct"}, {"View Table Data", "View Table Data"},
};

}  // namespace

// Indexes the table directly with no range check; e.g. DropTable (value 2) gives {"Drop Table",
// "Drop Table"}.
const TTreeCommandInfo& TObjectTreeRules::Info(TTreeCommand command) { return kInfos[static_cast<int>(command)]; }

bool TObjectTreeRules::IsEnabled(TTreeCommand command, bool connected, TTreeNodeKind selected) {
  // With no connection every command is off, before the selected kind is looked at.
  if (!connected) return false;
  switch (command) {
    case TTreeCommand::DropTable:
    case TTreeCommand::ViewTableStruct:
      return selected == TTreeNodeKind::Table;
    case TTreeCommand::Refresh:
    case TTreeCommand::CreateTable:
    case TTreeCommand::ViewTableData:
      return true;
  }
  // Reached only for a value outside the five listed commands, since the switch covers each of
  // them.
  return false;
}

std::string TObjectTreeRules::SelectedTable(TTreeNodeKind kind, const std::string& text) {
  // A node counts only by its kind; e.g. a View node captioned "v1" gives an empty name here.
  return kind == TTreeNodeKind::Table ? text : std::string();
}

std::string TObjectTreeRules::SelectedObject(TTreeNodeKind kind, const std::string& text) {
  // The same View node "v1" gives "v1" here, because views are accepted alongside tables.
  return kind == TTreeNodeKind::Table || kind == TTreeNodeKind::View ? text : std::string();
}

bool TObjectTreeRules::HasSchemas(const std::string& typeWord) {
  const std::string lower = LowerAscii(typeWord);
  // The word is compared in lower case, so "SQLite" or "DBF" also have no schemas; any other word
  // answers true.
  return lower != "access" && lower != "sqlite" && lower != "dbf";
}

std::string TObjectTreeRules::DropQuestion(const std::string& table) { return "Drop table " + table + "?"; }

std::string TObjectTreeRules::DropSql(const TDBDictionary& dictionary, const std::string& schema,
                                      const std::string& table) {
  // The name is qualified through the dictionary's helper, and the statement carries no
  // terminator.
  return "drop table " + dictionary.Helper().ExactQualifiedName(schema, table);
}

std::string TObjectTreeRules::SelectSql(const TDBDictionary& dictionary, const std::string& schema,
                                        const std::string& object) {
  return "select * from " + dictionary.Helper().ExactQualifiedName(schema, object);
}

// Tables, when listed, always comes before Views; an empty result means nothing is read again.
std::vector<TTreeNodeKind> TObjectTreeRules::GroupsToRefresh(bool tablesExpanded, bool viewsExpanded) {
  std::vector<TTreeNodeKind> groups;
  if (tablesExpanded) groups.push_back(TTreeNodeKind::Tables);
  if (viewsExpanded) groups.push_back(TTreeNodeKind::Views);
  return groups;
}

}  // namespace corvina
