/*
 * Builds, fills, restores and checks the rows of a column-to-field map, then checks the
 * destination table choices on the table part. FieldMapRowsOf makes blank rows, and AutoMatchRows
 * or LoadedFieldMapRows fills their TableField, Format and NullIf. CheckFieldMap runs its checks
 * in a fixed order and returns only the first problem: something included, every included row
 * mapped, no field used twice, update key among the mapped fields, then text a session can store.
 * The table helpers validate blank selections in order and find combo entries by name, with a
 * fallback for schemas.
 */
#include "ui/wizard/logic/FieldMapRules.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "base/Errors.h"
#include "base/TextUtil.h"
#include "load/SqlText.h"
#include "model/TableDestOptions.h"

namespace corvina {

namespace {

// Lower-cased field name -> first position; a grid of a thousand rows against a thousand
// fields must not compare every pair.
class TFieldIndex {
 public:
  // emplace never overwrites, so when two fields lower-case alike the first one wins: "Id" at 0
  // and "ID" at 3 both give "id" -> 0.
  explicit TFieldIndex(const std::vector<std::string>& fields) {
    FIndex.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) FIndex.emplace(LowerAscii(fields[i]), i);
  }
  // The query is lower-cased the same way as the keys, so "NAME" finds a field stored as "name".
  std::optional<std::size_t> Find(const std::string& name) const {
    const auto it = FIndex.find(LowerAscii(name));
    if (it == FIndex.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::unordered_map<std::string, std::size_t> FIndex;
};

// Turns each '.', ':', '\' and '/' into '_': "a.b/c" becomes "a_b_c", which auto-match tries when
// the plain name finds nothing.
std::string PathCharsAsUnderscore(std::string name) {
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '.' || c == ':' || c == '\\' || c == '/'; }, '_');
  return name;
}

// Messages count rows from 1, so row 0 is shown as "1".
std::string RowNo(std::size_t row) { return std::to_string(row + 1); }

// A session file keeps the map in "DestFields": what would split its entries is refused here,
// where the user can still change it, instead of when the session is saved.
std::optional<TFieldMapProblem> CheckSavable(const TFieldMapRow& row, std::size_t i) {
  // A table field may hold none of "|", "#" and ","; format and NULLIF text below are only refused
  // for "|" and "#".
  if (row.TableField.find_first_of("|#,") != std::string::npos) {
    return TFieldMapProblem{"Table field \"" + row.TableField + "\" (field #" + RowNo(i) +
                                ") holds \"|\", \"#\" or \",\": a session can not keep it, please choose another field.",
                            i};
  }
  // Each pair points at the row's own string and carries the label the message uses, so the text
  // tells which of the two failed.
  for (const auto& [text, what] : {std::pair{&row.Format, "format"}, std::pair{&row.NullIf, "NULLIF"}}) {
    if (text->find_first_of("|#") != std::string::npos) {
      return TFieldMapProblem{"The " + std::string(what) + " of field #" + RowNo(i) + " (table field \"" +
                                  row.TableField + "\") holds \"|\" or \"#\": a session can not keep it.",
                              i};
    }
  }
  // A typed template becomes part of the statement: only the loader's own form passes.
  if (row.Format.find(kParamNameToken) != std::string::npos) {
    // CheckExpressionTemplate reports a bad template by throwing; its message becomes a problem
    // for row i instead of leaving this function. Only formats holding kParamNameToken are checked
    // at all.
    try {
      CheckExpressionTemplate(row.TableField, row.Format);
    } catch (const std::exception& e) {
      return TFieldMapProblem{"field #" + RowNo(i) + ": " + e.what(), i};
    }
  }
  // Nothing in this row would break a saved session.
  return std::nullopt;
}

}  // namespace

