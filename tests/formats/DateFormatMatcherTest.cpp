/*
 * Tests the matchers that propose a database date format for a sample column. The base matcher
 * proposes nothing. The file matcher returns the detected MySQL form of a column, but skips
 * year-month and serial-number layouts. The table matcher proposes only for fields its predicate
 * accepts, and for those it also gives serial names or a default. A matcher gets its parser
 * through a getter, and a getter that returns null leaves it without proposals.
 */
#include <gtest/gtest.h>

#include "formats/DateFormatMatcher.h"
#include "formats/MysqlDateFormatParser.h"
#include "platform/LocaleSettings.h"

namespace corvina {
namespace {

class DateFormatMatcherTest : public ::testing::Test {
 protected:
  TMysqlDateFormatParser FParser{LocaleSettings::English()};
  // FParser is declared before this getter, so it exists before the lambda can hand out its
  // address.
  TDateParserGetter FGetParser = [this] { return &FParser; };
};

TEST_F(DateFormatMatcherTest, BaseMatcherIsDisabled) {
  const TDateFormatMatcher matcher;
  EXPECT_EQ(matcher.Match("when", 0, {{"2020-01-31"}}), "");
  EXPECT_TRUE(matcher.FormatChoices().empty());
}

TEST_F(DateFormatMatcherTest, FileMatcherProposesDetectedFormats) {
  const TFileDateFormatMatcher matcher(FGetParser);
  // Column index 1 selects the second cell of each sample row.
  EXPECT_EQ(matcher.Match("when", 1, {{"x", "31.01.2020"}, {"y", "01.02.2020"}}), "%d.%m.%Y");
  EXPECT_EQ(matcher.Match("when", 0, {{"hello"}}), "");
  EXPECT_EQ(matcher.Match("when", 0, {{"202001"}}), "");  // "yyyymm"
  EXPECT_EQ(matcher.Match("when", 0, {{"43831"}}), "");   // serial numbers
  EXPECT_EQ(matcher.Match("when", 0, {{"43831.5"}}), "");
  EXPECT_EQ(matcher.Match("when", 0, {}), "");
  // The file matcher offers the same 84 choices as the MySQL parser.
  EXPECT_EQ(matcher.FormatChoices().size(), 84U);
}

TEST_F(DateFormatMatcherTest, TableMatcherProposesForDateFieldsOnly) {
  const TTableDateFormatMatcher matcher(FGetParser, [](const std::string& name) { return name == "created"; });
  EXPECT_EQ(matcher.Match("created", 0, {{"31.01.2020"}}), "%d.%m.%Y");
  EXPECT_EQ(matcher.Match("created", 0, {{"43831"}}), "Excel Date");
  // Only a blank value is in the column, so the proposal falls back to the default database form.
  EXPECT_EQ(matcher.Match("created", 0, {{"N/A"}}), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(matcher.Match("name", 0, {{"31.01.2020"}}), "");
}

TEST_F(DateFormatMatcherTest, NoParserNoProposal) {
  const TFileDateFormatMatcher matcher([]() -> TDateFormatParser* { return nullptr; });
  EXPECT_EQ(matcher.Match("when", 0, {{"31.01.2020"}}), "");
  EXPECT_TRUE(matcher.FormatChoices().empty());
}

}  // namespace
}  // namespace corvina
