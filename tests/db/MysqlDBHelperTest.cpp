/*
 * Checks TMysqlDBHelper against a live server. Each text escaped by EscapeLiteral is selected back
 * and must equal the input, both in the default SQL mode and with NO_BACKSLASH_ESCAPES. Names
 * quoted by QuoteName and QualifiedName must create, fill and drop a real table. The fixture
 * connects first and then hands the connection to the helper. RoundTrip wraps the escaped text in
 * single quotes and reads back the single value.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/DBHelper.h"
#include "db/DbTestSupport.h"
#include "db/UniQuery.h"

namespace corvina {
namespace {

// TMysqlDBHelper against the server: names and literals it writes come back as they went in.
class TMysqlDBHelperLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp marks the test skipped so its body never runs; a machine without test
    // settings still passes.
    if (!test::ConfigureTestConnection(FConnection)) GTEST_SKIP();
    FConnection.Connect();
    FHelper.SetConnection(&FConnection);
  }
  std::string RoundTrip(const std::string& text) {
    return test::Scalar(FConnection, "select '" + FHelper.EscapeLiteral(text) + "'");
  }
  TUniConnection FConnection;
  TMysqlDBHelper FHelper;
};

// Quotes, backslashes, a backslash before a quote, control characters, multibyte UTF-8 and an
// injection-shaped text; each must come back byte for byte.
const char* const kNastyTexts[] = {"plain", "it's",       "back\\slash",           "\\'", "\\",
                                   "''",    "\"double\"", "tab\there\r\nnew line", "ü 🐟", "x' or '1'='1"};

TEST_F(TMysqlDBHelperLiveTest, LiteralsSurviveTheDefaultMode) {
  for (const char* text : kNastyTexts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RoundTrip(text), text);
  }
  // Built with an explicit length because a plain literal would end at the NUL; the inner zero
  // byte must survive escaping.
  const std::string withNul("a\0b", 3);
  EXPECT_EQ(RoundTrip(withNul), withNul);
}

TEST_F(TMysqlDBHelperLiveTest, LiteralsSurviveNoBackslashEscapes) {
  // Appends to the session's current mode instead of replacing it, so only backslash handling
  // changes on this connection.
  FConnection.ExecSQL("set session sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
  for (const char* text : kNastyTexts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RoundTrip(text), text);
  }
  // The offline form relies on backslash escapes, which this mode turns off.
  FHelper.SetConnection(nullptr);
  // Without a connection the helper escapes offline, and under this mode its result is only
  // required to differ from the input.
  EXPECT_NE(test::Scalar(FConnection, "select '" + FHelper.EscapeLiteral("a\\b") + "'"), "a\\b");
}

TEST_F(TMysqlDBHelperLiveTest, NamesWithBackQuotesAndQuotesMakeRealTables) {
  // The name carries a back quote, a single and a double quote; the count below proves the server
  // stored exactly this name.
  const std::string name = test::UniqueName("we`ird'na\"me");
  const std::string qualified = FHelper.QualifiedName(test::TestSchema(), name);
  FConnection.ExecSQL("create table " + qualified + " (" + FHelper.QuoteName("co`l 'x'") + " int)");
  FConnection.ExecSQL("insert into " + qualified + " values (7)");
  EXPECT_EQ(test::Scalar(FConnection, "select " + FHelper.QuoteName("co`l 'x'") + " from " + qualified), "7");
  // The name is bound as a parameter rather than spliced into the SQL, so this check does not
  // depend on EscapeLiteral.
  TUniQuery query(&FConnection);
  query.SetSQL("select count(*) from information_schema.tables where table_name = :t");
  query.ParamByName("t").SetAsString(name);
  query.Open();
  EXPECT_EQ(query.Fields(0).AsInteger(), 1);
  query.Close();
  FConnection.ExecSQL("drop table " + qualified);
}

TEST_F(TMysqlDBHelperLiveTest, LivenessQueryRuns) {
  EXPECT_FALSE(test::Scalar(FConnection, FHelper.LivenessQuery()).empty());
}

}  // namespace
}  // namespace corvina
