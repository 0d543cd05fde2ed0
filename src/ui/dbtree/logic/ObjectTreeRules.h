#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvina {

class TDBDictionary;

// The kinds of node of the object tree; a node's kind, not its caption, says what it is, so a
// table named "Views" stays a table.
enum class TTreeNodeKind : std::uint8_t { None, Root, Tables, Views, Table, View };

// The pop-up entries the tree adds, in menu order.
enum class TTreeCommand : std::uint8_t { Refresh, CreateTable, DropTable, ViewTableStruct, ViewTableData };
inline constexpr int kTreeCommandCount = 5;

struct TTreeCommandInfo {
  const char* Caption;
  const char* Hint;
};

class TObjectTreeRules {
 public:
  static constexpr const char* kTables = "Tables";
  static constexpr const char* kViews = "Views";
  static constexpr const char* kSelectTable = "Please select a table.";
  static constexpr const char* kSelectTableOrView = "Please select a table or view.";

  static const TTreeCommandInfo& Info(TTreeCommand command);
  // Refresh, Create Table and View Table Data follow the connection; Drop Table and View Table
  // Struct need a selected table.
  static bool IsEnabled(TTreeCommand command, bool connected, TTreeNodeKind selected);
  // The selected node's name when it is a table (SelectedTable) or a table or view
  // (SelectedObject); else empty.
  static std::string SelectedTable(TTreeNodeKind kind, const std::string& text);
  static std::string SelectedObject(TTreeNodeKind kind, const std::string& text);
  // Whether the type word has schemas ("access", "sqlite" and "dbf" have none).
  static bool HasSchemas(const std::string& typeWord);
  // "Drop table " + name + "?"
  static std::string DropQuestion(const std::string& table);
  // The statements, on the exact names the catalogue gave.
  static std::string DropSql(const TDBDictionary& dictionary, const std::string& schema, const std::string& table);
  static std::string SelectSql(const TDBDictionary& dictionary, const std::string& schema, const std::string& object);
  // The groups a refresh reads again: only those already expanded (a huge schema must not stall).
  static std::vector<TTreeNodeKind> GroupsToRefresh(bool tablesExpanded, bool viewsExpanded);
};

}  // namespace corvina