// Every other member keeps the default of TFieldMapRow; an empty source gives an empty vector.
std::vector<TFieldMapRow> FieldMapRowsOf(const std::vector<std::string>& sourceColumns) {
  std::vector<TFieldMapRow> rows(sourceColumns.size());
  for (std::size_t i = 0; i < sourceColumns.size(); ++i) rows[i].SourceColumn = sourceColumns[i];
  return rows;
}

bool AutoMatchRows(std::vector<TFieldMapRow>& rows, const std::vector<std::string>& fields,
                   std::size_t sourceColumnCount, const TFormatProposal& format) {
  // Returns false with the rows untouched, e.g. when the grid has 5 rows but the source only 4
  // columns.
  if (fields.empty() || rows.empty() || sourceColumnCount < rows.size()) return false;
  const TFieldIndex index(fields);
  // The positional fallback needs exactly equal counts: with 3 fields and 3 rows an unmatched row
  // 1 gets fields[1]; with 4 fields it stays unmapped.
  const bool samePositions = fields.size() == rows.size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TFieldMapRow& row = rows[i];
    // All three are cleared first, so a row that matches nothing ends up unmapped with an empty
    // NullIf rather than the default "NULL".
    row.TableField.clear();
    row.Format.clear();
    row.NullIf.clear();
    const std::string name = TrimCopy(row.SourceColumn);
    std::optional<std::size_t> found = index.Find(name);
    if (!found) found = index.Find(PathCharsAsUnderscore(name));
    if (found) {
      row.TableField = fields[*found];
      // Only a match by name sets NullIf to "NULL"; a row mapped by position keeps it empty.
      row.NullIf = TFieldMapRow::kNullText;
    } else if (samePositions) {
      row.TableField = fields[i];
    }
    // The format is asked for any mapped row, by name or by position, and only when a callback was
    // given; it gets the row index.
    if (!row.TableField.empty() && format) row.Format = format(row.TableField, i);
  }
  return true;
}

std::optional<TFieldMapProblem> CheckFieldMap(const std::vector<TFieldMapRow>& rows, const std::string& updateKey) {
  // An empty grid fails here too; no row is given, so the grid itself takes focus.
  if (std::none_of(rows.begin(), rows.end(), [](const TFieldMapRow& r) { return r.Include; })) {
    return TFieldMapProblem{"please select table fields.", std::nullopt};
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The first included row without a field is reported, before any duplicate check.
    if (rows[i].Include && rows[i].TableField.empty()) return TFieldMapProblem{"please config field #" + RowNo(i), i};
  }
  // Table field -> first included row using it. Names are compared exactly here, unlike
  // auto-match, and the map is reused for the update key check.
  std::unordered_map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].Include) continue;
    const auto [it, added] = first.emplace(rows[i].TableField, i);
    // With rows 0 and 2 both on "ID", the message reads "field #3 should not same as field #1".
    if (!added) {
      return TFieldMapProblem{
          "field #" + RowNo(i) + " should not same as field #" + RowNo(it->second) + " please change it.", i};
    }
  }
  // The key must equal, case included, the field of some included row; excluded rows do not count.
  if (!updateKey.empty() && first.count(updateKey) == 0) {
    return TFieldMapProblem{"Please check Update Key: " + updateKey, std::nullopt};
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].Include) continue;
    // Savability is checked last, so structural problems above are reported first.
    if (auto problem = CheckSavable(rows[i], i)) return problem;
  }
  return std::nullopt;
}

