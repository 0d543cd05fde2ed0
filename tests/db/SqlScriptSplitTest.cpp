#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/UniScript.h"

namespace corvina {
namespace {

using ::testing::ElementsAreArray;

struct SplitCase {
  const char* name;
  const char* script;
  std::vector<TSqlStatement> statements;
};

class SplitSqlScriptTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSqlScriptTest, SplitsAtTheDelimiterOutsideQuotesAndComments) {
  EXPECT_THAT(SplitSqlScript(GetParam().script), ElementsAreArray(GetParam().statements));
}

const SplitCase kSplitCases[] = {
    {"Empty", "", {}},
    {"OnlyBlanksAndComments", " \n-- note;\n# other;\n/* block; */ ;;", {}},
    {"Two", "select 1; select 2", {{"select 1", 1}, {"select 2", 1}}},
    {"LinesCounted", "\n\nselect 1;\n\n  select\n 2;\n", {{"select 1", 3}, {"select\n 2", 5}}},
    {"QuotedDelimiters",
     "insert into t values ('a;b', \"c;d\", `e;f`);select 'it''s;', 'x\\';y'",
     {{"insert into t values ('a;b', \"c;d\", `e;f`)", 1}, {"select 'it''s;', 'x\\';y'", 1}}},
    {"CommentedDelimiters",
     "select 1 -- a;b\n, 2 # c;d\n, /* e;f */ 3;",
     {{"select 1 -- a;b\n, 2 # c;d\n, /* e;f */ 3", 1}}},
    {"ExecutableCommentsKept",
     "/*!40101 SET NAMES utf8mb4 */;\n/*M!100100 SET x=1 */;\n/* plain */;",
     {{"/*!40101 SET NAMES utf8mb4 */", 1}, {"/*M!100100 SET x=1 */", 2}}},
    {"CrLf", "select 1;\r\nselect 2;\r\n", {{"select 1", 1}, {"select 2", 2}}},
    {"Delimiter",
     "DELIMITER $$\r\ncreate procedure p() begin select 1; select 2; end$$\r\ndelimiter ;\r\ncall p();",
     {{"create procedure p() begin select 1; select 2; end", 2}, {"call p()", 4}}},
    {"DelimiterOnlyAtStatementStart",
     "select 1 as\ndelimiter; select 2",
     {{"select 1 as\ndelimiter", 1}, {"select 2", 2}}},
    {"DelimiterAfterComment", "-- set it\n  delimiter //\nselect 1//select 2//", {{"select 1", 3}, {"select 2", 3}}},
    {"NoFinalDelimiter", "select 1;select 2  \n", {{"select 1", 1}, {"select 2", 1}}},
    {"UnterminatedQuote", "select 'a;b", {{"select 'a;b", 1}}},
};
// The lambda turns each case's name into the test's suffix, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SplitSqlScriptTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace corvina
