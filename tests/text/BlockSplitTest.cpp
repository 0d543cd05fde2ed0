// Lines found and split in one pass over the reader's block, checked where blocks end at every
// byte, and against the line-by-line path on random text.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "MemoryLines.h"
#include "support/TempDir.h"
#include "text/LineTextParser.h"
#include "text/TxtReader.h"

namespace corvina {
namespace {

using TRecords = std::vector<std::vector<std::string>>;

// One table row: the text written to the file, the delimiter and quote given to the reader,
// whether quoted values may span lines, and the expected column count. The count is 0 in every row
// except ShortRecordPadded, where 3 makes the two-value record gain an empty third value.
struct TSplitCase {
  const char* Name;
  std::string Text;
  char16_t Delimiter;
  char16_t Quote;
  bool MultiLine;
  std::int32_t Columns;
  TRecords Expected;  // every field of every record, the first record included
};

// Each row is run once for every block size from 0 to one past the text's length.
const TSplitCase kSplitCases[] = {
    {"QuotedFieldWithDelimiter",
     "id,name,x\n1,\"north, south\",a\n2,\"east\",b\n",
     u',',
     u'"',
     false,
     0,
     {{"id", "name", "x"}, {"1", "north, south", "a"}, {"2", "east", "b"}}},
    {"CrLfBreaks", "a,b\r\n1,2\r\n3,4\r\n", u',', u'"', false, 0, {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
    {"LoneCrBreaks", "a,b\r1,2\r3,4\r", u',', u'"', false, 0, {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
    {"DoubledQuotes",
     "h,v,t\n1,\"said \"\"yes\"\"\",x\n2,\"\"\"\",y\n3,\"a\"\"\",z\n",
     u',',
     u'"',
     false,
     0,
     {{"h", "v", "t"}, {"1", "said \"yes\"", "x"}, {"2", "\"", "y"}, {"3", "a\"", "z"}}},
    // Unquoted copies of several values of one line share one buffer: the first must not move
    // when the next is added.
    {"DoubledQuotesInSeveralValues",
     "h,v,w\n1,\"" + std::string(20, 'a') + "\"\"" + std::string(20, 'b') + "\",\"" + std::string(30, 'c') + "\"\"\"\n",
     u',',
     u'"',
     false,
     0,
     {{"h", "v", "w"}, {"1", std::string(20, 'a') + "\"" + std::string(20, 'b'), std::string(30, 'c') + "\""}}},
    {"LastLineWithoutBreak", "a,b\n1,2\n3,4", u',', u'"', false, 0, {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
    {"QuotedFieldOverLines",
     "a,b,c\n1,\"first\r\nsecond\",3\r\n4,\"x\ny\",6\n",
     u',',
     u'"',
     true,
     0,
     {{"a", "b", "c"}, {"1", "first\r\nsecond", "3"}, {"4", "x\ny", "6"}}},
    {"BlankLinesBetween", "a,b\n1,2\n\n  \n3,4\n", u',', u'"', false, 0, {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
    {"TabAndSingleQuote", "a\tb\n1\t'x\ty'\n2\t''\n", u'\t', u'\'', false, 0, {{"a", "b"}, {"1", "x\ty"}, {"2", ""}}},
    {"EmptyValuesAndLastDelimiter",
     "a,b,c\n,,\n1,,3,\n",
     u',',
     u'"',
     false,
     0,
     {{"a", "b", "c"}, {"", "", ""}, {"1", "", "3", ""}}},
    {"BlanksBeforeAndQuoteInsideValue",
     "a,b,c\n1, x,a\"b\n2,\"c\" ,d\n",
     u',',
     u'"',
     false,
     0,
     {{"a", "b", "c"}, {"1", "x", "a\"b"}, {"2", "c", "d"}}},
    {"ShortRecordPadded", "a,b,c\n1,2\n", u',', u'"', false, 3, {{"a", "b", "c"}, {"1", "2", ""}}},
    {"LongLineOverManyChunks",
     "a,b\n" + std::string(150, 'x') + ",\"" + std::string(140, 'y') + "\"\"" + std::string(10, 'z') + "\"\n",
     u',',
     u'"',
     false,
     0,
     {{"a", "b"}, {std::string(150, 'x'), std::string(140, 'y') + "\"" + std::string(10, 'z')}}},
};

// Takes a TSplitCase as its parameter.
class TBlockSplitCases : public ::testing::TestWithParam<TSplitCase> {};

// The text reader on the file read whole and block by block, with a block end at every byte.
TEST_P(TBlockSplitCases, EveryBlockEndGivesTheSameFields) {
  const TSplitCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.Write("in.csv", c.Text);
  // Block size 0 leaves the reader's defaults, so the file is read whole. Sizes from 1 to the
  // text's length put a block end after every byte. Text length plus 1 gives a single block longer
  // than the file. A 12-byte text therefore gives 14 runs.
  for (std::size_t blockSize = 0; blockSize <= c.Text.size() + 1; ++blockSize) {
    // A fresh reader for each block size, so nothing read in one run affects the next.
    TTxtReader reader;
    reader.SetFileName(path);
    reader.SetDelimiter(c.Delimiter);
    reader.SetQuoteChar(c.Quote);
    reader.SetMultiLine(c.MultiLine);
    reader.SetExpectedColumns(c.Columns);
    // A zero in-memory size, together with an explicit block size, is what makes this run read
    // block by block.
    if (blockSize > 0) {
      reader.SetMaxInMemorySize(0);
      reader.SetBlockSize(static_cast<std::int64_t>(blockSize));
    }
    // Open comes after every setter, so the file is read with all of them in effect.
    reader.Open();
    TRecords records;
    while (reader.HasNext()) {
      // The current record's values are copied into strings before Next moves to the following
      // record.
      records.emplace_back(reader.Values().begin(), reader.Values().end());
      reader.Next();
    }
    // The block size is printed so that a failure names the block end that broke the split.
    EXPECT_EQ(records, c.Expected) << "block size " << blockSize;
  }
}

// Test names come from the Name field, so every row needs a distinct name that is a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Cases, TBlockSplitCases, ::testing::ValuesIn(kSplitCases),
                         [](const auto& param) { return std::string(param.param.Name); });

// Steps gets one entry, holding a single record, for each Next call that did not reach the end.
// Counts gets RecordCount after every call, negated once Eof is set. ColumnNames is taken after
// the run, so the header handling is compared too.
struct TRun {
  std::vector<TRecords> Steps;
  std::vector<std::int32_t> Counts;
  std::vector<std::string> ColumnNames;
};

// Reads the text through a TMemoryLines source, calling Next until Eof. Block size 0 is the
// line-by-line path.
TRun Assemble(const std::string& text, std::size_t blockSize, char16_t delimiter, char16_t quote, bool multiLine,
              bool header, std::int32_t columns) {
  test::TMemoryLines source(text, blockSize);
  TRecordAssembler assembler;
  test::SetUpAssembler(assembler, delimiter, quote, multiLine, header, columns);
  TRun run;
  // Stops after text.size() + 3 calls even if Eof never comes, so a mismatch shows up in the
  // comparison instead of as a hang.
  for (std::size_t guard = 0; guard <= text.size() + 2; ++guard) {
    assembler.Next(source);
    // The sign marks the call that hit the end: a final count of 3 is stored as -3, so both the
    // count and where the run stopped are compared.
    run.Counts.push_back(assembler.Eof() ? -assembler.RecordCount() : assembler.RecordCount());
    if (assembler.Eof()) break;
    // The inner braces build a TRecords that holds just this one record.
    run.Steps.push_back({{assembler.Values().begin(), assembler.Values().end()}});
  }
  run.ColumnNames = assembler.ColumnNames();
  return run;
}

// Random text of the bytes that matter (delimiters, quotes, breaks, blanks, control and
// multi-byte characters): the one-pass path gives what the line-by-line path gives.
TEST(TBlockSplit, MatchesTheLineByLinePathOnRandomText) {
  // Break pieces come both alone and paired ("\r", "\n", "\r\n", "\n\n"), so CR LF pairs and blank
  // lines also form across neighbouring pieces.
  static constexpr const char* kPieces[] = {"a",  "bc",   ",", ";",    "\t",       "\"",  "'",       "\"\"", "\n",
                                            "\r", "\r\n", " ", "\x01", "\xC3\xA9", "x,y", "\"p,q\"", "\n\n"};
  static constexpr char16_t kDelimiters[] = {u',', u';', u'\t', u'|'};
  // A quote of 0 means no quoting.
  static constexpr char16_t kQuotes[] = {u'"', u'\'', 0};
  // A fixed seed, so a failing round comes back with the same text each time the test runs.
  std::mt19937 random(18);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Up to 119 pieces.
    const int pieces = static_cast<int>(random() % 120);
    for (int i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
    const char16_t delimiter = kDelimiters[random() % std::size(kDelimiters)];
    const char16_t quote = kQuotes[random() % std::size(kQuotes)];
    const bool multiLine = random() % 2 == 0;
    const bool header = random() % 3 == 0;
    // Expected column counts from 0 to 4, and a header in about one round out of three.
    const auto columns = static_cast<std::int32_t>(random() % 5);
    // Block sizes from 1 to 200, so texts are often shorter than one block.
    const std::size_t blockSize = 1 + random() % 200;
    const TRun lines = Assemble(text, 0, delimiter, quote, multiLine, header, columns);
    const TRun blocks = Assemble(text, blockSize, delimiter, quote, multiLine, header, columns);
    // ASSERT ends the test at the first round that differs and prints its text.
    ASSERT_EQ(blocks.Steps, lines.Steps) << "round " << round << ", block " << blockSize << ": " << text;
    ASSERT_EQ(blocks.Counts, lines.Counts) << "round " << round;
    ASSERT_EQ(blocks.ColumnNames, lines.ColumnNames) << "round " << round;
  }
}

}  // namespace
}  // namespace corvina
