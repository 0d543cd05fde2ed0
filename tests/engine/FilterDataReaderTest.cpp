/*
 * Tests the readers that wrap another TDataReader. TPartRowDataReader shows a window of the inner
 * rows renumbered from 1, and TPartColumnDataReader rearranges columns through a map of strings.
 * Its adapter swaps the reader it holds, and TFilterDataReader forwards calls but answers some
 * questions itself. TMemoryReader gives predictable values such as "6.b" and records every column
 * index it is asked for. RunRowLoop drives any reader in the order the row loop uses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "engine/FilterDataReader.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Rows "r1".."rN" with columns a, b, c; values "<row>.<column>".
class TMemoryReader final : public TDataReader {
 public:
  // A negative reportedTotal means TotalRows reports the real row count. Any other value is
  // reported as given, which lets a case fake an estimate that is off.
  explicit TMemoryReader(std::int32_t rows, std::int32_t reportedTotal = -1)
      : FRows(rows), FReportedTotal(reportedTotal < 0 ? rows : reportedTotal) {}

  void Open() override { SetCurrentRow(1); }
  void Close() override {}
  void GotoIndex(std::int32_t n) override { SetCurrentRow(n); }
  // Only positions 1 to FRows hold rows; 0 or negative positions answer false.
  bool HasNext() override { return CurrentRow() >= 1 && CurrentRow() <= FRows; }
  void Next() override { SetCurrentRow(CurrentRow() + 1); }
  std::string ColumnName(std::int32_t i) const override {
    // Requested is mutable so that const getters can record reads. ColumnValue also calls
    // ColumnName, so one value read records its index twice.
    Requested.push_back(i);
    return std::string(1, static_cast<char>('a' + i));
  }
  std::string ColumnValue(std::int32_t i) const override {
    Requested.push_back(i);
    // Row 6, column 1 gives "6.b".
    return std::to_string(CurrentRow()) + "." + ColumnName(i);
  }
  std::int32_t TotalRows() override { return FReportedTotal; }
  std::int32_t ColumnCount() const override { return 3; }
  bool TotalRowsIsEstimate() const override { return Estimate; }
  bool TotalRowsNotKnown() const override { return NotKnown; }
  std::string Description() const override { return "From File: memory"; }
  std::string BadFileName() const override { return "memory.bad"; }
  std::string ClassName() const override { return "TMemoryReader"; }

  bool Estimate = false;
  bool NotKnown = false;
  mutable std::vector<std::int32_t> Requested;

 private:
  std::int32_t FRows;
  std::int32_t FReportedTotal;
};

// The calling order of the row loop: position unless the total is 0, stop by RowLimit.
std::vector<std::string> RunRowLoop(TDataReader& reader) {
  std::vector<std::string> written;
  reader.Open();
  // Positioning is skipped only when the total is known to be 0. A negative RowLimit means no
  // limit.
  if (reader.TotalRowsNotKnown() || reader.TotalRows() != 0) reader.GotoIndex(1);
  const std::int32_t limit = reader.RowLimit();
  while (reader.HasNext() && !(limit >= 0 && reader.RowNo() > limit)) {
    // Each entry is "window row=inner value"; "1=3.a" means window row 1 read inner row 3.
    written.push_back(std::to_string(reader.RowNo()) + "=" + reader.FilteredValue(0));
    reader.Next();
  }
  reader.Close();
  return written;
}

struct WindowCase {
  const char* name;
  std::int32_t innerRows;
  std::int32_t reportedTotal;  // what the inner reader claims (an estimate may be off)
  bool estimate;
  std::int32_t firstRow;
  std::int32_t maxRows;
  std::int32_t expectedTotal;
  std::vector<std::string> expectedRows;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class TPartRowDataReaderWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(TPartRowDataReaderWindow, ReportsTotalAndDeliversExactlyTheWindow) {
  const WindowCase& c = GetParam();
  TMemoryReader inner(c.innerRows, c.reportedTotal);
  inner.Estimate = c.estimate;
  TPartRowDataReader window(inner, c.firstRow, c.maxRows);
  EXPECT_EQ(window.TotalRows(), c.expectedTotal);
  EXPECT_EQ(RunRowLoop(window), c.expectedRows);
}

// WindowPastTheEnd: first row 3 over 5 rows gives total 5-3+1=3. FirstRowBeyondTotal: 7 over 5
// gives 0. EstimateTooLow reports total 0 from the estimate of 2 yet delivers all 4 window rows.
// EstimateTooHigh reports min(50-2+1, 10)=10 but stops after the 3 real rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, TPartRowDataReaderWindow,
    ::testing::Values(WindowCase{"WindowPastTheEnd", 5, -1, false, 3, 10, 3, {"1=3.a", "2=4.a", "3=5.a"}},
                      WindowCase{"WindowInsideLargeSource",
                                 100,
                                 -1,
                                 false,
                                 3,
                                 10,
                                 10,
                                 {"1=3.a", "2=4.a", "3=5.a", "4=6.a", "5=7.a", "6=8.a", "7=9.a", "8=10.a", "9=11.a",
                                  "10=12.a"}},
                      WindowCase{"FirstRowBeyondTotal", 5, -1, false, 7, 10, 0, {}},
                      WindowCase{"FirstRowIsRowOne", 3, -1, false, 1, 2, 2, {"1=1.a", "2=2.a"}},
                      WindowCase{"NegativeMaxRows", 5, -1, false, 1, -4, 0, {}},
                      // A line-count estimate below the real row count must neither end the window early...
                      WindowCase{"EstimateTooLow", 8, 2, true, 3, 4, 0, {"1=3.a", "2=4.a", "3=5.a", "4=6.a"}},
                      // ...nor let it run past its end.
                      WindowCase{"EstimateTooHigh", 4, 50, true, 2, 10, 10, {"1=2.a", "2=3.a", "3=4.a"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TPartRowDataReader, MapsRowNumbersAndPositionsIntoTheInnerReader) {
  TMemoryReader inner(20);
  TPartRowDataReader window(inner, 5, 3);
  window.Open();
  // With the window starting at inner row 5, window row 2 is inner row 5+2-1=6, while the window
  // itself reports row 2.
  window.GotoIndex(2);
  EXPECT_EQ(inner.RowNo(), 6);
  EXPECT_EQ(window.RowNo(), 2);
  EXPECT_EQ(window.ColumnValue(1), "6.b");
}

TEST(TPartColumnDataReader, MapsColumnsAndLeavesUnmappedOnesEmpty) {
  TMemoryReader inner(2);
  // Map entries are text: "2" shows inner column c, "-1" shows nothing, and "0" shows column a.
  const std::vector<std::string> map{"2", "-1", "0"};
  TPartColumnDataReader columns(inner, map);
  columns.Open();
  EXPECT_EQ(columns.ColumnCount(), 3);
  EXPECT_THAT((std::vector<std::string>{columns.ColumnName(0), columns.ColumnName(1), columns.ColumnName(2)}),
              ElementsAre("c", "", "a"));
  inner.Requested.clear();
  // A -1 entry answers an empty name and value by itself.
  EXPECT_EQ(columns.FilteredValue(1), "");
  EXPECT_TRUE(inner.Requested.empty()) << "a -1 entry never reaches the inner reader";
  EXPECT_EQ(columns.ColumnValue(0), "1.c");
  EXPECT_EQ(columns.FilteredValue(2), "1.a");
}

TEST(TPartColumnDataReader, RejectsEntriesThatAreNoColumn) {
  TMemoryReader inner(1);
  const std::vector<std::string> map{"x1", "3", "-2"};
  TPartColumnDataReader columns(inner, map);
  columns.Open();
  // Text that is no integer, an index past the inner reader's 3 columns (0 to 2), and a negative
  // other than -1 all throw Error, and only when the entry is used.
  EXPECT_THAT([&] { columns.ColumnValue(0); }, ThrowsMessage<Error>(StrEq("'x1' is not a valid integer value")));
  EXPECT_THAT([&] { columns.ColumnValue(1); },
              ThrowsMessage<Error>(StrEq("Column map entry 1 (3) names no column of the source, which has 3 columns")));
  EXPECT_THROW(columns.ColumnName(2), Error);
}

TEST(TPartColumnDataReaderAdapter, ReplacesItsReader) {
  TMemoryReader inner(1);
  const std::vector<std::string> first{"0"};
  const std::vector<std::string> second{"1", "2"};
  TPartColumnDataReaderAdapter adapter;
  adapter.NewPartColumnDataReader(inner, first);
  // The second call replaces the first reader, and Reader() returns the newest one with its two
  // mapped columns.
  TPartColumnDataReader& reader = adapter.NewPartColumnDataReader(inner, second);
  EXPECT_EQ(adapter.Reader(), &reader);
  EXPECT_EQ(reader.ColumnCount(), 2);
}

TEST(TFilterDataReader, ForwardsButKeepsItsOwnOpenVariantsAndDebugText) {
  TMemoryReader inner(4);
  inner.NotKnown = true;
  TFilterDataReader filter(inner);
  // The filter starts at row 1 and keeps RowLimit at -1. It answers TotalRowsNotKnown as false
  // even though the inner reader sets NotKnown.
  filter.OpenForPreview(10);
  EXPECT_EQ(filter.RowNo(), 1);
  EXPECT_FALSE(filter.TotalRowsNotKnown());
  EXPECT_EQ(filter.RowLimit(), -1);
  EXPECT_EQ(filter.PositionText(), " Row 1");
  EXPECT_EQ(filter.Description(), "From File: memory");
  EXPECT_EQ(filter.BadFileName(), "memory.bad");
  // DebugText joins the filter's class, the inner reader's class and its description as CR
  // LF-separated lines.
  EXPECT_EQ(filter.DebugText(),
            "FilterDataReader class TFilterDataReader\r\n DataReader class TMemoryReader\r\n Desc: From File: memory");
}

}  // namespace
}  // namespace corvina
