/*
 * Tests source options through TMemorySourceOptions, a test double that reads from memory. They
 * check how the column selection is written to a session section and read back, how PrepareConvert
 * and DataReader turn the stored selection into a reader of the chosen columns, sampling and type
 * inference, sameness, naming and the download rule. Rows builds test data whose every value tells
 * where it came from. Rows are counted from 1 and columns from 0, so a reader's output shows which
 * source column it took.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ModelFakes.h"
#include "base/Errors.h"
#include "engine/FilterDataReader.h"
#include "model/SourceOptions.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Rows(2, 2) gives {{"1.0", "1.1"}, {"2.0", "2.1"}}; a count of 0 gives no rows.
std::vector<std::vector<std::string>> Rows(int count, int columns) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 1; r <= count; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) row.push_back(std::to_string(r) + "." + std::to_string(c));
    rows.push_back(row);
  }
  return rows;
}

TEST(TSourceOptions, ColumnsAreSavedOneBasedAndLoadedZeroBased) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  test::TMemorySourceOptions saved;
  // Indexes are held zero-based as strings; the file stores them one higher, so "0","2","3" is
  // written as "1|3|4".
  saved.SelectedColumns = {"0", "2", "3"};
  saved.SelectedColumnNames = {"id", "name", "amount"};
  saved.MapColumns = true;
  saved.SourceFile = "/in/a.csv";
  saved.SaveToFile(file, "Load");
  // Keys come out in this fixed order, booleans as 0 or 1, and SourceUrl is written even when
  // empty.
  EXPECT_EQ(test::TempDir::Read(file),
            "[Load]\r\nColumns=1|3|4\r\nSelectedColumnNames=id|name|amount\r\nMapColumns=1\r\n"
            "SourceFile=/in/a.csv\r\nSourceUrl=\r\nFileNameAsColumn=0\r\nWithoutFileExt=0\r\n");
  test::TMemorySourceOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_THAT(loaded.SelectedColumns, ElementsAre("0", "2", "3"));
  EXPECT_THAT(loaded.SelectedColumnNames, ElementsAre("id", "name", "amount"));
  EXPECT_TRUE(loaded.MapColumns);
  // The round trip gives options that IsSame counts as equal to the saved ones.
  EXPECT_TRUE(loaded.IsSame(saved));
}

TEST(TSourceOptions, EmptyOrMissingListsLeaveTheSelection) {
  test::TempDir dir;
  const struct {
    const char* name;
    const char* keys;
  } cases[] = {{"Missing", ""}, {"Empty", "Columns=\r\nSelectedColumnNames=\r\n"}, {"Blank", "Columns=  \r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TMemorySourceOptions options;
    options.SelectedColumns = {"1"};
    options.SelectedColumnNames = {"b"};
    options.LoadFromFile(dir.Write(std::string(c.name) + ".ldr", std::string("[Load]\r\n") + c.keys), "Load");
    EXPECT_THAT(options.SelectedColumns, ElementsAre("1"));
    EXPECT_THAT(options.SelectedColumnNames, ElementsAre("b"));
  }
}

TEST(TSourceOptions, AColumnListThatIsNotNumbersFailsToLoad) {
  test::TempDir dir;
  test::TMemorySourceOptions options;
  // The message names both the key and the first entry that is not a number.
  EXPECT_THAT(
      [&] { options.LoadFromFile(dir.Write("s.ldr", "[Load]\r\nColumns=1|x|3\r\n"), "Load"); },
      ThrowsMessage<Error>(StrEq("The column list of key \"Columns\" holds \"x\", which is not a column number")));
}

TEST(TSourceOptions, AColumnNameWithAVerticalBarCannotBeSaved) {
  test::TMemorySourceOptions options;
  options.SelectedColumnNames = {"a", "b|c"};
  // A "|" inside a name would split it into two names when read back, so CheckSavable refuses it.
  EXPECT_THAT([&] { options.CheckSavable(); },
              ThrowsMessage<Error>(StrEq("Cannot save the source column \"b|c\": its name holds \"|\", which "
                                         "separates the column names in the session file")));
}

TEST(TFileSourceOptions, TheFileNameColumnIsKeptForAOneFileSource) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  test::TMemorySourceOptions saved;
  saved.FileNameAsColumn = true;
  saved.WithoutFileExt = true;
  saved.SaveToFile(file, "Load");
  test::TMemorySourceOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_TRUE(loaded.FileNameAsColumn);
  EXPECT_TRUE(loaded.WithoutFileExt);
  EXPECT_TRUE(loaded.IsSame(saved));
  loaded.WithoutFileExt = false;
  EXPECT_FALSE(loaded.IsSame(saved));

  // The source of a folder takes them from the folder's choice object instead.
  test::TMemorySourceOptions folderSource;
  // For a folder source (kSetTypeNTo1), FileNameAsColumn is not written at all.
  folderSource.SetType = kSetTypeNTo1;
  folderSource.FileNameAsColumn = true;
  folderSource.SaveToFile(dir.File("t.ldm"), "Load");
  EXPECT_THAT(test::TempDir::Read(dir.File("t.ldm")), ::testing::Not(::testing::HasSubstr("FileNameAsColumn")));
}

TEST(TFileSourceOptions, OlderSessionsNameTheFileDataFile) {
  test::TempDir dir;
  test::TMemorySourceOptions options;
  // The older key DataFile fills SourceFile; when both keys are present, SourceFile wins.
  options.LoadFromFile(dir.Write("s.ldr", "[Load]\r\nDataFile=/in/old.csv\r\n"), "Load");
  EXPECT_EQ(options.SourceFile, "/in/old.csv");
  options.LoadFromFile(dir.Write("t.ldr", "[Load]\r\nDataFile=/in/old.csv\r\nSourceFile=/in/new.csv\r\n"), "Load");
  EXPECT_EQ(options.SourceFile, "/in/new.csv");
}

TEST(TSourceOptions, ReadSampleReadsAtMostTenRowsAndClosesTheReader) {
  const struct {
    int rows;
    std::size_t sampled;
  } cases[] = {{0, 0}, {3, 3}, {10, 10}, {25, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    test::TMemorySourceOptions options({"a", "b"}, Rows(c.rows, 2));
    options.ReadSample();
    EXPECT_THAT(options.SourceColumns, ElementsAre("a", "b"));
    ASSERT_EQ(options.SampleRows().size(), c.sampled);
    if (c.sampled > 0) {
      const std::string last = std::to_string(c.sampled);
      EXPECT_THAT(options.SampleRows().back(), ElementsAre(last + ".0", last + ".1"));
    }
    // ReadSample opens and closes the reader exactly once, also when there are no rows.
    EXPECT_EQ(options.MemoryReader->OpenCount, 1);
    EXPECT_EQ(options.MemoryReader->CloseCount, 1);
  }
}

TEST(TSourceOptions, PrepareConvertSelectsAllColumnsOnlyWhenNoneAreSelected) {
  test::TMemorySourceOptions fresh({"a", "b", "c"}, Rows(2, 3));
  fresh.PrepareConvert();
  // With nothing selected, every column is chosen by index and by name.
  EXPECT_THAT(fresh.SelectedColumns, ElementsAre("0", "1", "2"));
  EXPECT_THAT(fresh.SelectedColumnNames, ElementsAre("a", "b", "c"));
  EXPECT_THAT(fresh.TableStruct().FieldNames(), ElementsAre("a", "b", "c"));
  // Nothing needs reordering, so DataReader returns the plain reader itself.
  EXPECT_EQ(&fresh.DataReader(), &fresh.Reader());

  // A stored selection stays, also when the file has fewer columns now.
  test::TMemorySourceOptions stored({"a", "b"}, Rows(2, 2));
  // Index 3 does not exist in a two-column file, yet a stored selection is never replaced.
  stored.SelectedColumns = {"0", "3"};
  stored.PrepareConvert();
  EXPECT_THAT(stored.SelectedColumns, ElementsAre("0", "3"));
}

TEST(TSourceOptions, DataReaderShowsTheSelectedColumnsInTheirOrder) {
  test::TMemorySourceOptions options({"a", "b", "c"}, Rows(1, 3));
  options.SelectedColumns = {"0", "1"};  // stale numbers: the names decide
  options.SelectedColumnNames = {"c", "a"};
  options.PrepareConvert();
  TDataReader& reader = options.DataReader();
  EXPECT_NE(&reader, &options.Reader());
  // The names decide: "c" is column 2 and "a" is column 0, and the indexes are rewritten to match,
  // so column 0 of the reader reads "1.2".
  EXPECT_THAT(options.SelectedColumns, ElementsAre("2", "0"));
  reader.Open();
  EXPECT_EQ(reader.ColumnCount(), 2);
  EXPECT_EQ(reader.ColumnValue(0), "1.2");
  EXPECT_EQ(reader.ColumnValue(1), "1.0");
}

TEST(TSourceOptions, AllColumnsInAnotherOrderAreStillReordered) {
  test::TMemorySourceOptions named({"a", "b"}, Rows(1, 2));
  named.SelectedColumns = {"1", "0"};
  named.SelectedColumnNames = {"b", "a"};
  named.PrepareConvert();
  // All columns are selected, but in another order, so a reordering reader is still used.
  EXPECT_NE(&named.DataReader(), &named.Reader());

  // Without a header there are no names to match, so the indexes decide: "1","0" is not all
  // columns in order, and column 0 reads "1.1".
  test::TMemorySourceOptions unnamed({"x", "y"}, Rows(1, 2), /*header=*/false);
  unnamed.SelectedColumns = {"1", "0"};
  unnamed.PrepareConvert();
  EXPECT_FALSE(unnamed.AllColumnsSelected());
  TDataReader& reader = unnamed.DataReader();
  reader.Open();
  EXPECT_EQ(reader.ColumnValue(0), "1.1");
}

