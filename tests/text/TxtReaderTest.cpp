/*
 * Tests TTxtReader, which is set up through its setters and opened, and then read row by row with
 * HasNext, the value accessors and Next. The fixture writes each file into a temporary folder and
 * reads every row at ColumnCount width, which is how the row loop sees it. The cases cover header
 * and column-name rules, start rows across line-break styles and encodings, the file-name column,
 * AppendColumnValues, GotoIndex, and row estimates through TFileLineCountCache. They also check
 * error texts and log lines, block-by-block reading compared with reference::TAssembler, and
 * resuming from saved positions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RecordReference.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "support/TempDir.h"
#include "text/TxtFileLineCounter.h"
#include "text/TxtReader.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using TRows = std::vector<std::vector<std::string>>;

// Defaults are comma, double quote, no header, single-line records and start row 1; a ColumnCount
// of 0 leaves the count to the file's first record.
struct TOptions {
  char16_t Delimiter = u',';
  char16_t Quote = u'"';
  bool Header = false;
  bool MultiLine = false;
  std::int32_t StartRow = 1;
  std::int32_t ColumnCount = 0;
  std::string Encoding;
};

class TTxtReaderTest : public ::testing::Test {
 protected:
  // SetFileName throws for a missing or empty file, so the file must already exist with content
  // before Configure runs.
  void Configure(const std::string& path, const TOptions& options = {}) {
    FReader.SetFileName(path);
    FReader.SetEncodingName(options.Encoding);
    FReader.SetStartRow(options.StartRow);
    FReader.SetMultiLine(options.MultiLine);
    FReader.SetDelimiter(options.Delimiter);
    FReader.SetQuoteChar(options.Quote);
    FReader.SetHasHeader(options.Header);
    FReader.SetExpectedColumns(options.ColumnCount);
  }

  // Every row as the row loop sees it: ColumnCount values through FilteredValue.
  TRows ReadRows() {
    TRows rows;
    while (FReader.HasNext()) {
      std::vector<std::string> row;
      for (std::int32_t i = 0; i < FReader.ColumnCount(); ++i) row.push_back(FReader.FilteredValue(i));
      rows.push_back(row);
      FReader.Next();
    }
    return rows;
  }

  // Always writes in.csv, so a second call in the same test replaces the earlier file.
  TRows ReadFile(const std::string& bytes, const TOptions& options = {}) {
    Configure(FDir.Write("in.csv", bytes), options);
    FReader.Open();
    return ReadRows();
  }

  // Declared before FReader, so it is destroyed after the reader.
  test::TempDir FDir;
  TTxtReader FReader;
};

// Without a header the first record gives the column names and is also returned as the first row.
TEST_F(TTxtReaderTest, WithoutHeaderFirstRecordGivesNamesAndIsTheFirstRow) {
  EXPECT_EQ(ReadFile("x,y\n1,2\n"), (TRows{{"x", "y"}, {"1", "2"}}));
  EXPECT_THAT(FReader.ColumnNames(), ElementsAre("x", "y"));
}

// The header "a,b,c," has four fields but only three names, because the trailing empty name is
// dropped; ExpectedColumns still counts 4, and "1,2" is padded to the three visible values.
TEST_F(TTxtReaderTest, HeaderWithTrailingDelimiterExposesThreeColumnsAndPadsToFour) {
  TOptions options;
  options.Header = true;
  EXPECT_EQ(ReadFile("a,b,c,\n1,2\n", options), (TRows{{"1", "2", ""}}));
  EXPECT_THAT(FReader.ColumnNames(), ElementsAre("a", "b", "c"));
  EXPECT_EQ(FReader.ColumnCount(), 3);
  EXPECT_EQ(FReader.ExpectedColumns(), 4);
}

TEST_F(TTxtReaderTest, PaddedRecordHoldsExpectedColumnsValues) {
  TOptions options;
  options.Header = true;
  Configure(FDir.Write("in.csv", "a,b,c,\n1,2\n"), options);
  FReader.Open();
  // Values holds ExpectedColumns entries (4), one more than ColumnCount.
  EXPECT_EQ(FReader.Values().size(), 4u);
}

struct TStartRowCase {
  const char* Name;
  std::string Bytes;
  std::int32_t StartRow;
  std::string Encoding;
  TRows Expected;
};

// In LineFeedsOnly the first row read, "l3,x", sets two columns, so "l4" gets an empty second
// value. The explicit length keeps the NUL bytes that a plain literal would stop at. Start row 0
// reads like 1.
const TStartRowCase kStartRowCases[] = {
    {"LineFeedsOnly", "l1\nl2\nl3,x\nl4\n", 3, "", {{"l3", "x"}, {"l4", ""}}},
    {"CarriageReturnsAndLineFeeds", "l1\r\nl2\rl3\r\nl4\r\n", 3, "", {{"l3"}, {"l4"}}},
    {"WithByteOrderMark", "\xEF\xBB\xBFl1\nl2\nl3\n", 3, "", {{"l3"}}},
    {"MultiByteCharactersBefore", "\xC3\xA9\xC3\xA9\n\xE2\x82\xAC\nl3\n", 3, "UTF-8", {{"l3"}}},
    {"Utf16LittleEndian",
     std::string("\xFF\xFE"
                 "1\0\n\0"
                 "2\0\n\0"
                 "3\0\n\0",
                 14),
     3,
     "",
     {{"3"}}},
    {"StartRowOne", "l1\nl2\n", 1, "", {{"l1"}, {"l2"}}},
    {"StartRowZero", "l1\nl2\n", 0, "", {{"l1"}, {"l2"}}},
    {"BeyondTheEnd", "l1\nl2\n", 9, "", {}},
};

class TTxtReaderStartRow : public TTxtReaderTest, public ::testing::WithParamInterface<TStartRowCase> {};

TEST_P(TTxtReaderStartRow, StartsExactlyAtTheLine) {
  const TStartRowCase& row = GetParam();
  TOptions options;
  options.StartRow = row.StartRow;
  options.Encoding = row.Encoding;
  EXPECT_EQ(ReadFile(row.Bytes, options), row.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TTxtReaderStartRow, ::testing::ValuesIn(kStartRowCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(TTxtReaderTest, HeaderOnlyFileGivesNamesAndNoRow) {
  TOptions options;
  options.Header = true;
  // The header is consumed as names, so HasNext is already false right after Open.
  EXPECT_TRUE(ReadFile("a,b\n", options).empty());
  EXPECT_THAT(FReader.ColumnNames(), ElementsAre("a", "b"));
  EXPECT_FALSE(FReader.HasNext());
}

TEST_F(TTxtReaderTest, FileNameColumnIsLast) {
  // The extra column sits after the file's single column "a", hence ColumnCount 2 at index 1.
  // Close at the end of each pass lets the next pass reopen with the other setting.
  for (const bool withoutExt : {false, true}) {
    SCOPED_TRACE(withoutExt);
    FReader.SetFileNameAsColumn(true);
    FReader.SetWithoutFileExt(withoutExt);
    Configure(FDir.Write("data.csv", "a\n"));
    FReader.Open();
    EXPECT_EQ(FReader.ColumnCount(), 2);
    EXPECT_EQ(FReader.ColumnName(1), "FileName");
    EXPECT_EQ(FReader.ColumnValue(1), withoutExt ? "data" : "data.csv");
    FReader.Close();
  }
}

// The row loop keeps each row's texts through AppendColumnValues: rows appended one after
// another into one buffer must read back as the values ColumnValue gives.
TEST_F(TTxtReaderTest, AppendedColumnValuesAreTheColumnValuesOneAfterAnother) {
  // AppendColumnValues appends each value to one shared string and pushes its end offset, so value
  // i spans from the previous end to ends[i].
  struct TCase {
    const char* Name;
    const char* Bytes;
    bool Header;
    bool FileNameColumn;
  };
  const TCase cases[] = {
      {"plain", "1,ab,c\n2,,x\n", false, false},
      {"quoted", "1,\"a,\"\"b\"\"\",c\n\"\",\"x\"\"\",\n", false, false},
      {"shortRecordPadded", "a,b,c\n1\n2,3\n", true, false},
      {"longerRecordSurplusLeftOut", "a,b\n1,2,3,4\n", true, false},
      {"fileNameColumn", "a,b\n1,2\n,\n", true, true},
      {"utf8", "a,b\nÖl,\"Café, Lumière\"\n", true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTxtReader reader;
    reader.SetFileName(FDir.Write("append.csv", c.Bytes));
    reader.SetHasHeader(c.Header);
    reader.SetFileNameAsColumn(c.FileNameColumn);
    reader.Open();
    // The prefix checks that appending leaves what the buffer already held.
    std::string texts = "kept before";
    std::vector<std::size_t> ends;
    std::vector<std::string> expected;
    std::vector<std::string> appended;
    for (; reader.HasNext(); reader.Next()) {
      // The first value of a row starts where the buffer ended before this row's call.
      std::size_t begin = texts.size();
      const std::size_t first = ends.size();
      reader.AppendColumnValues(reader.ColumnCount(), texts, ends);
      // Exactly one end offset per column, including padded and file-name values.
      ASSERT_EQ(ends.size() - first, static_cast<std::size_t>(reader.ColumnCount()));
      for (std::int32_t i = 0; i < reader.ColumnCount(); ++i) {
        expected.push_back(reader.ColumnValue(i));
        appended.push_back(texts.substr(begin, ends[first + static_cast<std::size_t>(i)] - begin));
        begin = ends[first + static_cast<std::size_t>(i)];
      }
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(appended, expected);
    EXPECT_EQ(texts.substr(0, 11), "kept before");
    reader.Close();
  }
}

TEST(TFileReader, FileNameValueRemovesTheFirstOccurrenceOfTheExtension) {
  // Only the file-name part is used, so the dot in "in.d" is untouched; only the first ".csv"
  // goes, which turns "x.csv.b.csv" into "x.b.csv".
  EXPECT_EQ(TFileReader::FileNameValue("/in/data.csv", false), "data.csv");
  EXPECT_EQ(TFileReader::FileNameValue("/in/data.csv", true), "data");
  EXPECT_EQ(TFileReader::FileNameValue("/in.d/x.csv.b.csv", true), "x.b.csv");
  EXPECT_EQ(TFileReader::FileNameValue("/in.d/noext", true), "noext");
}

// GotoIndex counts data rows from 1, so after two Next calls it returns to the "1,2" row.
// ColumnCount is 2 because the header's trailing empty name is dropped. An index past the end
// leaves HasNext false.
TEST_F(TTxtReaderTest, GotoIndexOneReturnsToTheFirstDataRow) {
  TOptions options;
  options.Header = true;
  Configure(FDir.Write("in.csv", "a,b,\n1,2\n3,4\n5,6\n"), options);
  FReader.Open();
  FReader.Next();
  FReader.Next();
  FReader.GotoIndex(1);
  EXPECT_EQ(FReader.RowNo(), 1);
  EXPECT_EQ(FReader.ColumnValue(0), "1");
  EXPECT_EQ(FReader.ColumnCount(), 2);
  FReader.GotoIndex(3);
  EXPECT_EQ(FReader.ColumnValue(1), "6");
  FReader.GotoIndex(1000);
  EXPECT_FALSE(FReader.HasNext());
}

// Computed without Open: 101 lines less the header give 100, flagged as an estimate.
TEST_F(TTxtReaderTest, TotalRowsEstimatesFromLineCount) {
  std::string bytes = "h\n";
  for (int i = 0; i < 100; ++i) bytes += std::to_string(i) + "\n";
  TOptions options;
  options.Header = true;
  Configure(FDir.Write("in.csv", bytes), options);
  EXPECT_EQ(FReader.TotalRows(), 100);
  EXPECT_TRUE(FReader.TotalRowsIsEstimate());
  EXPECT_EQ(FReader.RowLimit(), -1);
}

// The estimate never stops reading: a file with carriage returns only counts one line.
TEST_F(TTxtReaderTest, EveryRowIsReadWhateverTheEstimate) {
  TOptions options;
  options.Header = true;
  // The line counter sees one line when the file holds only carriage returns, so the estimate is 1
  // less the header = 0, yet all three records are read.
  EXPECT_EQ(ReadFile("h\r1\r2\r3\r", options).size(), 3u);
  EXPECT_EQ(FReader.TotalRows(), 0);
}

TEST_F(TTxtReaderTest, MissingAndEmptyFilesAreRefused) {
  const std::string missing = FDir.File("missing.csv");
  EXPECT_THAT([&] { FReader.SetFileName(missing); }, ThrowsMessage<Error>(StrEq("Can not find file: " + missing)));
  const std::string empty = FDir.Write("empty.csv", "");
  EXPECT_THAT([&] { FReader.SetFileName(empty); }, ThrowsMessage<Error>(StrEq("The file is empty: " + empty)));
}

TEST_F(TTxtReaderTest, ShortRecordGivesEmptyValuesAndBeyondExpectedColumnsRaises) {
  // With no header, "a,b,c" sets three columns; Next moves onto "1", whose missing values read as
  // empty.
  Configure(FDir.Write("in.csv", "a,b,c\n1\n"));
  FReader.Open();
  FReader.Next();
  EXPECT_EQ(FReader.ColumnValueNoFileName(0), "1");
  EXPECT_EQ(FReader.ColumnValueNoFileName(2), "");
  // Raising the expected count to 5 lets index 4 return "" while logging the short record at debug
  // level. Index 5 equals the count, so it raises an Error and logs at error level.
  FReader.SetExpectedColumns(5);
  TDebugHelper::ClearLog();
  EXPECT_EQ(FReader.ColumnValueNoFileName(4), "");
  EXPECT_THAT(TDebugHelper::GetLogText(), HasSubstr("[debug]\tDataList.Count: 3, ColumnCount: 5, column: 4"));
  EXPECT_THAT([&] { (void)FReader.ColumnValueNoFileName(5); },
              ThrowsMessage<Error>(StrEq("Read Data, Out of index: 5")));
  EXPECT_THAT(TDebugHelper::GetLogText(),
              HasSubstr("[error]\tOut of index, TTxtReader.ColumnValueNoFileName, ColumnCount: 5, column: 5"));
}

TEST_F(TTxtReaderTest, PositionDescriptionAndRowNumbers) {
  TOptions options;
  options.Header = true;
  const std::string path = FDir.Write("in.csv", "a\n1\n2\n");
  Configure(path, options);
  FReader.Open();
  EXPECT_EQ(FReader.RowNo(), 1);
  EXPECT_EQ(FReader.PositionText(), " Line 2");
  EXPECT_EQ(FReader.Description(), "From File: " + path);
}

TEST_F(TTxtReaderTest, DescribesAFileInTheLogOncePerRun) {
  TDebugHelper::ClearLog();
  const std::string path = FDir.Write("in.csv", "a\n1\n");
  Configure(path);
  FReader.Open();
  FReader.Close();
  FReader.Open();
  const std::string log = TDebugHelper::GetLogText();
  EXPECT_THAT(log, HasSubstr("[debug]\t" + path + "\r\n"));
  // "a\n1\n" is 4 bytes and 2 lines; the equal find and rfind show the line count was logged only
  // once across both Opens.
  EXPECT_THAT(log, HasSubstr("[debug]\t4 Bytes\r\n"));
  EXPECT_THAT(log, HasSubstr("[debug]\t2 lines\r\n"));
  EXPECT_EQ(log.find("2 lines"), log.rfind("2 lines"));
}

TEST(TFileReader, SizeText) {
  // Each unit starts at 1024 of the one below, with three decimals. 1073741823 bytes is just under
  // 1 GiB and rounds to "1024.000 MB". GB is right-aligned with spaces, and the second argument
  // sets the decimal separator.
  EXPECT_EQ(TFileReader::SizeText(1023), "1023 Bytes");
  EXPECT_EQ(TFileReader::SizeText(1024), "1.000 KB");
  EXPECT_EQ(TFileReader::SizeText(1536), "1.500 KB");
  EXPECT_EQ(TFileReader::SizeText(1048575), "1023.999 KB");
  EXPECT_EQ(TFileReader::SizeText(1048576), "1.000 MB");
  EXPECT_EQ(TFileReader::SizeText(1073741823), "1024.000 MB");
  EXPECT_EQ(TFileReader::SizeText(1073741824), "   1.000 GB");
  EXPECT_EQ(TFileReader::SizeText(5368709120), "   5.000 GB");
  EXPECT_EQ(TFileReader::SizeText(1024, ','), "1,000 KB");
  EXPECT_EQ(TFileReader::SizeText(1048576, ','), "1,000 MB");
  EXPECT_EQ(TFileReader::SizeText(1073741824, ','), "   1,000 GB");
}

// A preview of a large file must not read it all: the lines are counted when TotalRows asks.
TEST_F(TTxtReaderTest, PreviewCountsNoLinesUntilTotalRowsIsAsked) {
  // Clearing the cache first makes Size count only this file.
  TFileLineCountCache::Clear();
  const std::string path = FDir.Write("a.csv", "id,name\n1,a\n2,b\n");
  TOptions options;
  options.Header = true;
  Configure(path, options);
  FReader.OpenForPreview(10);
  EXPECT_THAT(FReader.ColumnNames(), ElementsAre("id", "name"));
  FReader.Close();
  EXPECT_EQ(TFileLineCountCache::Size(), 0u);
  // Counting happens only now: 3 lines less the header give 2, and the count is stored as one
  // cache entry.
  EXPECT_EQ(FReader.TotalRows(), 2);
  EXPECT_EQ(TFileLineCountCache::Size(), 1u);
}

TEST_F(TTxtReaderTest, BadFileName) {
  const struct {
    const char* Path;
    const char* Expected;
  } rows[] = {
      {"/in/orders.txt", "/in/orders_bad.csv"}, {"/in/orders.csv", "/in/orders_bad.txt"},
      {"/in/book.xls", "/in/book_bad.csv"},     {"/in/book.xlsx", "/in/book_bad.csv"},
      {"/in/ORDERS.TXT", "/in/ORDERS_bad.txt"}, {"/in.v1/orders", "/in.v1/orders_bad.txt"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Path);
    const std::string path = FDir.Path() + row.Path;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // SetFileName refuses missing or empty files, so each path is created with one byte first.
    FDir.Write(std::string(row.Path).substr(1), "x");
    FReader.SetFileName(path);
    EXPECT_EQ(FReader.BadFileName(), FDir.Path() + row.Expected);
  }
}

// Files that nobody checked: rows or a clear error, never a shortened import.
struct TBadInputCase {
  const char* Name;
  std::string Bytes;
  TOptions Options;
  TRows Expected;
};

TOptions MultiLineOptions() {
  TOptions options;
  options.MultiLine = true;
  return options;
}

// The header is already off by default; only the delimiter and an optional column count change.
TOptions NoHeader(char16_t delimiter, std::int32_t columnCount = 0) {
  TOptions options;
  options.Delimiter = delimiter;
  options.ColumnCount = columnCount;
  return options;
}

// A quote left open runs to the end of the file, but a blank line ends it ("open"). In
// NulBytesSeparate a NUL splits "1" from "x" like a delimiter, and "2" falls past the two columns.
const TBadInputCase kBadInputCases[] = {
    {"LastLineWithoutLineBreak", "a,b\n1,2", {}, {{"a", "b"}, {"1", "2"}}},
    {"QuoteLeftOpenAtEndOfFile", "a,b\n1,\"open\nmore", MultiLineOptions(), {{"a", "b"}, {"1", "open\nmore"}}},
    {"QuoteLeftOpenThenBlankLine", "a,b\n1,\"open\n\n", MultiLineOptions(), {{"a", "b"}, {"1", "open"}}},
    {"NulBytesSeparate", std::string("a,b\n1\0x,2\n", 10), {}, {{"a", "b"}, {"1", "x"}}},
    {"OnlyBlankLines", "\n\n  \n", {}, {}},
    {"Windows1252", "caf\xE9,\x80\n", {}, {{"caf\xC3\xA9", "\xE2\x82\xAC"}}},
    {"Utf8WithoutMark", "caf\xC3\xA9,x\n", {}, {{"caf\xC3\xA9", "x"}}},
    {"Utf16BigEndianWithMark", std::string("\xFE\xFF\0a\0,\0b\0\n", 10), {}, {{"a", "b"}}},
    // A value over several lines keeps the line breaks the file has there.
    {"LineFeedInsideValueKept", "a,b\n1,\"x\ny\"\n", MultiLineOptions(), {{"a", "b"}, {"1", "x\ny"}}},
    {"CrLfInsideValueKept", "a,b\r\n1,\"x\r\ny\"\r\n", MultiLineOptions(), {{"a", "b"}, {"1", "x\r\ny"}}},
    {"CarriageReturnInsideValueKept", "a,b\r1,\"x\ry\"\r", MultiLineOptions(), {{"a", "b"}, {"1", "x\ry"}}},
    {"MixedBreaksInsideValueKept", "a,b\n1,\"x\ny\r\nz\"", MultiLineOptions(), {{"a", "b"}, {"1", "x\ny\r\nz"}}},
    {"Utf16LineFeedInsideValueKept",
     std::string("\xFF\xFE"
                 "1\0,\0\"\0x\0\n\0y\0\"\0\n\0",
                 18),
     MultiLineOptions(),
     {{"1", "x\ny"}}},
    // Without a header the first record is data: its empty values are columns too.
    {"FirstRecordEndingInEmptyValues", "a;b;;\nc;d;e;f\n", NoHeader(u';'), {{"a", "b", "", ""}, {"c", "d", "e", "f"}}},
    {"ColumnCountGivenByTheUser", "a,b\nc,d,e\n", NoHeader(u',', 3), {{"a", "b", ""}, {"c", "d", "e"}}},
};

class TTxtReaderBadInput : public TTxtReaderTest, public ::testing::WithParamInterface<TBadInputCase> {};

TEST_P(TTxtReaderBadInput, GivesRows) {
  const TBadInputCase& row = GetParam();
  EXPECT_EQ(ReadFile(row.Bytes, row.Options), row.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TTxtReaderBadInput, ::testing::ValuesIn(kBadInputCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// A quoted field of several megabytes crosses the 4 MiB block boundaries of a file read from disk.
TEST_F(TTxtReaderTest, QuotedFieldAcrossBlockBoundariesAndLongLines) {
  // Sizes are 9 MiB of 'q' split 3 MiB before and 6 MiB after a line feed, plus a 5 MiB unquoted
  // line. SetMaxInMemorySize(0) makes the reader take the file from disk in blocks.
  const std::string big(9 << 20, 'q');
  const std::string longLine(5 << 20, 'L');
  const std::string bytes = "id,text\n1,\"" + big.substr(0, 3 << 20) + "\n" + big.substr(3 << 20) + "\"\n2," +
                            longLine + "\n3,\"\xC3\xA9\"\n";
  TOptions options;
  options.Header = true;
  options.MultiLine = true;
  FReader.SetMaxInMemorySize(0);
  const TRows rows = ReadFile(bytes, options);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1], big.substr(0, 3 << 20) + "\n" + big.substr(3 << 20));
  EXPECT_EQ(rows[1][1], longLine);
  // A multibyte character after the big values checks that decoding is still in step past the
  // boundaries.
  EXPECT_EQ(rows[2][1], "\xC3\xA9");
}

// The reader over a file read block by block gives what the plain rules give over its lines.
TEST_F(TTxtReaderTest, BlockByBlockReadingMatchesThePlainRules) {
  std::string bytes = "id,name,note\r\n";
  for (int i = 0; bytes.size() < (9u << 20); ++i) {
    // Every seventh record has a quoted value spanning a "\r\n" with doubled quotes inside; the
    // loop stops once the file passes 9 MiB.
    const std::string record = i % 7 == 0 ? std::to_string(i) + ",\"multi\r\nline \"\"" + std::to_string(i) + "\"\"\",x"
                                          : std::to_string(i) + ",plain,\"q,uoted\"";
    bytes += record + "\r\n";
  }
  // The file is split on "\r\n" into plain lines; the reference assembler joins a quoted value's
  // lines itself in multi-line mode.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  TOptions options;
  options.Header = true;
  options.MultiLine = true;
  FReader.SetMaxInMemorySize(0);
  const TRows rows = ReadFile(bytes, options);

  reference::TAssembler plain;
  plain.Delimiter = ",";
  plain.Quote = "\"";
  plain.MultiLine = true;
  plain.HasHeader = true;
  plain.Lines = lines;
  TRows expected;
  for (plain.Next(); !plain.Eof; plain.Next()) {
    std::vector<std::string> values = plain.Values;
    // Resizing to 3 matches the reader's row width of three header columns.
    values.resize(3);
    expected.push_back(values);
  }
  EXPECT_EQ(rows.size(), expected.size());
  // EXPECT_TRUE avoids printing megabytes of rows when the comparison fails.
  EXPECT_TRUE(rows == expected);
}

// A run goes back to the record after its last commit, or resumes there in a new reader: from
// each record's position the rest of the file reads as it did the first time (a header, a
// byte-order mark, a quoted value over two lines, blank lines, records across block boundaries).
TEST_F(TTxtReaderTest, ReadingGoesOnFromTheRecordAtASavedPosition) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    TOptions Options;
    // Passed to SetMaxInMemorySize unchanged; 0 selects block reading for the large case.
    std::int64_t InMemory;
  };
  TOptions header;
  header.Header = true;
  header.MultiLine = true;
  TOptions plain;
  const TCase cases[] = {
      {"header_multiline",
       "\xEF\xBB\xBF"
       "a,b\r\n1,\"x\r\ny\"\r\n\r\n2,z\r\n3,w\r\n",
       header, -2},
      {"no_header", "1,a\n2,b\n\n3,c\n", plain, -2},
      {"blocks",
       [] {
         std::string text = "a,b\n";
         for (int i = 0; i < 3000; ++i) text += std::to_string(i) + ",\"value " + std::to_string(i) + "\"\n";
         return text;
       }(),
       header, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = FDir.Write("seek.csv", c.Bytes);
    Configure(path, c.Options);
    FReader.SetMaxInMemorySize(c.InMemory);
    FReader.Open();
    std::vector<TDataReader::TReadPosition> positions;
    TRows rows;
    while (FReader.HasNext()) {
      // The position where a row starts must equal the NextPosition taken on the row before it.
      EXPECT_EQ(FReader.CurrentPosition().Offset,
                positions.empty() ? FReader.CurrentPosition().Offset : positions.back().Offset);
      rows.push_back({FReader.FilteredValue(0), FReader.FilteredValue(1)});
      positions.push_back(FReader.NextPosition());
      FReader.Next();
    }
    FReader.Close();
    // With over 10 positions the loop steps by 997 (k = 0, 997, 1994, 2991); smaller files try
    // every position.
    for (std::size_t k = 0; k<positions.size(); k += positions.size()> 10 ? 997 : 1) {
      TTxtReader again;
      again.SetFileName(path);
      again.SetHasHeader(c.Options.Header);
      again.SetMultiLine(c.Options.MultiLine);
      again.SetDelimiter(u',');
      again.SetQuoteChar(u'"');
      again.SetMaxInMemorySize(c.InMemory);
      again.Open();
      // positions[k] was taken on row k+1, so after the seek Next moves onto row k+2, which is
      // where the RowNo check starts.
      ASSERT_TRUE(again.SeekPosition(positions[k]));
      again.Next();
      TRows rest;
      while (again.HasNext()) {
        rest.push_back({again.FilteredValue(0), again.FilteredValue(1)});
        EXPECT_EQ(again.RowNo(), static_cast<std::int32_t>(k + 1 + rest.size()));
        again.Next();
      }
      EXPECT_EQ(rest, TRows(rows.begin() + static_cast<std::ptrdiff_t>(k) + 1, rows.end())) << "from row " << k + 1;
    }
  }
}

}  // namespace
}  // namespace corvina
