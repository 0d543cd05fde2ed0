#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvina {

// One row of the column map: a source column and what it is loaded into.
struct TFieldMapRow {
  static constexpr const char* kNullText = "NULL";

  bool Include = true;
  std::string SourceColumn;
  std::string TableField;  // empty: unmapped
  std::string Format;
  std::string NullIf = kNullText;
  bool operator==(const TFieldMapRow&) const = default;
};

// A saved item of the destination: table field, format and NULL text.
struct TFieldMapItem {
  std::string TableField;
  std::string Format;
  std::string NullIf;
};

// One row per source column, in source order, included, unmapped, NULLIF "NULL".
std::vector<TFieldMapRow> FieldMapRowsOf(const std::vector<std::string>& sourceColumns);

// The format a field gets for the source column of a row; empty for none.
using TFormatProposal = std::function<std::string(const std::string& field, std::size_t row)>;

// Auto-match runs only when there are fields and rows and the source has at least as many
// columns as the grid has rows. Per row: by trimmed name ignoring case, then with ".", ":",
// "\" and "/" read as "_", then by position when the counts agree; a matched row asks for a
// format. Returns whether it ran.
bool AutoMatchRows(std::vector<TFieldMapRow>& rows, const std::vector<std::string>& fields,
                   std::size_t sourceColumnCount, const TFormatProposal& format);

// What is wrong with a map: the message, and the row to select (none: focus the grid).
struct TFieldMapProblem {
  std::string Message;
  std::optional<std::size_t> Row;
};

// The checks of "Next", first failure wins; updateKey empty when none is set.
std::optional<TFieldMapProblem> CheckFieldMap(const std::vector<TFieldMapRow>& rows, const std::string& updateKey);

// The rows of a loaded session. `selected` holds, per saved selected column, its index in the
// current source (-1: gone); items are the saved destination items. Raises when a checked row
// has no item at the position it takes.
std::vector<TFieldMapRow> LoadedFieldMapRows(const std::vector<std::string>& sourceColumns,
                                             const std::vector<int>& selected,
                                             const std::vector<TFieldMapItem>& items);

// ---- the table part ----

// Where "Next" stops on the table part: the message and the control to focus.
struct TDestTableProblem {
  std::string Message;
  std::string Control;
};

std::optional<TDestTableProblem> CheckDestTable(const std::string& table, const std::string& loadType,
                                                const std::string& updateKey, bool saveToSql,
                                                const std::string& sqlFile);
// "Update Key" is shown exactly for these load types.
bool LoadTypeNeedsKey(const std::string& loadType);
// The entry with that text; a non-blank name that none has falls back to the first entry.
int SchemaIndexOf(const std::vector<std::string>& schemas, const std::string& name);
// The entry with that name ignoring case, -1 for none.
int TableIndexOf(const std::vector<std::string>& tables, const std::string& name);
// The key fields first, then each other field not yet listed.
std::vector<std::string> UpdateKeyItems(const std::vector<std::string>& keys, const std::vector<std::string>& fields);

}  // namespace corvina