TEST(TSourceOptions, WithoutAHeaderTheSavedColumnNumbersHold) {
  // Without a header the names are the first record's values, which differ from file to file.
  test::TMemorySourceOptions options({"7", "8"}, Rows(1, 2), /*header=*/false);
  // The stored name "2" is ignored, and column 1 stays selected.
  options.SelectedColumns = {"1"};
  options.SelectedColumnNames = {"2"};
  options.PrepareConvert();
  TDataReader& reader = options.DataReader();
  EXPECT_THAT(options.SelectedColumns, ElementsAre("1"));
  reader.Open();
  EXPECT_EQ(reader.ColumnValue(0), "1.1");
}

TEST(TSourceOptions, ANameTheSourceLacksGivesAnEmptyColumn) {
  test::TMemorySourceOptions options({"a", "b"}, Rows(1, 2));
  options.SelectedColumns = {"1", "2"};
  options.SelectedColumnNames = {"b", "gone"};
  options.PrepareConvert();
  TDataReader& reader = options.DataReader();
  // "b" is found at 1; "gone" is not found, so its index becomes -1 and the reader gives an empty
  // value for it.
  EXPECT_THAT(options.SelectedColumns, ElementsAre("1", "-1"));
  reader.Open();
  EXPECT_EQ(reader.ColumnValue(0), "1.1");
  EXPECT_EQ(reader.ColumnValue(1), "");
}

