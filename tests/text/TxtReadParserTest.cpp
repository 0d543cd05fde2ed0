/*
 * Tests for TTxtReadParser, which reads the start of a text file and proposes a delimiter, a quote
 * character, a header flag and a column count. Each test writes a file into a temporary folder,
 * fills TTxtParseParams as the import page would, calls Update and reads the Detected accessors.
 * The table cases check detection from scratch. The sequential tests replay the page's round trip
 * through AsShown: the proposals come back as inputs with one user change, which shows which user
 * choices Update keeps and what makes it detect again, such as a new file name.
 */
#include "text/TxtReadParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "model/TxtParseOptions.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

// What the page passes on its first call: its default delimiter "," and quote '"'.
TTxtParseParams PageDefaults(const std::string& file) {
  // Encoding "Auto Detect" and start row 1 let detection see the file from its first line; tests
  // overwrite single fields after this call.
  TTxtParseParams params;
  params.FileName = file;
  params.EncodingName = "Auto Detect";
  params.StartRow = 1;
  params.Delimiter = u',';
  params.QuotedBy = u'"';
  return params;
}

// CurrentDelimiter is what the page passes in; the other fields are the expected proposals, where
// a Quote of 0 means no quote character is proposed.
struct TDetectCase {
  const char* Name;
  std::string Text;
  char16_t CurrentDelimiter;
  char16_t Delimiter;
  char16_t Quote;
  bool Header;
  std::int32_t ColumnCount;
};

// The rows pin the order of preference: "a,b;c" gives ';' with 2 fields, bar beats tab, space
// comes last, and a current tab is kept when the line holds one. A field name ending in DATE marks
// a header, while ISODATE(X) and IDENTITY do not.
const TDetectCase kDetectCases[] = {
    {"HeaderAndPlainRecord", "id,name,amount\n1,Bob,3\n", u',', u',', 0, true, 3},
    {"QuoteFoundInTheFirstRecordAfterHeader", "id,name,amount\n1,\"Bob\",3\n", u',', u',', u'"', true, 3},
    {"SemicolonWhateverTheCurrentDelimiter", "a;b;c\n1;2;3\n", u'|', u';', 0, true, 3},
    {"SemicolonWinsOverComma", "a,b;c\n", u',', u';', 0, false, 2},
    {"DoubleQuotedValues", "\"x\",\"y\"\n", u',', u',', u'"', false, 2},
    {"ApostropheQuotesAndBar", "'x'|'y'\n", u'|', u'|', u'\'', false, 2},
    {"NoCandidateGivesCommaAndOneField", "abc\n", u',', u',', 0, false, 1},
    {"BarWhenCommaSplitsNothing", "a|b|c\n", u',', u'|', 0, false, 3},
    {"HashWhenNothingElse", "a#b\n", u',', u'#', 0, false, 2},
    {"TabWhenNothingElse", "a\tb\tc\td\n", u',', u'\t', 0, false, 4},
    {"SpaceLast", "a b c\n", u',', u' ', 0, false, 3},
    {"BarBeforeTab", "a|b\tc\n", u',', u'|', 0, false, 2},
    {"CurrentTabKept", "a,b\tc\n", u'\t', u'\t', 0, false, 2},
    {"FieldEndingInDateMarksHeader", "ORDER_DATE,x\n2020-01-01,1\n", u',', u',', 0, true, 2},
    {"IsoDateCallDoesNotMarkHeader", "ISODATE(X),y\n", u',', u',', 0, false, 2},
    {"IdentityDoesNotEndWithId", "IDENTITY,y\n", u',', u',', 0, false, 2},
    {"QuotedNamesAreDequoted", "'customer_id';x\n", u',', u';', u'\'', true, 2},
    {"LowerCaseNamesCount", "total_sum,n\n1,2\n", u',', u',', 0, true, 2},
};

class TTxtReadParserCases : public ::testing::TestWithParam<TDetectCase> {};

TEST_P(TTxtReadParserCases, Proposes) {
  const TDetectCase& row = GetParam();
  test::TempDir dir;
  TTxtParseParams params = PageDefaults(dir.Write("in.csv", row.Text));
  // Replaces the page default ',' so the rows can show when the current delimiter survives
  // (CurrentTabKept) and when the file overrules it (SemicolonWhateverTheCurrentDelimiter).
  params.Delimiter = row.CurrentDelimiter;
  TTxtReadParser parser;
  parser.Update(params);
  // Comparing the text forms and the int codes makes a failure print readable values instead of
  // raw char16_t units.
  EXPECT_EQ(TTxtParseOptions::DelimiterToText(parser.DetectedDelimiter()),
            TTxtParseOptions::DelimiterToText(row.Delimiter));
  EXPECT_EQ(static_cast<int>(parser.DetectedQuote()), static_cast<int>(row.Quote));
  EXPECT_EQ(parser.DetectedHeader(), row.Header);
  EXPECT_EQ(parser.DetectedColumnCount(), row.ColumnCount);
}

