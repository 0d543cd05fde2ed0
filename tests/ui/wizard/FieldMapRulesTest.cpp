/*
 * Table-driven checks of the field-map rules behind the wizard's mapping grid. AutoMatchRows runs
 * on rows from FieldMapRowsOf, and its result is read back as one table field per row through
 * FieldsOf. CheckFieldMap and CheckDestTable return an optional problem; its message and its row
 * or control name are compared, with "" and -1 standing for none. LoadedFieldMapRows rebuilds rows
 * from a saved session's selected positions and items. The last test covers the lookups that pick
 * schema, table and update-key entries.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/wizard/logic/FieldMapRules.h"

namespace corvina {
namespace {

using ::testing::ThrowsMessage;
using ::testing::HasSubstr;

// Field per row after auto-match; "" for unmapped.
std::vector<std::string> FieldsOf(const std::vector<TFieldMapRow>& rows) {
  std::vector<std::string> fields;
  for (const TFieldMapRow& row : rows) fields.push_back(row.TableField);
  return fields;
}

TEST(FieldMapRules, AutoMatch) {
  const struct {
    const char* Name;
    std::vector<std::string> Columns;
    std::vector<std::string> Fields;
    std::size_t SourceColumnCount;  // 0: as many as columns
    bool Ran;
    std::vector<std::string> Expected;
  } cases[] = {
      {"ByNameIgnoringCase", {"id", "Name"}, {"ID", "name", "x"}, 0, true, {"ID", "name"}},
      {"TrimmedName", {" id ", "name\t"}, {"id", "name", "x"}, 0, true, {"id", "name"}},
      {"DottedPath", {"a.b", "c:d", "e\\f", "g/h"}, {"a_b", "c_d", "e_f", "g_h", "x"}, 0, true,
       {"a_b", "c_d", "e_f", "g_h"}},
      {"ByPositionWhenCountsAgree", {"p", "q", "r"}, {"x", "y", "z"}, 0, true, {"x", "y", "z"}},
      {"NoPositionWhenCountsDiffer", {"p", "id"}, {"x", "y", "id"}, 0, true, {"", "id"}},
      {"NameBeforePosition", {"y", "x"}, {"x", "y"}, 0, true, {"y", "x"}},
      {"NoFields", {"id"}, {}, 0, false, {""}},
      {"FewerSourceColumnsThanRows", {"id", "name"}, {"id", "name"}, 1, false, {"", ""}},
  };
  // The rows show the order of matching. A trimmed, case-insensitive name match comes first,
  // treating '.', ':', '\\' and '/' like '_'. Only when column and field counts are equal do
  // unmatched rows take the field at their own position, so "NameBeforePosition" maps y to y and x
  // to x. No fields, or fewer source columns than rows, returns false and maps nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TFieldMapRow> rows = FieldMapRowsOf(c.Columns);
    // Clears whatever NULL text FieldMapRowsOf set, so every row starts with none.
    for (TFieldMapRow& row : rows) row.NullIf.clear();
    // 0 means one source column per row; "FewerSourceColumnsThanRows" passes 1 for two rows.
    const std::size_t count = c.SourceColumnCount == 0 ? c.Columns.size() : c.SourceColumnCount;
    EXPECT_EQ(AutoMatchRows(rows, c.Fields, count, nullptr), c.Ran);
    EXPECT_EQ(FieldsOf(rows), c.Expected);
  }
}

TEST(FieldMapRules, AutoMatchSetsNullTextAndAsksForFormats) {
  std::vector<TFieldMapRow> rows = FieldMapRowsOf({"id", "created", "p"});
  // A stale format on the row later matched by position ends up cleared, as rows[2] shows.
  rows[2].Format = "stale";
  std::vector<std::string> asked;
  // Called once per mapped row with the field and the row index; its answer becomes that row's
  // Format, so only "created" gets one.
  const auto format = [&asked](const std::string& field, std::size_t row) {
    asked.push_back(field + "@" + std::to_string(row));
    return field == "created" ? std::string("%Y-%m-%d") : std::string();
  };
  ASSERT_TRUE(AutoMatchRows(rows, {"ID", "created", "z"}, 3, format));
  // A name match sets the field and the NULL text "NULL".
  EXPECT_EQ(rows[0], (TFieldMapRow{true, "id", "ID", "", "NULL"}));
  EXPECT_EQ(rows[1], (TFieldMapRow{true, "created", "created", "%Y-%m-%d", "NULL"}));
  // Taken by position: the name said nothing, so no NULL text either.
  EXPECT_EQ(rows[2], (TFieldMapRow{true, "p", "z", "", ""}));
  // Asked in row order, including the row matched by position.
  EXPECT_EQ(asked, (std::vector<std::string>{"ID@0", "created@1", "z@2"}));
}

// Shorthand for a row, included by default, with NULL text "NULL" and an optional format.
TFieldMapRow Row(const char* column, const char* field, bool include = true, const char* format = "") {
  return {include, column, field, format, "NULL"};
}

TEST(FieldMapRules, MapChecks) {
  const struct {
    const char* Name;
    std::vector<TFieldMapRow> Rows;
    const char* Key;
    const char* Message;  // "": none
    int Row;              // -1: the grid, no row
  } cases[] = {
      {"Fine", {Row("a", "id"), Row("b", "name")}, "id", "", -1},
      {"NothingIncluded", {Row("a", "id", false), Row("b", "name", false)}, "", "please select table fields.", -1},
      {"UnmappedRow", {Row("a", "id"), Row("b", "")}, "", "please config field #2", 1},
      {"UnmappedButExcluded", {Row("a", "id"), Row("b", "", false)}, "", "", -1},
      {"SameFieldTwice", {Row("a", "id"), Row("b", "name"), Row("c", "id")}, "",
       "field #3 should not same as field #1 please change it.", 2},
      {"SameFieldComparedAsText", {Row("a", "id"), Row("b", "ID")}, "", "", -1},
      {"KeyRowUnchecked", {Row("a", "id", false), Row("b", "name")}, "id", "Please check Update Key: id", -1},
      {"KeyComparedExactly", {Row("a", "ID"), Row("b", "name")}, "id", "Please check Update Key: id", -1},
      {"FieldWithSeparator", {Row("a", "x|y")}, "",
       "Table field \"x|y\" (field #1) holds \"|\", \"#\" or \",\": a session can not keep it, please choose another "
       "field.",
       0},
      {"NullTextWithHash", {{true, "a", "id", "", "n#a"}}, "",
       "The NULLIF of field #1 (table field \"id\") holds \"|\" or \"#\": a session can not keep it.", 0},
      {"TemplateAccepted", {Row("a", "d", true, "str_to_date(ParamName, '%d.%m.%Y')")}, "", "", -1},
      {"TemplateWithStatement", {Row("a", "id"), Row("b", "d", true, "ParamName); drop table t; (")}, "",
       "field #2: Invalid expression template for field d: ParamName); drop table t; (", 1},
      {"TemplateTwice", {Row("a", "d", true, "concat(ParamName, ParamName)")}, "",
       "field #1: Invalid expression template for field d: concat(ParamName, ParamName)", 0},
      {"TemplateOpenQuote", {Row("a", "d", true, "concat(ParamName, 'x)")}, "",
       "field #1: Invalid expression template for field d: concat(ParamName, 'x)", 0},
  };
  // Nothing included fails for the whole grid, and an unmapped row passes when excluded. A
  // repeated field points at its later row (field #3 is row 2). Fields compare case-sensitively,
  // and so does the update key. '|', '#' or ',' in a field, and '|' or '#' in the NULL text, are
  // refused. Templates are refused when they add a statement, use ParamName twice or leave a quote
  // open.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto problem = CheckFieldMap(c.Rows, c.Key);
    EXPECT_EQ(problem ? problem->Message : "", c.Message);
    // Row is optional and counts from 0, while messages number fields from 1.
    const int row = problem && problem->Row ? static_cast<int>(*problem->Row) : -1;
    EXPECT_EQ(row, c.Row);
  }
}

TEST(FieldMapRules, LoadedSession) {
  // Each item holds table field, format and NULL text, in that order, as the expected rows show.
  const std::vector<TFieldMapItem> abc{{"fa", "", "NULL"}, {"fb", "%Y", ""}, {"fc", "", "NA"}};
  const struct {
    const char* Name;
    std::vector<std::string> Columns;
    std::vector<int> Selected;
    std::vector<TFieldMapItem> Items;
    std::vector<TFieldMapRow> Expected;
  } cases[] = {
      // Saved for a, b, c; the file now has c, a, b: each row keeps the field of its column.
      {"Reordered",
       {"c", "a", "b"},
       {1, 2, 0},
       abc,
       {{true, "c", "fc", "", "NA"}, {true, "a", "fa", "", "NULL"}, {true, "b", "fb", "%Y", ""}}},
      {"SameOrder",
       {"a", "b", "c"},
       {0, 1, 2},
       abc,
       {{true, "a", "fa", "", "NULL"}, {true, "b", "fb", "%Y", ""}, {true, "c", "fc", "", "NA"}}},
      // Fewer items than rows: the k-th checked row takes the k-th item.
      {"ColumnRemovedFromSelection",
       {"a", "b", "c"},
       {0, 2},
       {{"fa", "", ""}, {"fc", "", ""}},
       {{true, "a", "fa", "", ""}, {false, "b", "", "", ""}, {true, "c", "fc", "", ""}}},
      {"NothingSelectedTakesAllInOrder",
       {"a", "b"},
       {},
       {{"fa", "", ""}, {"fb", "", ""}},
       {{true, "a", "fa", "", ""}, {true, "b", "fb", "", ""}}},
      {"NoItemsLeavesRowsUnmapped", {"a", "b"}, {1}, {}, {{false, "a", "", "", ""}, {true, "b", "", "", ""}}},
  };
  // Item k goes to the column at Selected[k]: in "Reordered", fa goes to position 1 (a), fb to 2
  // (b) and fc to 0 (c). Unselected columns come back unchecked, and with nothing selected every
  // row is checked and takes the items in order.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LoadedFieldMapRows(c.Columns, c.Selected, c.Items), c.Expected);
  }
}

TEST(FieldMapRules, LoadedSessionWithoutAnItemForACheckedRowFails) {
  // Three rows, three items, but the renamed column "d" sits at a position no item has.
  const std::vector<TFieldMapItem> items{{"fa", "", ""}, {"fb", "", ""}, {"fc", "", ""}};
  // Four selected positions against three items leave the checked column d without one, and the
  // error quotes its name; with no items at all, as in "NoItemsLeavesRowsUnmapped", nothing is
  // thrown.
  EXPECT_THAT([&] { LoadedFieldMapRows({"a", "b", "c", "d"}, {0, 1, 2, 3}, items); },
              ThrowsMessage<std::exception>(HasSubstr("\"d\"")));
}

TEST(FieldMapRules, TablePartChecks) {
  const struct {
    const char* Name;
    const char* Table;
    const char* LoadType;
    const char* Key;
    bool SaveToSql;
    const char* File;
    const char* Message;
    const char* Control;
  } cases[] = {
      {"NoTable", " ", "Append", "", false, "", "select table name", "cbbDestTable"},
      {"NoLoadType", "t", " ", "", false, "", "select load type", "cbbLoadType"},
      {"UpdateWithoutKey", "t", "Update", " ", false, "", "select update key", "cbbUpdateKey"},
      {"UpsertWithoutKey", "t", "Upsert", "", false, "", "select update key", "cbbUpdateKey"},
      {"ReplaceNeedsNoKey", "t", "Replace", "", false, "", "", ""},
      {"SqlFileMissing", "t", "Append", "", true, " ", "enter SQL file name", "edtSqlFile"},
      {"Fine", "t", "Upsert", "id", true, "out.sql", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A blank " " counts as missing for table, load type, key and SQL file. Only Update and Upsert
    // need a key, and the file matters only with SaveToSql set; each problem names the control to
    // focus.
    const auto problem = CheckDestTable(c.Table, c.LoadType, c.Key, c.SaveToSql, c.File);
    EXPECT_EQ(problem ? problem->Message : "", c.Message);
    EXPECT_EQ(problem ? problem->Control : "", c.Control);
  }
  EXPECT_FALSE(LoadTypeNeedsKey("Append"));
  EXPECT_FALSE(LoadTypeNeedsKey("Replace"));
  EXPECT_TRUE(LoadTypeNeedsKey("Update"));
  EXPECT_TRUE(LoadTypeNeedsKey("Upsert"));
}

TEST(FieldMapRules, ListSelections) {
  const std::vector<std::string> schemas{"a", "b"};
  // A name not in a non-empty schema list falls back to index 0, while a blank name or an empty
  // list gives -1.
  EXPECT_EQ(SchemaIndexOf(schemas, "b"), 1);
  EXPECT_EQ(SchemaIndexOf(schemas, "gone"), 0);
  EXPECT_EQ(SchemaIndexOf(schemas, " "), -1);
  EXPECT_EQ(SchemaIndexOf({}, "gone"), -1);
  // Whole table names match ignoring case; a prefix like "order" does not.
  EXPECT_EQ(TableIndexOf({"Orders", "items"}, "ORDERS"), 0);
  EXPECT_EQ(TableIndexOf({"Orders", "items"}, "order"), -1);
  // Key candidates come first in their own order, then the remaining fields without repeats.
  EXPECT_EQ(UpdateKeyItems({"id", "code"}, {"name", "id", "code", "x"}),
            (std::vector<std::string>{"id", "code", "name", "x"}));
}

}  // namespace
}  // namespace corvina
