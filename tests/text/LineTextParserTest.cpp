/*
 * Tests field splitting: each TLineTextParser case must give both the expected fields and what
 * reference::Split gives. TFieldSplitter is also checked. A scan resumed after a first prefix, or
 * redone after Invalidate on a changed character, must end with the same fields as one split of
 * the final text.
 */
#include "text/LineTextParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordReference.h"

namespace corvina {
namespace {

using ::testing::ElementsAreArray;

// This row carries one text and its expected fields, with no records.
struct TSplitCase {
  const char* Name;
  std::string Text;
  char16_t Delimiter;
  char16_t Quote;
  std::vector<std::string> Expected;
};

const std::string kCrLf = "\r\n";

// Leading blanks are dropped and trailing ones kept. A space delimiter counts a run as one, while
// each tab separates. Control characters and NUL end a field. Text after a closing quote becomes
// its own field. A quote inside an unquoted value is plain text. A delimiter or quote of 0 turns
// that role off.
const TSplitCase kSplitCases[] = {
    {"EmptyMiddleField", "a,,b", u',', u'"', {"a", "", "b"}},
    {"DelimiterAtEndGivesEmptyLastField", "a,b,", u',', u'"', {"a", "b", ""}},
    {"DelimiterAtStartGivesEmptyFirstField", ",a", u',', u'"', {"", "a"}},
    {"LeadingBlanksDroppedTrailingKept", "  a ,b", u',', u'"', {"a ", "b"}},
    {"SpaceDelimiterRunsCountOnce", "a   b", u' ', u'"', {"a", "b"}},
    {"SpaceDelimiterTrailingSpacesGiveNoField", "a b   ", u' ', u'"', {"a", "b"}},
    {"TabDelimiterEveryTabSeparates", "a\t\tb", u'\t', u'"', {"a", "", "b"}},
    {"TabDelimiterAtEnd", "a\t", u'\t', u'"', {"a", ""}},
    {"DoubledQuoteInQuotedValue", "'a''b',c", u',', u'\'', {"a'b", "c"}},
    {"EmptyQuotedValue", "'',x", u',', u'\'', {"", "x"}},
    {"QuoteLeftOpenRunsToEnd", "'abc", u',', u'\'', {"abc"}},
    {"TextAfterClosingQuoteIsOwnField", "'ab'cd,ef", u',', u'\'', {"ab", "cd", "ef"}},
    {"QuoteInsideUnquotedValueIsPlain", "ab'cd", u',', u'\'', {"ab'cd"}},
    {"DelimiterAndLineBreakInsideQuotes", "\"a,b\r\nc\",d", u',', u'"', {"a,b\r\nc", "d"}},
    {"ControlCharacterSeparates", "ab\x01" "cd,e", u',', u'"', {"ab", "cd", "e"}},
    {"NulSeparatesAndLosesNothing", std::string("ab\0cd,e", 7), u',', u'"', {"ab", "cd", "e"}},
    {"EmptyTextGivesNoField", "", u',', u'"', {}},
    {"BlankTextGivesNoField", "  \r\n ", u',', u'"', {}},
    {"DelimiterThenBlanksGivesEmptyLastField", "a, ", u',', u'"', {"a", ""}},
    {"BlankLastFieldCountsLikeAnEmptyOne", "1,x,   ", u',', u'"', {"1", "x", ""}},
    {"QuotedValueThenDelimiterThenBlanks", "\"a\" ,  \r", u',', u'"', {"a", ""}},
    {"TabAfterDelimiterIsAValue", "a,\t ", u',', u'"', {"a", "\t "}},
    {"TabDelimiterThenBlanks", "a\t  ", u'\t', u'"', {"a", ""}},
    {"LineBreakStaysInUnquotedValue", "1,hello" + kCrLf + "world,3", u',', u'"', {"1", "hello\r\nworld", "3"}},
    {"NoQuoting", "\"a\",b", u',', 0, {"\"a\"", "b"}},
    {"NoDelimiter", "a,b c", 0, u'"', {"a,b c"}},
    {"SemicolonDelimiter", "x;\"y;z\";", u';', u'"', {"x", "y;z", ""}},
    {"NonAsciiDelimiter", "a\xC2\xA7" "b\xC2\xA7", u'\u00A7', u'"', {"a", "b", ""}},
    {"NonAsciiQuote", "\xC2\xAB" "a,b\xC2\xAB\xC2\xAB" "c\xC2\xAB,d", u',', u'\u00AB', {"a,b\xC2\xAB" "c", "d"}},
    {"MultiByteTextUntouched", "\xC3\xA9t\xC3\xA9,\xE2\x82\xAC", u',', u'"', {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC"}},
    {"QuoteAsLastCharacterClosesValue", "\"ab\"", u',', u'"', {"ab"}},
    {"ClosingQuoteThenBlanksThenDelimiter", "\"a\"  ,b", u',', u'"', {"a", "b"}},
    {"DelimiterThatIsSkippableActsAsRun", "a\x01\x01" "b", u'\x01', u'"', {"a", "b"}},
};

class TLineTextParserSplit : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(TLineTextParserSplit, GivesTheFields) {
  const TSplitCase& row = GetParam();
  TLineTextParser parser;
  parser.SetText(row.Text);
  parser.SetDelimiter(row.Delimiter);
  parser.SetQuoteChar(row.Quote);
  parser.Parse();
  // CharToUtf8 turns the char16_t delimiter and quote into UTF-8 text for the reference split, so
  // non-ASCII ones are matched as multi-byte sequences.
  EXPECT_THAT(parser.CopyValues(), ElementsAreArray(row.Expected));
  EXPECT_THAT(reference::Split(row.Text, CharToUtf8(row.Delimiter), CharToUtf8(row.Quote)),
              ElementsAreArray(row.Expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, TLineTextParserSplit, ::testing::ValuesIn(kSplitCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(TLineTextParser, ReusesItsBuffersAcrossSplits) {
  TLineTextParser parser;
  parser.SetDelimiter(u',');
  parser.SetQuoteChar(u'"');
  // The doubled quote makes the first split produce an unquoted copy; the second split must then
  // hold only its own field.
  parser.SetText("\"a\"\"b\",c");
  parser.Parse();
  EXPECT_THAT(parser.CopyValues(), ElementsAreArray({"a\"b", "c"}));
  parser.SetText("x");
  parser.Parse();
  EXPECT_THAT(parser.CopyValues(), ElementsAreArray({"x"}));
}

// The resumable scan must give what a split of the whole text gives, wherever a line ends.
TEST(TFieldSplitter, ScanningInPiecesEqualsOneSplit) {
  const std::vector<std::string> texts = {
      "a,\"b\"\"c\r\nd\",e", "\"open\r\nstill \"\" open", "x,\r\n y", "a,", "'q''",
      "1,hello\r\nworld,3", "\"a\"\r\n,b", "\"\"\"\"\r\n\"\"", "a \r\n b",
  };
  for (const std::string& text : texts) {
    // Every cut scans the prefix first and then the whole text, so the second Scan has to continue
    // from the state the first one left.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      // A record only ever grows by a line break and the next line.
      if (cut != 0 && cut != text.size() && text.compare(cut, 2, "\r\n") != 0) continue;
      SCOPED_TRACE(text + " cut at " + std::to_string(cut));
      TFieldSplitter splitter;
      splitter.SetChars(u',', u'"');
      splitter.Begin();
      splitter.Scan(std::string_view(text).substr(0, cut));
      splitter.Scan(text);
      std::vector<std::string_view> views;
      // The text is passed again because the views refer into it.
      splitter.AppendFields(text, views);
      const std::vector<std::string> fields(views.begin(), views.end());
      // FieldCount must agree with the number of fields actually appended.
      EXPECT_EQ(splitter.FieldCount(), fields.size());
      EXPECT_EQ(fields, reference::Split(text, ",", "\""));
    }
  }
}

TEST(TFieldSplitter, InvalidateRescansFromTheChangedField) {
  // Positions: the first '[' is at 2 and the second at 9. After the first change, the quote at 2
  // stays open to the end of the text. After the second, the quote closes at 9 and "e" becomes its
  // own field, so the final fields are "a", "b c],d", "e".
  std::string text = "a,[b c],d[e";
  TFieldSplitter splitter;
  splitter.SetChars(u',', u'"');
  splitter.Begin();
  splitter.Scan(text);
  for (const std::size_t pos : {text.find('['), text.rfind('[')}) {
    text[pos] = '"';
    // Invalidate marks the field that contains pos for rescanning, and the next Scan starts again
    // from there.
    splitter.Invalidate(pos);
    splitter.Scan(text);
  }
  std::vector<std::string_view> views;
  splitter.AppendFields(text, views);
  EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), reference::Split(text, ",", "\""));
}

}  // namespace
}  // namespace corvina