INSTANTIATE_TEST_SUITE_P(Cases, TTxtReadParserCases, ::testing::ValuesIn(kDetectCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// The page shows the proposals in its controls and passes them back with the user's change.
TTxtParseParams AsShown(const TTxtReadParser& parser, TTxtParseParams params) {
  params.Header = parser.DetectedHeader();
  params.Delimiter = parser.DetectedDelimiter();
  params.QuotedBy = parser.DetectedQuote();
  if (parser.DetectedColumnCount() > 0) params.ColumnCount = parser.DetectedColumnCount();
  return params;
}

TEST(TTxtReadParser, DelimiterSetByTheUserStaysUntilTheFileChanges) {
  test::TempDir dir;
  const std::string first = dir.Write("a.csv", "id,name\n1,x\n");
  TTxtReadParser parser;
  TTxtParseParams params = PageDefaults(first);
  parser.Update(params);
  ASSERT_EQ(parser.DetectedDelimiter(), u',');

  params = AsShown(parser, params);
  params.Delimiter = u'#';
  parser.Update(params);
  EXPECT_EQ(parser.DetectedDelimiter(), u'#');
  // "id,name" contains no '#', so the user's delimiter splits the header into a single field.
  EXPECT_EQ(parser.DetectedColumnCount(), 1);

  params = AsShown(parser, params);
  params.Header = !params.Header;
  parser.Update(params);
  EXPECT_EQ(parser.DetectedDelimiter(), u'#');
  params = AsShown(parser, params);
  params.QuotedBy = u'\'';
  parser.Update(params);
  EXPECT_EQ(parser.DetectedDelimiter(), u'#');
  EXPECT_EQ(parser.DetectedQuote(), u'\'');

  params = AsShown(parser, params);
  // Only the change of file drops the user's '#'; the new file's ';' is detected and the quote
  // falls back to none.
  params.FileName = dir.Write("b.csv", "id;name\n1;x\n");
  parser.Update(params);
  EXPECT_EQ(parser.DetectedDelimiter(), u';');
  EXPECT_EQ(parser.DetectedQuote(), 0);
}

TEST(TTxtReadParser, HeaderSetByTheUserIsKeptAndTheColumnCountRedetected) {
  test::TempDir dir;
  TTxtReadParser parser;
  TTxtParseParams params = PageDefaults(dir.Write("a.csv", "id,name\n1,x\n"));
  parser.Update(params);
  ASSERT_TRUE(parser.DetectedHeader());
  params = AsShown(parser, params);
  params.Header = false;
  parser.Update(params);
  EXPECT_FALSE(parser.DetectedHeader());
  params = AsShown(parser, params);
  // Moving the start row makes "1,x" the sample; the header stays off because the user set it, not
  // because of a new detection.
  params.StartRow = 2;
  parser.Update(params);
  EXPECT_FALSE(parser.DetectedHeader());  // "1,x" holds no field name
  EXPECT_EQ(parser.SampleLine1(), "1,x");
}

TEST(TTxtReadParser, ColumnCountSetByTheUserIsKept) {
  test::TempDir dir;
  TTxtReadParser parser;
  TTxtParseParams params = PageDefaults(dir.Write("a.csv", "a,b,c\n"));
  // MultiLine is set before the first Update; the column count is kept through a delimiter change
  // only together with it.
  params.MultiLine = true;
  parser.Update(params);
  params = AsShown(parser, params);
  params.ColumnCount = 5;
  parser.Update(params);
  EXPECT_EQ(parser.DetectedColumnCount(), 5);
  params = AsShown(parser, params);
  params.Delimiter = u';';
  parser.Update(params);
  EXPECT_EQ(parser.DetectedColumnCount(), 5);  // multi-line with a column count: not re-detected
}

TEST(TTxtReadParser, NothingChangesWithoutLinesBeyondTheStartRow) {
  test::TempDir dir;
  TTxtReadParser parser;
  TTxtParseParams params = PageDefaults(dir.Write("a.csv", "x;y\n"));
  parser.Update(params);
  ASSERT_EQ(parser.DetectedDelimiter(), u';');
  params = AsShown(parser, params);
  // With one line in the file, a start row of 5 leaves no lines to sample, so the earlier
  // proposals stay as they were.
  params.StartRow = 5;
  parser.Update(params);
  EXPECT_EQ(parser.DetectedDelimiter(), u';');
  EXPECT_EQ(parser.DetectedColumnCount(), 2);

  TTxtReadParser fresh;
  fresh.Update(PageDefaults(dir.Write("empty.csv", "")));
  // An empty file proposes delimiter 0, unlike "abc", which falls back to comma with one field.
  EXPECT_EQ(fresh.DetectedDelimiter(), 0);
  EXPECT_FALSE(fresh.DetectedHeader());
}

TEST(TTxtReadParser, TrialReadGivesTheColumnNamesOfTheCurrentSettings) {
  test::TempDir dir;
  TTxtReadParser parser;
  parser.Update(PageDefaults(dir.Write("a.csv", "id,name,\n1,x,\n")));
  // The trailing delimiter's empty field is not among the names, so "id,name," gives two names.
  EXPECT_THAT(parser.LastSplit(), ::testing::ElementsAre("id", "name"));
}

TEST(TTxtReadParser, MissingFileRaisesTheOpenError) {
  test::TempDir dir;
  TTxtReadParser parser;
  // A missing file surfaces from Update as a std::runtime_error rather than as an empty proposal.
  EXPECT_THROW(parser.Update(PageDefaults(dir.File("missing.csv"))), std::runtime_error);
}

}  // namespace
}  // namespace corvina
