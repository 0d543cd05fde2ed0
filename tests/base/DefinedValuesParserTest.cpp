/*
 * Covers SplitCommandLineWords and TDefinedValuesParser. Words split on blanks and tabs; double
 * quotes group blanks and are dropped, even mid-word. Apply reads upper-case DEFINE lines as
 * name=value pairs and drops each such line's text, keeping one line break, including a "\r". It
 * then replaces each &&name whose whole name is defined, matched without case. Collect gathers
 * pairs without applying them.
 */
#include <gtest/gtest.h>

#include "base/CommandLineWords.h"
#include "base/DefinedValuesParser.h"

namespace corvina {
namespace {

TEST(CommandLineWordsTest, QuotesGroupAndAreDropped) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"Blanks", "  a  b\tc ", {"a", "b", "c"}},     {"QuotedBlank", "t=\"x y\" u=1", {"t=x y", "u=1"}},
      {"QuoteInsideWord", "ab\"c d\"e", {"abc de"}}, {"EmptyQuotes", "a \"\" b", {"a", "", "b"}},
      {"Unclosed", "a \"b c", {"a", "b c"}},         {"Nothing", "   ", {}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SplitCommandLineWords(row.text), row.words);
  }
}

TEST(DefinedValuesParserTest, DefinitionsAndReferences) {
  struct Case {
    const char* name;
    const char* text;
    const char* sent;
  };
  const Case cases[] = {
      {"Replaced", "DEFINE t=orders\nselect * from &&t", "\nselect * from orders"},
      {"BlanksAroundEquals", "DEFINE t = orders n= 5\nselect &&n from &&t", "\nselect 5 from orders"},
      {"QuotedValue", "DEFINE w=\"a b\"\nselect '&&w'", "\nselect 'a b'"},
      {"UndefinedStays", "DEFINE t=orders\nselect &&x, &&t", "\nselect &&x, orders"},
      {"NoDefinitionsNothingChanges", "select &&t", "select &&t"},
      {"WholeReferenceOnly", "DEFINE t=x tab=y\nselect &&tab, &&t", "\nselect y, x"},
      {"NamesWithoutCase", "DEFINE T=1\nselect &&t", "\nselect 1"},
      {"CaseSensitiveKeyword", "define t=1\nselect &&t", "define t=1\nselect &&t"},
      {"AndOperatorKept", "DEFINE a=1\nselect 1 && 0, &&a", "\nselect 1 && 0, 1"},
      {"CrLfLines", "DEFINE t=o\r\nselect &&t\r\n", "\nselect o\r\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // New parser per row, so definitions never carry from one case into the next.
    TDefinedValuesParser parser;
    EXPECT_EQ(parser.Apply(row.text), row.sent);
  }
}

TEST(DefinedValuesParserTest, CollectsNameValuePairsAfterTheFirstWord) {
  TDefinedValuesParser parser;
  // The first word of each line, "--" or "DEFINE", is skipped. "b = 2" still pairs despite the
  // blanks; "loose" has no "=" and is dropped.
  parser.Collect("-- DEFINE a=1 b = 2 loose\nDEFINE c=\"x y\"");
  const std::vector<TDefinedValuesParser::TDefinition> expected = {{"a", "1"}, {"b", "2"}, {"c", "x y"}};
  EXPECT_EQ(parser.Definitions(), expected);
}

}  // namespace
}  // namespace corvina
