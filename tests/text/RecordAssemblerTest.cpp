/*
 * Checks the single-pass TRecordAssembler against a table of expected records and against
 * reference::TAssembler, which splits each record again from its start. ReadAll and
 * ReadAllReference feed both assemblers the same lines under one TSettings and call Next until
 * Eof. Each returns a TRun holding the records, the header names and the final record count. The
 * table cases fix the expected values, two direct tests cover counting and the length limit, and a
 * seeded random test compares the two assemblers over many generated inputs and settings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "RecordReference.h"
#include "base/Errors.h"
#include "text/LineTextParser.h"

namespace corvina {
namespace {

using TRecords = std::vector<std::vector<std::string>>;

// Hands out fixed lines as a TLineSource and reports every line as ended by CR LF, so values
// joined across lines contain "\r\n", as the table expects.
class TVectorLines final : public TLineSource {
 public:
  explicit TVectorLines(std::vector<std::string> lines) : FLines(std::move(lines)) {}
  bool HasMore() override { return FNext < FLines.size(); }
  std::string_view ReadLine() override {
    // A fresh copy each time, so a view kept past the next read would be caught by ASan.
    FCurrent = std::make_unique<std::string>(FLines[FNext++]);
    return *FCurrent;
  }
  std::string_view LineBreak() const override { return "\r\n"; }

 private:
  std::vector<std::string> FLines;
  std::size_t FNext = 0;
  std::unique_ptr<std::string> FCurrent;
};

struct TSettings {
  char16_t Delimiter = u',';
  char16_t Quote = u'"';
  bool MultiLine = false;
  bool HasHeader = false;
  std::int32_t ExpectedColumns = 0;
};

struct TRun {
  TRecords Records;
  std::vector<std::string> ColumnNames;
  std::int32_t RecordCount = 0;
};

// Configures the assembler as ReadAllReference configures the reference, with Restart after the
// setters, and collects each record's values until Eof. The 10000-round guard stops the loop if
// Eof is never set, so a broken case fails its expectations instead of hanging.
TRun ReadAll(const std::vector<std::string>& lines, const TSettings& settings) {
  TVectorLines source(lines);
  TRecordAssembler assembler;
  assembler.SetDelimiter(settings.Delimiter);
  assembler.SetQuoteChar(settings.Quote);
  assembler.SetMultiLine(settings.MultiLine);
  assembler.SetHasHeader(settings.HasHeader);
  assembler.SetExpectedColumns(settings.ExpectedColumns);
  assembler.Restart();
  TRun run;
  for (int guard = 0; guard < 10000; ++guard) {
    assembler.Next(source);
    if (assembler.Eof()) break;
    // The values are copied into strings here, before the next call to Next replaces them.
    run.Records.emplace_back(assembler.Values().begin(), assembler.Values().end());
  }
  run.ColumnNames = assembler.ColumnNames();
  run.RecordCount = assembler.RecordCount();
  return run;
}

// Delimiter and quote go in as UTF-8 strings because the reference matches them as byte sequences,
// so a two-byte character is compared whole.
TRun ReadAllReference(const std::vector<std::string>& lines, const TSettings& settings) {
  reference::TAssembler assembler;
  assembler.Delimiter = CharToUtf8(settings.Delimiter);
  assembler.Quote = CharToUtf8(settings.Quote);
  assembler.MultiLine = settings.MultiLine;
  assembler.HasHeader = settings.HasHeader;
  assembler.ExpectedColumns = settings.ExpectedColumns;
  assembler.Lines = lines;
  TRun run;
  for (int guard = 0; guard < 10000; ++guard) {
    assembler.Next();
    if (assembler.Eof) break;
    run.Records.push_back(assembler.Values);
  }
  run.ColumnNames = assembler.ColumnNames;
  run.RecordCount = assembler.RecordCount;
  return run;
}

struct TAssemblyCase {
  const char* Name;
  std::vector<std::string> Lines;
  TSettings Settings;
  TRecords Expected;
  std::vector<std::string> ColumnNames;
};

// An expected column count makes a short record join the next line while more lines follow.
TSettings MultiLine(char16_t quote = u'"', std::int32_t expected = 0) {
  TSettings s;
  s.Quote = quote;
  s.MultiLine = true;
  s.ExpectedColumns = expected;
  return s;
}

TSettings Header(bool multiLine = false) {
  TSettings s;
  s.HasHeader = true;
  s.MultiLine = multiLine;
  return s;
}

// Space-separated fields quoted with apostrophes: the layout of the access-log cases, where a
// bracketed time stamp becomes one field.
TSettings AccessLog() {
  TSettings s;
  s.Delimiter = u' ';
  s.Quote = u'\'';
  return s;
}

TSettings Expecting(std::int32_t expected, bool multiLine) {
  TSettings s;
  s.ExpectedColumns = expected;
  s.MultiLine = multiLine;
  return s;
}

// ShortUnquotedRecordJoinsNextLine traced: with no quote and 3 expected columns, "1,hello" splits
// into 2 values while a line remains, so the next line is joined after CR LF and
// "1,hello\r\nworld,3" splits into 3. In ApostropheInUnquotedValueJoinsLines the single apostrophe
// gives an odd quote count, which holds the record open the same way.
const TAssemblyCase kAssemblyCases[] = {
    {"QuotedValueSpansLines", {"1,'first", "second',3"}, MultiLine(u'\''), {{"1", "first\r\nsecond", "3"}}, {}},
    {"ShortUnquotedRecordJoinsNextLine", {"1,hello", "world,3"}, MultiLine(0, 3), {{"1", "hello\r\nworld", "3"}}, {}},
    {"ShortLastLinePadded", {"a,b,c", "1,2"}, MultiLine(0, 3), {{"a", "b", "c"}, {"1", "2", ""}}, {}},
    {"OpenRecordAtEndDelivered", {"1,\"abc", "def"}, MultiLine(), {{"1", "abc\r\ndef"}}, {}},
    {"OpenRecordBeforeBlankLastLineDelivered", {"1,\"abc", "def", ""}, MultiLine(), {{"1", "abc\r\ndef"}}, {}},
    {"BlankLineInsideQuotedValueDropped", {"1,\"a", "", "b\",2"}, MultiLine(), {{"1", "a\r\nb", "2"}}, {}},
    {"ApostropheInUnquotedValueJoinsLines", {"1,O'Brien", "2,x"}, MultiLine(u'\''), {{"1", "O'Brien\r\n2", "x"}}, {}},
    {"ShortRecordPaddedWithoutMultiLine", {"a,b,c", "1"}, Header(), {{"1", "", ""}}, {"a", "b", "c"}},
    {"ShortRecordPaddedWithMultiLineAtEnd", {"a,b,c", "1"}, Header(true), {{"1", "", ""}}, {"a", "b", "c"}},
    {"LongRecordKeepsItsFields", {"a,b", "1,2,3"}, Header(), {{"1", "2", "3"}}, {"a", "b"}},
    {"HeaderOnly", {"a,b,c"}, Header(), {}, {"a", "b", "c"}},
    {"HeaderThenBlankLines", {"a,b", "", "  "}, Header(), {}, {"a", "b"}},
    {"BlankLinesBetweenRecords", {"1,2", "", "3,4", "\t"}, TSettings{}, {{"1", "2"}, {"3", "4"}}, {}},
    {"QuoteLeftOpenWithoutMultiLine", {"'abc,d", "x"}, TSettings{u',', u'\'', false, false, 0}, {{"abc,d"}, {"x"}}, {}},
    {"PaddedToExpectedColumnsFromOptions", {"1,2"}, Expecting(4, false), {{"1", "2", "", ""}}, {}},
    {"AccessLogTimeStampIsOneField",
     {"1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] 'GET /index' 200 5",
      "5.6.7.8 - bob [11/Oct/2000:01:02:03 +0100] 'POST /x' 404 0"},
     AccessLog(),
     {{"1.2.3.4", "-", "-", "10/Oct/2000:13:55:36 -0700", "GET /index", "200", "5"},
      {"5.6.7.8", "-", "bob", "11/Oct/2000:01:02:03 +0100", "POST /x", "404", "0"}},
     {}},
    {"BracketsWithoutTimeStampStayPlain", {"a [b c] d"}, AccessLog(), {{"a", "[b", "c]", "d"}}, {}},
    {"EmptyFile", {}, TSettings{}, {}, {}},
    {"BlankLastFieldDoesNotJoinTheNextLine", {"id,name,note", "1,x,   ", "2,y,z"}, Header(true),
     {{"1", "x", ""}, {"2", "y", "z"}}, {"id", "name", "note"}},
};

class TRecordAssemblerCases : public ::testing::TestWithParam<TAssemblyCase> {};

TEST_P(TRecordAssemblerCases, GivesTheRecords) {
  const TAssemblyCase& row = GetParam();
  const TRun run = ReadAll(row.Lines, row.Settings);
  EXPECT_EQ(run.Records, row.Expected);
  EXPECT_EQ(run.ColumnNames, row.ColumnNames);
  const TRun reference = ReadAllReference(row.Lines, row.Settings);
  EXPECT_EQ(reference.Records, row.Expected);
  // Record counts are compared with the reference only, since the table gives none; both also
  // count the call that finds the end of input.
  EXPECT_EQ(run.RecordCount, reference.RecordCount);
}

INSTANTIATE_TEST_SUITE_P(Cases, TRecordAssemblerCases, ::testing::ValuesIn(kAssemblyCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(TRecordAssembler, CountsRecordsAndSetsEof) {
  TVectorLines source({"h1,h2", "1,2", "3,4"});
  TRecordAssembler assembler;
  assembler.SetDelimiter(u',');
  assembler.SetQuoteChar(u'"');
  assembler.SetHasHeader(true);
  assembler.Restart();
  assembler.Next(source);
  // The header takes count 1, so the first data record already brings the count to 2, and the
  // header's two names set the expected columns.
  EXPECT_EQ(assembler.RecordCount(), 2);
  EXPECT_EQ(assembler.ExpectedColumns(), 2);
  assembler.Next(source);
  EXPECT_EQ(assembler.RecordCount(), 3);
  EXPECT_FALSE(assembler.Eof());
  assembler.Next(source);
  EXPECT_TRUE(assembler.Eof());
  // The call that finds no more lines sets Eof and still raises the count, to 4 here.
  EXPECT_EQ(assembler.RecordCount(), 4);
}

// No header is set, so the first Next delivers "a,b". The second starts at the open quote and,
// with multi-line on, keeps joining 100-byte lines until the record passes 1000 bytes.
TEST(TRecordAssembler, RecordBeyondTheLimitIsRefusedNamingItsLine) {
  std::vector<std::string> lines = {"a,b", "1,\"open"};
  for (int i = 0; i < 20; ++i) lines.emplace_back(100, 'x');
  lines.emplace_back("2,3");
  TVectorLines source(lines);
  TRecordAssembler assembler;
  assembler.SetDelimiter(u',');
  assembler.SetQuoteChar(u'"');
  assembler.SetMultiLine(true);
  assembler.SetMaxRecordLength(1000);
  assembler.SetSourceName("in.csv", 3);
  assembler.Restart();
  assembler.Next(source);
  EXPECT_THAT([&] { assembler.Next(source); },
              ::testing::ThrowsMessage<Error>(::testing::StrEq(
                  "Record too long in \"in.csv\": the record that starts at line 4 is longer than 1000 bytes (a quote left open?)")));
}

// Random lines built from the characters that matter, in every mode, against the plain rules.
TEST(TRecordAssembler, MatchesThePlainRulesOnRandomInput) {
  // Pieces that hit the cases the splitter treats specially: delimiters, both quote characters,
  // blanks, brackets, a control byte, a full time stamp, a two-byte UTF-8 character and an empty
  // piece.
  const std::vector<std::string> pieces = {"a", "b", ",", "\"", "'", " ", "\t", "[", "]", "\x01", "x y",
                                           "[10/Oct/2000:13:55:36 -0700]", "\xC2\xA7", ""};
  // A fixed seed makes every round repeat exactly, so the round number in a failure message is
  // enough to rebuild its input.
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    // From zero to five lines, so empty input is covered too.
    std::vector<std::string> lines(random() % 6);
    for (auto& line : lines) {
      // Now and then long lines, so that values cross the 64-byte blocks of the fast path.
      const int count = static_cast<int>(random() % (round % 8 == 0 ? 60 : 8));
      for (int i = 0; i < count; ++i) line += pieces[random() % pieces.size()];
    }
    TSettings settings;
    const char16_t delimiters[] = {u',', u' ', u'\t', u'\u00A7', 0};
    // U+00A7 takes two bytes in UTF-8, so both assemblers must match a delimiter or quote longer
    // than one byte.
    const char16_t quotes[] = {u'"', u'\'', 0, u'[', u'\u00A7'};
    settings.Delimiter = delimiters[random() % 5];
    settings.Quote = quotes[random() % 5];
    settings.MultiLine = (random() % 2) == 0;
    settings.HasHeader = (random() % 2) == 0;
    settings.ExpectedColumns = static_cast<std::int32_t>(random() % 5);
    const TRun run = ReadAll(lines, settings);
    const TRun reference = ReadAllReference(lines, settings);
    // On the first mismatch the lines, the settings and both runs are printed. The test then
    // returns, so a single mismatch is not reported again over thousands of rounds.
    if (run.Records != reference.Records || run.ColumnNames != reference.ColumnNames ||
        run.RecordCount != reference.RecordCount) {
      std::string dump;
      for (const auto& line : lines) dump += "[" + line + "]\n";
      auto show = [](const TRun& r) {
        std::string text = "count " + std::to_string(r.RecordCount) + " names " + std::to_string(r.ColumnNames.size());
        for (const auto& record : r.Records) {
          text += "\n  ";
          for (const auto& value : record) text += "<" + value + ">";
        }
        return text;
      };
      dump += "got " + show(run) + "\nwant " + show(reference);
      ADD_FAILURE() << "round " << round << " multiLine " << settings.MultiLine << " header " << settings.HasHeader
                    << " expected " << settings.ExpectedColumns << " delimiter " << int(settings.Delimiter)
                    << " quote " << int(settings.Quote) << "\n"
                    << dump;
      return;
    }
  }
}

}  // namespace
}  // namespace corvina
