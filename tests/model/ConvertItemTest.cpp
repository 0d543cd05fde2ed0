/*
 * Tests how a conversion item is wired up and prepared. The fixture builds a TxtToTable type, a
 * three-column in-memory source and a recording destination. Assign hands all of them to the item,
 * and Prepare must run before the reader, writer, row window or bad-record creator can be read
 * back. The tests check the order of the logged preparation steps, the skip/load window over five
 * rows, the column-count check after the reader opens, what the writer is given, and writer reuse
 * across N-to-1 items.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ModelFakes.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "engine/BadRecordFile.h"
#include "model/ConvertItem.h"
#include "model/ConvertOptions.h"
#include "model/ConvertTypeOptions.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Ids count from 1, so five rows give ids "1" to "5" and a window's result can be compared as a
// list of ids; the third column is the same in every row.
std::vector<std::vector<std::string>> Rows(int count) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 1; r <= count; ++r) rows.push_back({std::to_string(r), "n" + std::to_string(r), "x"});
  return rows;
}

// An item over an in-memory source of three columns and a recording destination.
struct ItemFixture {
  // The defaults pair three source columns with three destination fields, so DoAfterDataReaderOpen
  // passes; passing fewer fields sets up the column-count failure.
  explicit ItemFixture(int rows = 5, std::vector<std::string> fields = {"a", "b", "c"})
      : Type(TConvertTypeOptions::CreateFromConvertType("TxtToTable")),
        Source({"id", "name", "extra"}, Rows(rows)),
        Dest(std::move(fields)) {}

  // Assign passes pointers to the fixture's own members, so the fixture must live as long as the
  // item uses them; calling it again replaces what the item was given before the next Prepare.
  void Assign(bool multi = false) { Item.Assign(Type.get(), &Source, &Dest, &RowsSelect, &Misc, multi); }

  // The rows the item's reader hands out, as the row loop reads them.
  std::vector<std::string> ReadIds() {
    // The reader is whichever one Prepare chose, so ReadIds is only meaningful after Prepare.
    TDataReader& reader = *Item.DataReader();
    reader.Open();
    std::vector<std::string> ids;
    // The reader is positioned on the first row only when it reports a known, non-zero total;
    // otherwise HasNext alone decides what is read.
    if (!reader.TotalRowsNotKnown() && reader.TotalRows() > 0) reader.GotoIndex(1);
    while (reader.HasNext()) {
      ids.push_back(reader.ColumnValue(0));
      reader.Next();
    }
    return ids;
  }

  std::unique_ptr<TConvertTypeOptions> Type;
  test::TMemorySourceOptions Source;
  test::TMemoryDestOptions Dest;
  TConvertRowsSelectOptions RowsSelect;
  TConvertMiscOptions Misc;
  TConvertItem Item;
};

// Each step is searched for from where the previous one was found, so the steps must appear in
// this order in the log, not merely somewhere in it.
TEST(TConvertItem, PrepareLogsEachStepBeforeItRuns) {
  TMemoryLogAppender log;
  // The appender is a local, so it is taken off the global log before the text is read and before
  // the test ends.
  TLog::GetGlobal().AddAppender(&log);
  ItemFixture f;
  f.Assign();
  f.Item.Prepare();
  TLog::GetGlobal().RemoveAppender(&log);
  const std::string text = log.GetText();
  std::size_t at = 0;
  for (const char* step : {"SourceOptions.PrepareConvert", "SourceOptions.DataReader", "DestOptions.PrepareConvert",
                           "DestOptions.DataWriter", "ConfigDataReaderWithConvertRowsSelectOptions",
                           "DataReader class TMemoryReader", "DataWriter class TRecordingWriter"}) {
    SCOPED_TRACE(step);
    const std::size_t found = text.find(step, at);
    ASSERT_NE(found, std::string::npos);
    at = found;
  }
  // With no column selection the item reads straight from the source's reader, so DataReader and
  // SourceReader are the same object; compare BadRecordsComeFromTheFullSourceReader, where they
  // differ.
  EXPECT_EQ(f.Item.DataWriter(), f.Dest.Writer.get());
  EXPECT_EQ(f.Item.DataReader(), &f.Source.Reader());
  EXPECT_EQ(f.Item.SourceReader(), &f.Source.Reader());
}

TEST(TConvertItem, RowWindowSkipsAndLimitsRows) {
  // Worked on five rows: Part with skip 4 and load 1 leaves row 5, and skip 3 with load 10 stops
  // at the end with rows 4 and 5. Part matches in any letter case, and with All or an empty type
  // every row is read whatever the numbers.
  const struct {
    const char* name;
    const char* type;
    std::int32_t skip;
    std::int32_t load;
    std::vector<std::string> ids;
  } cases[] = {
      {"SkipFourOfFive", "Part", 4, 1, {"5"}},
      {"AnyCase", "PART", 1, 2, {"2", "3"}},
      {"LoadZero", "part", 0, 0, {}},
      {"LoadMoreThanThere", "Part", 3, 10, {"4", "5"}},
      {"AllIgnoresTheNumbers", "All", 4, 1, {"1", "2", "3", "4", "5"}},
      {"EmptyIgnoresTheNumbers", "", 4, 1, {"1", "2", "3", "4", "5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ItemFixture f;
    f.RowsSelect.LoadRowsType = c.type;
    f.RowsSelect.SkipRows = c.skip;
    f.RowsSelect.LoadRows = c.load;
    // The window is applied in Prepare, so RowsSelect must be filled in before Assign and Prepare.
    f.Assign();
    f.Item.Prepare();
    EXPECT_EQ(f.ReadIds(), c.ids);
  }
}

// On five rows both skip 10 and skip exactly 5 fail, because the check is skip >= total: at least
// one row must be left to load.
TEST(TConvertItem, SkippingAllRowsOrMoreFailsNamingBothNumbers) {
  ItemFixture f;
  f.RowsSelect.LoadRowsType = "Part";
  f.RowsSelect.SkipRows = 10;
  f.RowsSelect.LoadRows = 1;
  f.Assign();
  EXPECT_THAT([&] { f.Item.Prepare(); }, ThrowsMessage<Error>(StrEq("Error: Skip rows (10) >= Total rows (5)")));
  // Prepare runs again on the same item after SkipRows changes, so the check reads the options at
  // each Prepare.
  f.RowsSelect.SkipRows = 5;
  EXPECT_THAT([&] { f.Item.Prepare(); }, ThrowsMessage<Error>(StrEq("Error: Skip rows (5) >= Total rows (5)")));
}

// With one field against three source columns, Prepare still succeeds; the failure comes from
// DoAfterDataReaderOpen, and its message gives the read and write counts and the selected and
// origin column counts.
TEST(TConvertItem, MoreSourceColumnsThanFieldsStopTheItem) {
  ItemFixture f(5, {"a"});
  f.Assign();
  f.Item.Prepare();
  // DoAfterDataReaderOpen expects an open reader, so the test opens it first.
  f.Item.DataReader()->Open();
  EXPECT_THAT([&] { f.Item.DoAfterDataReaderOpen(); },
              ThrowsMessage<Error>(StrEq("ReadColumnCount: 3 > WriteColumnCount: 1, SourceOptions.SelectedColumnCount: "
                                         "3, SourceOptions.OriginColumnCount: 3. ")));
}

// Selecting only column "1" (name) makes the item read through a one-column reader. The bad-record
// creator still takes all three columns from the source reader, so rejected rows keep their full
// shape.
TEST(TConvertItem, BadRecordsComeFromTheFullSourceReader) {
  ItemFixture f(5, {"a"});
  f.Source.SelectedColumns = {"1"};
  f.Source.SelectedColumnNames = {"name"};
  f.Assign();
  f.Item.Prepare();
  EXPECT_NE(f.Item.DataReader(), f.Item.SourceReader());
  f.Item.DataReader()->Open();
  f.Item.DoAfterDataReaderOpen();
  EXPECT_EQ(f.Item.DataReader()->ColumnCount(), 1);
  EXPECT_EQ(f.Item.BadFileCreator().ColumnCount(), 3);
}

TEST(TConvertItem, WriterGetsTheSourceStructureAndTheSampleWhenItAsks) {
  ItemFixture f;
  f.Dest.Writer->WantsSourceStruct = true;
  f.Dest.Writer->WantsSample = true;
  f.Assign();
  f.Item.Prepare();
  // The writer gets all the source field names, and the sample holds all five source rows.
  EXPECT_THAT(f.Dest.Writer->SourceFieldNames, ElementsAre("id", "name", "extra"));
  EXPECT_EQ(f.Dest.Writer->Sample.size(), 5u);

  // Neither a table nor several items: no sample.
  ItemFixture g;
  // Type is replaced after construction, and Assign passes Type.get(), so the item picks up the
  // new TxtToTxt type.
  g.Type = TConvertTypeOptions::CreateFromConvertType("TxtToTxt");
  g.Dest.Writer->WantsSample = true;
  g.Assign();
  g.Item.Prepare();
  EXPECT_TRUE(g.Dest.Writer->Sample.empty());
  // The same single-destination type does get a sample once the item is marked as one of several
  // items.
  g.Assign(/*multi=*/true);
  g.Item.Prepare();
  EXPECT_EQ(g.Dest.Writer->Sample.size(), 5u);
}

