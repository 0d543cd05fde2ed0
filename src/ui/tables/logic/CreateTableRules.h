#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/TableInfo.h"

namespace corvina {

class TTableCreator;

// One row of the "Columns" grid as the user left it (texts untrimmed).
struct TColumnRow {
  std::string Name;
  std::string Type;
  std::string Default;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  bool operator==(const TColumnRow& other) const = default;
};

// One row of the "Indexes" grid.
struct TIndexRow {
  std::string Name;
  std::string Columns;
  std::string Kind;  // "UNIQUE" / "NON_UNIQUE"
  bool operator==(const TIndexRow& other) const = default;
};

// The create-table dialog's edits and grids read into plain values: the rules below decide on
// these, never on the widgets, and rows keep their order, blanks and repeats for the messages.
struct TTableDesign {
  std::string Schema;
  std::string TableName;
  std::vector<TColumnRow> Columns;
  std::vector<TIndexRow> Indexes;
};

// The columns of the "Columns" grid, in order.
enum class TColumnCell : std::uint8_t { Name, Type, Default, NotNull, PrimaryKey, AutoIncrement };
inline constexpr int kColumnCellCount = 6;
// The columns of the "Indexes" grid, in order.
enum class TIndexCell : std::uint8_t { Name, Columns, Kind };
inline constexpr int kIndexCellCount = 3;

enum class TDesignPlace : std::uint8_t { None, TableName, Columns, Indexes };

// The first failure of a design: the message and where the focus goes.
struct TDesignProblem {
  std::string Message;  // empty: the design is valid
  TDesignPlace Place = TDesignPlace::None;
  int Row = -1;  // 0-based row of the grid
  int Cell = 0;  // TColumnCell or TIndexCell
  bool Valid() const { return Message.empty(); }
};

// What a delete button does with the selection.
enum class TDeleteAction : std::uint8_t { Nothing, AskForSelection, DeleteRow };

// The rules and texts of the create-table dialog.
class TCreateTableRules {
 public:
  static constexpr const char* kCaption = "Create Table";
  static constexpr const char* kAutoDetect = "Auto Detect";
  static constexpr const char* kInsertColumn = "Insert Column";
  static constexpr const char* kDeleteColumn = "Delete Column";
  static constexpr const char* kViewSql = "View SQL";
  static constexpr const char* kViewForm = "View Form";
  static constexpr const char* kInputTableName = "Please input Table Name";
  static constexpr const char* kNoField = "No Field, Please add";
  static constexpr const char* kSelectColumnToDelete = "Please select the COLUMN you want to delete.";
  static constexpr const char* kSelectIndexToDelete = "Please select the INDEX you want to delete.";
  static constexpr const char* kTableCreated = "Table created.";
  static constexpr const char* kTableCreateFailed = "Table create failed.";

  static const char* ColumnHeader(TColumnCell cell);
  static const char* IndexHeader(TIndexCell cell);
  // "UNIQUE", "NON_UNIQUE".
  static std::vector<std::string> IndexKinds();
  // "Auto Detect" followed by the creator's field type modes.
  static std::vector<std::string> FieldTypeChoices(const TTableCreator& creator);

  // The checks of "OK" in their order; the first failure wins.
  static TDesignProblem Validate(const TTableDesign& design, const TTableCreator& creator);
  // The design as the creator reads it: trimmed texts, flags "-1"/"0".
  static TTableInfo BuildTableInfo(const TTableDesign& design);

  // Rows of a proposal (name=type entries): names cleaned and kept apart by the unique-name rule,
  // an empty type becomes the default type. detected receives name -> type.
  static std::vector<TColumnRow> ProposedRows(const TTableCreator& creator, const std::vector<std::string>& nameTypes,
                                              TNameValueList& detected);
  // Rows and indexes of an existing table, for viewing.
  static std::vector<TColumnRow> StructureRows(const TTableCreator& creator, const TTableInfo& structure,
                                               TNameValueList& detected);
  static std::vector<TIndexRow> StructureIndexes(const TTableCreator& creator, const TTableInfo& structure);

  // A specific mode sets every row's type; "Auto Detect" gives each row back the type detected
  // for its name (a row added by hand keeps its own).
  static void ApplyFieldTypeMode(std::vector<TColumnRow>& rows, const std::string& mode,
                                 const TNameValueList& detected);
  // Unchecking "Not Null" also clears "Primary Key" and "Auto Increament".
  static void SetNotNull(TColumnRow& row, bool notNull);

  // Where insert puts the new row: after the selected one (-1: none selected, then after the
  // last), at the top of an empty grid; a selection beyond the end counts as the last row.
  static int InsertRowAt(int rowCount, int selectedRow);
  static TDeleteAction DeleteAction(int rowCount, int selectedRow);
};

}  // namespace corvina