TEST(TSourceOptions, ANameWithALineBreakMatchesItsSavedForm) {
  test::TMemorySourceOptions options({"first\r\nline", "b"}, Rows(1, 2));
  options.SelectedColumns = {"0"};
  // The saved form has a blank in place of each of the two line-break characters, and still
  // matches column 0.
  options.SelectedColumnNames = {"first  line"};
  options.PrepareConvert();
  options.DataReader();
  EXPECT_THAT(options.SelectedColumns, ElementsAre("0"));
}

TEST(TSourceOptions, ClearSelectionUnlessMapped) {
  test::TMemorySourceOptions options;
  options.SelectedColumns = {"0"};
  options.SelectedColumnNames = {"a"};
  options.MapColumns = true;
  // With MapColumns set the selection stays; once cleared, both lists are emptied.
  options.ClearSelectionUnlessMapped();
  EXPECT_EQ(options.SelectedColumns.size(), 1u);
  options.MapColumns = false;
  options.ClearSelectionUnlessMapped();
  EXPECT_TRUE(options.SelectedColumns.empty());
  EXPECT_TRUE(options.SelectedColumnNames.empty());
}

TEST(TFileSourceOptions, DescribeStructureInfersFieldTypesFromTheSample) {
  // The "N/A" in the second row does not stop n from being an integer column; "2021-03-04" is read
  // as a date.
  test::TMemorySourceOptions options({"n", "when", "text"}, {{"12", "2021-03-04", "x"}, {"N/A", "2021-03-05", "y"}});
  options.ReadSample();
  options.DescribeStructure();
  EXPECT_THAT(options.TableStruct().FieldTypeNames(), ElementsAre("n=ftInteger", "when=ftDate", "text=ftString"));
}