// MarkNTo1Item sets the first and last flags. Only the first item prepares the destination, so
// PrepareCount stays 1 over three Prepare calls and every item writes through the first item's
// writer.
TEST(TConvertItem, LaterItemsOfAnNTo1RunKeepTheFirstItemsWriter) {
  ItemFixture f;
  f.Assign(/*multi=*/true);
  f.Dest.MarkNTo1Item(true, false);
  f.Item.Prepare();
  EXPECT_EQ(f.Dest.PrepareCount, 1);
  EXPECT_TRUE(f.Item.IsNTo1Part());
  EXPECT_TRUE(f.Item.IsFirstItem());
  f.Dest.MarkNTo1Item(false, false);
  f.Item.Prepare();
  f.Dest.MarkNTo1Item(false, true);
  f.Item.Prepare();
  EXPECT_EQ(f.Dest.PrepareCount, 1);
  EXPECT_TRUE(f.Item.IsLastItem());
  EXPECT_EQ(f.Item.DataWriter(), f.Dest.Writer.get());
}

// These values are read straight after Assign, with no Prepare.
TEST(TConvertItem, ErrorLimitAndImportComeFromTheOptions) {
  ItemFixture f;
  f.Misc.ErrorsToAllow = 3;
  f.Dest.Transfers = false;
  f.Assign();
  EXPECT_EQ(f.Item.MaxErrors(), 3);
  EXPECT_FALSE(f.Item.ImportsRows());
  EXPECT_FALSE(f.Item.IsMultiItem());
}

// A default-constructed item that never had Assign called refuses to prepare.
TEST(TConvertItem, PreparingWithoutOptionsFails) {
  TConvertItem item;
  EXPECT_THAT([&] { item.Prepare(); }, ThrowsMessage<Error>(HasSubstr("has not been given its options")));
}

}  // namespace
}  // namespace corvina
