/*
 * Table-driven checks of ParseNamedParams. Each case gives an input, the SQL expected once every
 * :name becomes ?, and the names in order of appearance. Text inside quotes, back quotes and
 * comments is left alone. Every case also checks that Positions has one entry per name and that
 * each entry points at a ? in the output.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/UniQuery.h"

namespace corvina {
namespace {

struct ScanCase {
  const char* name;
  const char* input;
  const char* sql;
  std::vector<std::string> names;
};

class ParseNamedParamsTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ParseNamedParamsTest, TurnsNamesIntoPlaceholders) {
  const ScanCase& c = GetParam();
  const TParsedSql parsed = ParseNamedParams(c.input);
  EXPECT_EQ(parsed.Sql, c.sql);
  EXPECT_EQ(parsed.Names, c.names);
  // One position per name: a bare ? gets an empty name (see QuestionMark), so the two lists stay
  // aligned.
  ASSERT_EQ(parsed.Positions.size(), parsed.Names.size());
  for (const std::size_t position : parsed.Positions) EXPECT_EQ(parsed.Sql[position], '?');
}

// Repeated keeps both spellings, so names are neither merged nor case-folded.
// DashesWithoutBlankAreMinus shows that -- opens a comment only when a blank follows it.
// DoubleColon yields no parameter, and UnterminatedQuote leaves the rest of the text untouched.
const ScanCase kCases[] = {
    {"Plain", "insert into t values (:a, :b_1)", "insert into t values (?, ?)", {"a", "b_1"}},
    {"Repeated", "x = :v or y = :V", "x = ? or y = ?", {"v", "V"}},
    {"SingleQuotes", "select ':a', :b", "select ':a', ?", {"b"}},
    {"EscapedQuote", "select 'it\\':s', :b", "select 'it\\':s', ?", {"b"}},
    {"DoubledQuote", "select 'it'':s', :b", "select 'it'':s', ?", {"b"}},
    {"DoubleQuotes", "select \":a\" , :b", "select \":a\" , ?", {"b"}},
    {"BackQuotes", "select `:a``:c` from t where k=:b", "select `:a``:c` from t where k=?", {"b"}},
    {"LineComment", "select 1 -- :a\n, :b", "select 1 -- :a\n, ?", {"b"}},
    {"DashesWithoutBlankAreMinus", "select 1--:a", "select 1--?", {"a"}},
    {"HashComment", "select 1 # :a\n, :b", "select 1 # :a\n, ?", {"b"}},
    {"BlockComment", "select /* :a */ :b", "select /* :a */ ?", {"b"}},
    {"Assignment", "set @x := :v", "set @x := ?", {"v"}},
    {"DoubleColon", "select a::b", "select a::b", {}},
    {"QuestionMark", "select ?, :a", "select ?, ?", {"", "a"}},
    {"Utf8Name", "values (:p_größe_0)", "values (?)", {"p_größe_0"}},
    {"StrToDate", "values (str_to_date(:p_d_0,'%d:%m'))", "values (str_to_date(?,'%d:%m'))", {"p_d_0"}},
    {"UnterminatedQuote", "select ':a", "select ':a", {}},
};
// The lambda names each instance after the case's name field, so a failure reads as Cases/Plain
// and so on; gtest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Cases, ParseNamedParamsTest, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace corvina