TEST(TFileSourceOptions, OneToOneSamenessLooksAtTheUrlWhenThereIsOne) {
  test::TMemorySourceOptions a;
  test::TMemorySourceOptions b;
  a.SourceFile = "/in/a.csv";
  b.SourceFile = "/in/b.csv";
  EXPECT_FALSE(a.IsSame(b));
  // The files differ, but once both have the same URL only the URL is compared.
  a.SourceUrl = b.SourceUrl = "http://example.invalid/a.csv";
  EXPECT_TRUE(a.IsSame(b));
  b.SourceUrl = "http://example.invalid/b.csv";
  EXPECT_FALSE(a.IsSame(b));
  // For a folder source the file changes with each item, so sameness ignores both file and URL.
  a.SetType = b.SetType = kSetTypeNTo1;  // a folder's source: the file changes with every item
  EXPECT_TRUE(a.IsSame(b));
}

TEST(TFileSourceOptions, DescriptionIsTheUrlOrElseTheFile) {
  test::TMemorySourceOptions options;
  options.SetFile("/in/orders.2021.csv");
  // SourceName drops the folder and only the last extension.
  EXPECT_EQ(options.SourceName, "orders.2021");
  EXPECT_EQ(options.Description(), "/in/orders.2021.csv");
  options.SourceUrl = "https://example.invalid/orders.csv";
  EXPECT_EQ(options.Description(), "https://example.invalid/orders.csv");
  EXPECT_EQ(options.SourceLocation(), "https://example.invalid/orders.csv");
}

TEST(TFileSourceOptions, DownloadsOnLoadWithoutAWindowOrWhenTheFileIsMissing) {
  test::TempDir dir;
  const std::string present = dir.Write("present.csv", "x\n");
  const std::string missing = dir.File("missing.csv");
  // Without a URL nothing is downloaded. From the command line a URL is always downloaded, and
  // with a window only when the file is missing.
  const struct {
    const char* name;
    const char* url;
    std::string file;
    bool windowed;
    bool download;
  } cases[] = {
      {"NoUrl", "", missing, false, false},
      {"CommandLinePresent", "http://h/a", present, false, true},
      {"CommandLineMissing", "http://h/a", missing, false, true},
      {"WindowPresent", "http://h/a", present, true, false},
      {"WindowMissing", "http://h/a", missing, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TFileSourceOptions::NeedsDownload(c.url, c.file, c.windowed), c.download);
  }
}

}  // namespace
}  // namespace corvina