// Rebuilds the grid for the current source columns and pours the saved items into the included
// rows.
std::vector<TFieldMapRow> LoadedFieldMapRows(const std::vector<std::string>& sourceColumns,
                                             const std::vector<int>& selected,
                                             const std::vector<TFieldMapItem>& items) {
  std::vector<TFieldMapRow> rows = FieldMapRowsOf(sourceColumns);
  // With fewer saved items than rows, items are used in the order the included rows appear;
  // otherwise a row takes the item at its position in `selected`, or at its own index when
  // `selected` is empty.
  const bool byOrder = items.size() < rows.size();
  std::size_t checked = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    TFieldMapRow& row = rows[r];
    row.TableField.clear();
    row.Format.clear();
    row.NullIf.clear();
    // Entries of -1 never equal a row index, so a gone column matches no row.
    const auto at = std::find(selected.begin(), selected.end(), static_cast<int>(r));
    // An empty `selected` includes every row.
    if (!selected.empty() && at == selected.end()) {
      row.Include = false;
      continue;
    }
    row.Include = true;
    // With selected {2, 0} and 3 rows: row 0 gets position 1, row 1 is excluded, row 2 gets
    // position 0.
    const std::size_t position = selected.empty() ? r : static_cast<std::size_t>(at - selected.begin());
    // Tracing byOrder with the rows above and one item: row 0 takes item 0, row 2 takes item 1,
    // which is out of range and throws.
    const std::size_t item = byOrder ? checked : position;
    ++checked;
    // Without saved items the included rows stay unmapped, with Format and NullIf cleared.
    if (items.empty()) continue;
    // Throws Error naming the source column and its 1-based row.
    if (item >= items.size()) {
      throw Error("No saved field for source column \"" + row.SourceColumn + "\" (row " + RowNo(r) + ")");
    }
    row.TableField = items[item].TableField;
    row.Format = items[item].Format;
    row.NullIf = items[item].NullIf;
  }
  return rows;
}

// ---- the table part ----

bool LoadTypeNeedsKey(const std::string& loadType) {
  // Plain comparison: CheckDestTable passes the trimmed text, so surrounding blanks do not hide
  // update or upsert.
  return loadType == TDestTableOptions::kUpdate || loadType == TDestTableOptions::kUpsert;
}

// Checks table, load type, update key and SQL file in that order; the first blank one returns its
// message and the name of the control to focus.
std::optional<TDestTableProblem> CheckDestTable(const std::string& table, const std::string& loadType,
                                                const std::string& updateKey, bool saveToSql,
                                                const std::string& sqlFile) {
  if (Trimmed(table).empty()) return TDestTableProblem{"select table name", "cbbDestTable"};
  if (Trimmed(loadType).empty()) return TDestTableProblem{"select load type", "cbbLoadType"};
  // The key is only required when the load type is update or upsert.
  if (LoadTypeNeedsKey(Trimmed(loadType)) && Trimmed(updateKey).empty()) {
    return TDestTableProblem{"select update key", "cbbUpdateKey"};
  }
  // The file name is only required when saving to SQL is on.
  if (saveToSql && Trimmed(sqlFile).empty()) return TDestTableProblem{"enter SQL file name", "edtSqlFile"};
  return std::nullopt;
}

// Exact text match first; otherwise a non-blank name with a non-empty list gives 0, e.g. "sales"
// in {"dbo", "hr"} gives 0, and a blank name or an empty list gives -1.
int SchemaIndexOf(const std::vector<std::string>& schemas, const std::string& name) {
  const auto it = std::find(schemas.begin(), schemas.end(), name);
  if (it != schemas.end()) return static_cast<int>(it - schemas.begin());
  return !Trimmed(name).empty() && !schemas.empty() ? 0 : -1;
}

int TableIndexOf(const std::vector<std::string>& tables, const std::string& name) {
  // SameTextAscii makes the match ignore case; the first equal entry wins.
  const auto it =
      std::find_if(tables.begin(), tables.end(), [&name](const std::string& t) { return SameTextAscii(t, name); });
  return it != tables.end() ? static_cast<int>(it - tables.begin()) : -1;
}

// Keys are copied as they stand, duplicates included; a field already present, compared exactly,
// is not added again.
std::vector<std::string> UpdateKeyItems(const std::vector<std::string>& keys, const std::vector<std::string>& fields) {
  std::vector<std::string> items = keys;
  for (const std::string& field : fields) {
    if (std::find(items.begin(), items.end(), field) == items.end()) items.push_back(field);
  }
  return items;
}

}  // namespace corvina
