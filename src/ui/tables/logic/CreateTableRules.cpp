/*
 * Implements the create-table rules as functions on plain TTableDesign, TColumnRow and TIndexRow
 * values. The TTableCreator supplies the dialect checks, name cleaning and default type. Validate
 * checks the table name, then columns, then indexes, and stops at the first failure, which it
 * returns as a TDesignProblem naming the message, grid, row and cell. BuildTableInfo turns a
 * design into TTableInfo maps keyed by trimmed names. ProposedRows and StructureRows go the other
 * way, separating names and recording each row's type in the detected map that ApplyFieldTypeMode
 * reads back.
 */
#include "ui/tables/logic/CreateTableRules.h"

#include <algorithm>

#include "base/TextUtil.h"
#include "load/SqlCreator.h"
#include "tables/TableCreator.h"

namespace corvina {

namespace {

// The unique-name rule's counter width: a head, "_" and three digits.
constexpr std::int32_t kUniqueSuffixWidth = 4;

// Flags travel as the TTableInfo::kTrue and kFalse strings. IsTrue accepts only an exact kTrue, so
// an empty or unknown flag reads as false.
const char* Flag(bool on) { return on ? TTableInfo::kTrue : TTableInfo::kFalse; }
bool IsTrue(const std::string& flag) { return flag == TTableInfo::kTrue; }

TDesignProblem Problem(std::string message, TDesignPlace place, int row = -1, int cell = 0) {
  return {std::move(message), place, row, cell};
}

int Cell(TColumnCell cell) { return static_cast<int>(cell); }
int Cell(TIndexCell cell) { return static_cast<int>(cell); }

std::string RowText(int row) { return std::to_string(row + 1); }

// Rows are shown 1-based: DuplicateText("column", "id", 0, 2) gives Duplicate column name "id" at
// row 1 and row 3.
std::string DuplicateText(const char* what, const std::string& name, int earlier, int row) {
  return std::string("Duplicate ") + what + " name \"" + name + "\" at row " + RowText(earlier) + " and row " +
         RowText(row);
}

// The server compares column and index names without regard to case, and so does the design.
int EarlierRow(const std::vector<std::string>& names, int row) {
  // Only rows before row are scanned and the first match wins. With the same name at rows 0, 2 and
  // 4, the call for row 4 returns 0, not 2.
  for (int i = 0; i < row; ++i) {
    if (SameTextAscii(names[static_cast<std::size_t>(i)], names[static_cast<std::size_t>(row)])) return i;
  }
  return -1;
}

// Names are trimmed once up front, so " id" and "id" count as duplicates. Each row runs all its
// checks in a fixed order before the next row starts: empty name, creator name check, empty type,
// primary key on a LOB type, duplicate, default. So a bad default on row 0 is reported before a
// missing name on row 1.
TDesignProblem ValidateColumns(const TTableDesign& design, const TTableCreator& creator) {
  std::vector<std::string> names;
  for (const TColumnRow& column : design.Columns) names.push_back(TrimCopy(column.Name));
  for (int r = 0; r < static_cast<int>(design.Columns.size()); ++r) {
    const TColumnRow& column = design.Columns[static_cast<std::size_t>(r)];
    const std::string& name = names[static_cast<std::size_t>(r)];
    const std::string type = TrimCopy(column.Type);
    if (name.empty()) {
      return Problem("Please input Field Name, Row: " + RowText(r), TDesignPlace::Columns, r, Cell(TColumnCell::Name));
    }
    if (const std::string check = creator.CheckFieldName(name); !check.empty()) {
      return Problem(check + " Row: " + RowText(r), TDesignPlace::Columns, r, Cell(TColumnCell::Name));
    }
    if (type.empty()) {
      return Problem("Please select Data Type, Row: " + RowText(r), TDesignPlace::Columns, r, Cell(TColumnCell::Type));
    }
    if (column.PrimaryKey && creator.IsLobType(type)) {
      return Problem("can not set primary key to data type " + type, TDesignPlace::Columns, r,
                     Cell(TColumnCell::PrimaryKey));
    }
    // The duplicate is reported on the later row, so focus lands on the second occurrence.
    if (const int earlier = EarlierRow(names, r); earlier >= 0) {
      return Problem(DuplicateText("column", name, earlier, r), TDesignPlace::Columns, r, Cell(TColumnCell::Name));
    }
    const std::string value = TrimCopy(column.Default);
    // A default is checked only when it is non-empty and the creator supports defaults. Otherwise
    // its text passes unchecked.
    if (!value.empty() && creator.SupportsDefault()) {
      if (const std::string check = creator.CheckDefaultValue(type, value); !check.empty()) {
        return Problem(check + " Row: " + RowText(r), TDesignPlace::Columns, r, Cell(TColumnCell::Default));
      }
    }
  }
  return {};
}

// Checks each row in this order: empty name, creator check, blank column list, duplicate. Kind is
// not checked.
TDesignProblem ValidateIndexes(const TTableDesign& design, const TTableCreator& creator) {
  std::vector<std::string> names;
  for (const TIndexRow& index : design.Indexes) names.push_back(TrimCopy(index.Name));
  for (int r = 0; r < static_cast<int>(design.Indexes.size()); ++r) {
    const std::string& name = names[static_cast<std::size_t>(r)];
    if (name.empty()) {
      return Problem("Please input Index Name, Row: " + RowText(r), TDesignPlace::Indexes, r, Cell(TIndexCell::Name));
    }
    if (const std::string check = creator.CheckIndexName(name); !check.empty()) {
      return Problem(check + " Row: " + RowText(r), TDesignPlace::Indexes, r, Cell(TIndexCell::Name));
    }
    if (TrimCopy(design.Indexes[static_cast<std::size_t>(r)].Columns).empty()) {
      return Problem("Please input Columns, Row: " + RowText(r), TDesignPlace::Indexes, r, Cell(TIndexCell::Columns));
    }
    if (const int earlier = EarlierRow(names, r); earlier >= 0) {
      return Problem(DuplicateText("index", name, earlier, r), TDesignPlace::Indexes, r, Cell(TIndexCell::Name));
    }
  }
  return {};
}

// "name=type": the type never holds "=", a name might.
void SplitNameType(const std::string& entry, std::string& name, std::string& type) {
  // Splits at the last '=': "a=b=INT" gives name "a=b" and type "INT". An entry without '=' is all
  // name, with an empty type.
  const std::size_t at = entry.rfind('=');
  name = at == std::string::npos ? entry : entry.substr(0, at);
  type = at == std::string::npos ? std::string() : entry.substr(at + 1);
}

// The cleaned name, changed by the unique-name rule while an earlier row holds it.
std::string PlacedName(const TTableCreator& creator, const std::string& raw, const std::vector<TColumnRow>& rows) {
  // The name is compared only with rows already placed. Each MakeUniqueName result is tested
  // again, so a generated name that also clashes is changed once more.
  std::string name = creator.CleanFieldName(raw);
  const auto taken = [&rows](const std::string& candidate) {
    return std::any_of(rows.begin(), rows.end(),
                       [&candidate](const TColumnRow& row) { return SameTextAscii(row.Name, candidate); });
  };
  while (taken(name)) name = TSqlCreator::MakeUniqueName(name, creator.MaxFieldNameLength(), kUniqueSuffixWidth);
  return name;
}

}  // namespace

const char* TCreateTableRules::ColumnHeader(TColumnCell cell) {
  static const char* const kHeaders[kColumnCellCount] = {"Field Name", "Data Type",   "Default ",
                                                         "Not Null",   "Primary Key", "Auto Increament"};
  return kHeaders[static_cast<int>(cell)];
}

const char* TCreateTableRules::IndexHeader(TIndexCell cell) {
  static const char* const kHeaders[kIndexCellCount] = {"Index Name", "Columns", "Index Type"};
  return kHeaders[static_cast<int>(cell)];
}

std::vector<std::string> TCreateTableRules::IndexKinds() { return {TTableInfo::kUnique, TTableInfo::kNonUnique}; }

std::vector<std::string> TCreateTableRules::FieldTypeChoices(const TTableCreator& creator) {
  // "Auto Detect" always comes first, ahead of the creator's modes in their order.
  std::vector<std::string> choices{kAutoDetect};
  for (const std::string& mode : creator.FieldTypeModes()) choices.push_back(mode);
  return choices;
}

// Index rows are judged only when the creator supports indexes. Otherwise they never cause a
// failure, even when blank.
TDesignProblem TCreateTableRules::Validate(const TTableDesign& design, const TTableCreator& creator) {
  const std::string table = TrimCopy(design.TableName);
  if (table.empty()) return Problem(kInputTableName, TDesignPlace::TableName);
  if (const std::string check = creator.CheckTableName(table); !check.empty()) {
    return Problem(check, TDesignPlace::TableName);
  }
  if (design.Columns.empty()) return Problem(kNoField, TDesignPlace::Columns);
  if (TDesignProblem problem = ValidateColumns(design, creator); !problem.Valid()) return problem;
  if (!creator.SupportsIndexes()) return {};
  return ValidateIndexes(design, creator);
}

// Does no checking of its own. Column and index names are trimmed and used as keys for every
// per-name map, while the schema is copied untrimmed.
TTableInfo TCreateTableRules::BuildTableInfo(const TTableDesign& design) {
  TTableInfo info;
  info.SchemaName = design.Schema;
  info.TableName = TrimCopy(design.TableName);
  for (const TColumnRow& column : design.Columns) {
    const std::string name = TrimCopy(column.Name);
    info.Fields.push_back(name);
    info.ColumnTypes.Set(name, TrimCopy(column.Type));
    info.NotNullFlags.Set(name, Flag(column.NotNull));
    info.PrimaryKeyFlags.Set(name, Flag(column.PrimaryKey));
    info.AutoIncrementFlags.Set(name, Flag(column.AutoIncrement));
    info.DefaultValues.Set(name, TrimCopy(column.Default));
  }
  for (const TIndexRow& index : design.Indexes) {
    const std::string name = TrimCopy(index.Name);
    info.IndexColumnLists.Set(name, TrimCopy(index.Columns));
    // Any kind other than exactly kUnique after trimming, including an empty one, is stored as
    // kNonUnique.
    info.IndexKinds.Set(name,
                        TrimCopy(index.Kind) == TTableInfo::kUnique ? TTableInfo::kUnique : TTableInfo::kNonUnique);
  }
  return info;
}

std::vector<TColumnRow> TCreateTableRules::ProposedRows(const TTableCreator& creator,
                                                        const std::vector<std::string>& nameTypes,
                                                        TNameValueList& detected) {
  std::vector<TColumnRow> rows;
  detected.Clear();
  for (const std::string& entry : nameTypes) {
    std::string raw;
    std::string type;
    SplitNameType(entry, raw, type);
    TColumnRow row;
    // rows grows as the loop runs, so each name is compared only with those placed before it.
    row.Name = PlacedName(creator, raw, rows);
    row.Type = type.empty() ? creator.DefaultType() : type;
    // Keyed by the placed name, the one the row shows, not the raw entry.
    detected.Set(row.Name, row.Type);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TColumnRow> TCreateTableRules::StructureRows(const TTableCreator& creator, const TTableInfo& structure,
                                                         TNameValueList& detected) {
  std::vector<TColumnRow> rows;
  detected.Clear();
  for (const std::string& field : structure.Fields) {
    TColumnRow row;
    // The name is cleaned and separated as in ProposedRows, but the type, default and flags are
    // still looked up under the original field name.
    row.Name = PlacedName(creator, field, rows);
    const std::string type = structure.ColumnTypes.Value(field);
    row.Type = type.empty() ? creator.DefaultType() : type;
    row.Default = structure.DefaultValues.Value(field);
    // MariaDB reads a column without a default as the bare word NULL (a text default is quoted).
    if (row.Default == "NULL") row.Default.clear();
    row.NotNull = IsTrue(structure.NotNullFlags.Value(field));
    row.PrimaryKey = IsTrue(structure.PrimaryKeyFlags.Value(field));
    row.AutoIncrement = IsTrue(structure.AutoIncrementFlags.Value(field));
    detected.Set(row.Name, row.Type);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TIndexRow> TCreateTableRules::StructureIndexes(const TTableCreator& creator, const TTableInfo& structure) {
  std::vector<TIndexRow> rows;
  // Rows follow the order Items returns. The column list goes through the creator's NormalizeName,
  // and the kind is copied as stored.
  for (const auto& [name, columns] : structure.IndexColumnLists.Items()) {
    rows.push_back({name, creator.NormalizeName(columns), structure.IndexKinds.Value(name)});
  }
  return rows;
}

void TCreateTableRules::ApplyFieldTypeMode(std::vector<TColumnRow>& rows, const std::string& mode,
                                           const TNameValueList& detected) {
  // Any other mode text, including an empty one, is written into every row's type.
  const bool autoDetect = mode == kAutoDetect;
  for (TColumnRow& row : rows) {
    if (!autoDetect) {
      row.Type = mode;
    } else if (const std::string* type = detected.Find(TrimCopy(row.Name))) {
      row.Type = *type;
    }
  }
}

// This is one-way: checking Not Null leaves Primary Key and AutoIncrement as they are, and only
// unchecking clears them.
void TCreateTableRules::SetNotNull(TColumnRow& row, bool notNull) {
  row.NotNull = notNull;
  if (notNull) return;
  row.PrimaryKey = false;
  row.AutoIncrement = false;
}

// Examples: 0 rows gives 0; 5 rows with row 2 selected gives 3; 5 rows with -1 or 7 selected gives
// 5.
int TCreateTableRules::InsertRowAt(int rowCount, int selectedRow) {
  if (rowCount <= 0) return 0;
  if (selectedRow < 0 || selectedRow >= rowCount) return rowCount;
  return selectedRow + 1;
}

// An empty grid gives Nothing even with a selection. With 3 rows, a selection of -1 gives
// AskForSelection and a selection of row 1 gives DeleteRow.
TDeleteAction TCreateTableRules::DeleteAction(int rowCount, int selectedRow) {
  if (rowCount <= 0) return TDeleteAction::Nothing;
  if (selectedRow < 0) return TDeleteAction::AskForSelection;
  return TDeleteAction::DeleteRow;
}

}  // namespace corvina
