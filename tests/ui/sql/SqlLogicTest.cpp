/*
 * Unit-tests the rules behind the SQL window, with no database or widgets. The tests cover how a
 * text is classed as a query and whether its rows are counted, the texts a run writes, the text
 * copied for each grid selection, and when a result can be edited and the update it builds.
 * TFakeGrid supplies a fixed two-by-two grid for the copy cases, and Column builds catalogue
 * columns in schema "s".
 */
#include <gtest/gtest.h>

#include "db/DBHelper.h"
#include "ui/sql/logic/GridCopy.h"
#include "ui/sql/logic/GridEdit.h"
#include "ui/sql/logic/SqlRunRules.h"

namespace corvina {
namespace {

TEST(SqlRunRulesTest, QueryOrScript) {
  struct Case {
    const char* name;
    const char* text;
    bool query;
    bool counting;
  };
  const Case cases[] = {
      {"Select", "  SELECT * from t", true, true},         {"Pragma", "pragma x", true, false},
      {"Pivot", "select * from t PIVOT (x)", true, false}, {"Insert", "insert into t values (1)", false, true},
      {"CommentFirst", "-- x\nselect 1", false, true},     {"Empty", "   ", false, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TSqlRunRules::IsQuery(row.text), row.query);
    EXPECT_EQ(TSqlRunRules::KeepsCounting(row.text), row.counting);
  }
  // Surrounding spaces and CRLF are ignored, but extra words stop the match.
  EXPECT_TRUE(TSqlRunRules::IsRetryMessage(" Invalid expression\r\n"));
  EXPECT_FALSE(TSqlRunRules::IsRetryMessage("Invalid expression here"));
}

TEST(SqlRunRulesTest, TextsOfARun) {
  // Brackets are removed only around a name with a space in it; [c] and [a] stay.
  EXPECT_EQ(TSqlRunRules::StripSelectBrackets("select * from [a b] where [c]"), "select * from a b where [c]");
  EXPECT_EQ(TSqlRunRules::StripSelectBrackets("select [a] from t"), "select [a] from t");
  EXPECT_EQ(TSqlRunRules::ProgressLine(2000), "Executing... 2000 Affected");
  EXPECT_TRUE(TSqlRunRules::IsProgressPoint(999, 1000));
  EXPECT_TRUE(TSqlRunRules::IsProgressPoint(900, 2100));
  EXPECT_FALSE(TSqlRunRules::IsProgressPoint(1000, 1999));
  EXPECT_EQ(TSqlRunRules::QueryExecutedLine(3), "3 Affected");
  EXPECT_EQ(TSqlRunRules::QueryExecutedLine(0), "") << "nothing to add when no row was affected";
  EXPECT_EQ(TSqlRunRules::QueryStatus(true, 12, 0.5), "12 record(s)  0.500 second(s)");
  // Without rows the status gives only the time, to three decimals.
  EXPECT_EQ(TSqlRunRules::QueryStatus(false, 12, 1.25), "1.250 second(s)");
  // The summary ends with "seconds. " including a trailing space, which the SqlForm test checks
  // with endsWith.
  EXPECT_EQ(TSqlRunRules::ScriptSummary(2500, 2), "2500 Affected\n2.000 seconds. ");
  EXPECT_EQ(TSqlRunRules::IndicatorWidth(5, 9), 30);
  EXPECT_EQ(TSqlRunRules::IndicatorWidth(1000000, 9), 7 * 9 + 11);
}

class TFakeGrid final : public TGridText {
 public:
  // Column 0 holds the 1-based row number, and column 1 holds "a" on row 0 and an empty string on
  // row 1, so the copies show how an empty cell comes out.
  int ColumnCount() const override { return 2; }
  std::int64_t RowCount() const override { return 2; }
  std::string Title(int column) const override { return column == 0 ? "id" : "name"; }
  std::string Value(std::int64_t row, int column) const override {
    return column == 0 ? std::to_string(row + 1) : (row == 0 ? "a" : "");
  }
};

TEST(GridCopyTest, EachSelectionHasItsText) {
  struct Case {
    const char* name;
    TDBGridSelectOptions selection;
    const char* text;
  };
  // Each selection is mode, column, row: Column 1 gives its title and both values, each followed
  // by CRLF; Row 1 gives "2\t" with no line end; an out-of-range column gives empty text.
  const Case cases[] = {
      {"Column", {TGridSelectMode::Column, 1, 0}, "name\r\na\r\n\r\n"},
      {"Row", {TGridSelectMode::Row, 0, 1}, "2\t"},
      {"Cell", {TGridSelectMode::Cell, 1, 0}, "a"},
      {"All", {TGridSelectMode::All, -1, -1}, "id\tname\r\n1\ta\r\n2\t\r\n"},
      {"None", {TGridSelectMode::None, 0, 0}, ""},
      {"ColumnOutOfRange", {TGridSelectMode::Column, 5, 0}, ""},
  };
  const TFakeGrid grid;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GridCopyText(grid, row.selection), row.text);
  }
}

// Builds a column in schema "s" whose original and shown names are equal; binary marks a byte
// column.
TUniColumn Column(const char* table, const char* name, bool binary = false) {
  TUniColumn column;
  column.Schema = "s";
  column.OrgTable = table;
  column.OrgName = name;
  column.Name = name;
  column.Binary = binary;
  return column;
}

TEST(GridEditTest, OnlyAWholeKeyOfOneTableMakesAResultEditable) {
  struct Case {
    const char* name;
    std::vector<TUniColumn> columns;
    std::vector<std::string> key;
    bool editable;
  };
  // A result is editable only when every key column is selected and all columns come from one
  // table; an expression's empty origin table blocks editing.
  const Case cases[] = {
      {"KeyPresent", {Column("t", "id"), Column("t", "v")}, {"id"}, true},
      {"NoKey", {Column("t", "id"), Column("t", "v")}, {}, false},
      {"KeyNotSelected", {Column("t", "v")}, {"id"}, false},
      {"PartOfCompositeKey", {Column("t", "a"), Column("t", "v")}, {"a", "b"}, false},
      {"Join", {Column("t", "id"), Column("u", "v")}, {"id"}, false},
      {"Expression", {Column("t", "id"), Column("", "")}, {"id"}, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FindEditTarget(row.columns, row.key).Editable, row.editable);
  }
}

TEST(GridEditTest, AnEditIsOneUpdateByKeyOnExactNames) {
  // The table name " t`1" has a leading space and a backtick, and the key is given as "ID", so
  // matching it against the column "id" ignores case.
  const std::vector<TUniColumn> columns = {Column(" t`1", "v"), Column(" t`1", "id"), Column(" t`1", "b", true),
                                           Column(" t`1", "k2")};
  const TGridEditTarget target = FindEditTarget(columns, {"ID", "k2"});
  ASSERT_TRUE(target.Editable);
  TMysqlDBHelper helper;
  // Backticks quote each name and the inner one is doubled; the set uses column 0 and the where
  // uses the key in the given order, with ? placeholders and the columns' own spelling `id`.
  EXPECT_EQ(GridUpdateSql(helper, target, columns, 0), "update `s`.` t``1` set `v` = ? where `id` = ? and `k2` = ?");
  EXPECT_TRUE(IsEditableColumn(target, columns[0]));
  EXPECT_FALSE(IsEditableColumn(target, columns[2])) << "bytes are not typed into a grid";
}

}  // namespace
}  // namespace corvina
