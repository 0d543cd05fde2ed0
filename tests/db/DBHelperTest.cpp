/*
 * Pins the SQL dialect answers of the base database helper, of a subclass that claims a date
 * function without naming one, and of the MySQL helper. Each test builds a helper on the stack and
 * compares the strings it returns for quoting, escaping, upsert statements, limits and column type
 * changes. Nothing here opens a connection, so these tests run without a database server.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "db/DBHelper.h"
#include "db/TableInfo.h"

namespace corvina {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The helpers only pass the field type through.
const auto kAnyType = static_cast<TFieldType>(0);

// The base class is the fallback each dialect inherits. It leaves names unquoted and doubles
// single quotes in literals. It offers no upsert (an empty string) and returns the query unchanged
// from LimitQuery, so a dialect must override whichever of these it needs.
TEST(TDBHelper, BaseAnswers) {
  const TDBHelper helper;
  EXPECT_EQ(helper.QuoteName("a`b"), "a`b");
  EXPECT_EQ(helper.EscapeLiteral("it's"), "it''s");
  EXPECT_TRUE(helper.UsesTransactions());
  EXPECT_EQ(helper.CommitInterval(), 1000);
  EXPECT_EQ(helper.UpsertSql("s", "t", {":a"}, {"a"}, "a"), "");
  EXPECT_EQ(helper.ParamPlaceholder("p_a_0", kAnyType), ":p_a_0");
  EXPECT_EQ(helper.LobParamPlaceholder("p_a_0", kAnyType), ":p_a_0");
  EXPECT_EQ(helper.CurrentDateKeyword(), "");
  EXPECT_FALSE(helper.NeedsStringToDateFunction());
  EXPECT_EQ(helper.GetStringToDateFunction(kAnyType), "");
  EXPECT_EQ(helper.LivenessQuery(), "");
  EXPECT_EQ(helper.LimitQuery("select 1", 5), "select 1");
  EXPECT_EQ(helper.BlobTypeName(), "BLOB");
  EXPECT_EQ(helper.ClobTypeName(), "CLOB");
  // A nested select still counts as a single select for the base class, unlike the MySQL helper
  // below.
  EXPECT_TRUE(helper.IsSingleSelect("select (select 1)"));
}

// A type that says it needs a date function but names none.
class TNoDateFunctionHelper final : public TDBHelper {
 public:
  std::string ClassName() const override { return "TNoDateFunctionHelper"; }
  // Claiming the date function without overriding GetStringToDateFunction makes the base version
  // throw, and the message carries the name returned by ClassName.
  bool NeedsStringToDateFunction() const override { return true; }
};

TEST(TDBHelper, MissingDateFunctionFails) {
  const TNoDateFunctionHelper helper;
  EXPECT_THAT([&] { helper.GetStringToDateFunction(kAnyType); },
              ThrowsMessage<Error>(StrEq("Class: TNoDateFunctionHelper Should implement GetStringToDateFunction")));
}

TEST(TMysqlDBHelper, MysqlAnswers) {
  const TMysqlDBHelper helper;
  // MySQL commits every 50 rows instead of the base class's 1000.
  EXPECT_EQ(helper.CommitInterval(), 50);
  EXPECT_TRUE(helper.UsesTransactions());
  EXPECT_TRUE(helper.NeedsStringToDateFunction());
  EXPECT_EQ(helper.GetStringToDateFunction(kAnyType), "str_to_date");
  EXPECT_EQ(helper.LivenessQuery(), "select now()");
  // The row count is appended as a limit clause, so "select * from t" with 10 becomes "select *
  // from t limit 10".
  EXPECT_EQ(helper.LimitQuery("select * from t", 10), "select * from t limit 10");
  EXPECT_EQ(helper.BlobTypeName(), "BLOB");
  EXPECT_EQ(helper.ClobTypeName(), "TEXT");
  EXPECT_EQ(helper.CurrentDateKeyword(), "");
  EXPECT_EQ(helper.ParamPlaceholder("p_a_0", kAnyType), ":p_a_0");
}

struct QuoteCase {
  const char* name;
  const char* input;
  const char* quoted;
};

TEST(TMysqlDBHelper, QuotesEveryNameInBackQuotes) {
  // Each case goes through all three quoting methods, which must agree. The name is wrapped in
  // back quotes and each inner back quote is doubled, so "a`b" becomes "`a``b`" and the injection
  // text stays inside one identifier. Single and double quotes pass unchanged.
  const QuoteCase cases[] = {
      {"Plain", "orders", "`orders`"},
      {"Blank", "order lines", "`order lines`"},
      {"BackQuote", "a`b", "`a``b`"},
      {"AlreadyQuoted", "`t`", "```t```"},
      {"Injection", "x` ; drop table y; -- ", "`x`` ; drop table y; -- `"},
      {"Quotes", "it's \"q\"", "`it's \"q\"`"},
  };
  const TMysqlDBHelper helper;
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(helper.QuoteName(c.input), c.quoted);
    EXPECT_EQ(helper.QuoteSchemaName(c.input), c.quoted);
    EXPECT_EQ(helper.QuoteTableName(c.input), c.quoted);
  }
}

TEST(TMysqlDBHelper, QualifiedNameTrimsAndSkipsABlankSchema) {
  const TMysqlDBHelper helper;
  // Both parts are trimmed before quoting, and a schema that trims to empty is dropped together
  // with its dot.
  EXPECT_EQ(helper.QualifiedName(" shop ", " orders "), "`shop`.`orders`");
  EXPECT_EQ(helper.QualifiedName("  ", "orders"), "`orders`");
  EXPECT_EQ(helper.QuoteNameList({"a", "b`c"}), "`a`,`b``c`");
}

TEST(TMysqlDBHelper, EscapesLiteralsWithoutAConnection) {
  const TMysqlDBHelper helper;
  // Backslashes and single quotes are each prefixed with a backslash without needing a server
  // connection.
  EXPECT_EQ(helper.EscapeLiteral("it's C:\\dir"), "it\\'s C:\\\\dir");
  // The two-character input, a backslash and a quote, becomes four characters, because each is
  // escaped once in a single pass.
  EXPECT_EQ(helper.EscapeLiteral("\\'"), "\\\\\\'");
}

TEST(TMysqlDBHelper, UpsertStatement) {
  const TMysqlDBHelper helper;
  // The insert lists all columns, and the update part sets every column except the key. The key is
  // matched without regard to case, since "ID" drops column "id". Each value expression, including
  // the function call wrapper, is reused verbatim, and lines are joined with CRLF.
  EXPECT_EQ(helper.UpsertSql("s", "t", {":p_id_0", ":p_v_0", "str_to_date(:p_d_0,'%Y')"}, {"id", "v", "d"}, "ID"),
            "INSERT INTO `s`.`t` (`id`,`v`,`d`)\r\nVALUES (:p_id_0,:p_v_0,str_to_date(:p_d_0,'%Y'))\r\n"
            "ON DUPLICATE KEY UPDATE `v`=:p_v_0,`d`=str_to_date(:p_d_0,'%Y')");
}

TEST(TMysqlDBHelper, IsSingleSelectCountsSelectWords) {
  const TMysqlDBHelper helper;
  // Matching ignores case, and a show statement counts as well. A second select word anywhere,
  // even in a subquery, makes the result false.
  EXPECT_TRUE(helper.IsSingleSelect("SELECT * from t"));
  EXPECT_TRUE(helper.IsSingleSelect("show tables"));
  EXPECT_FALSE(helper.IsSingleSelect("select * from t where a in (Select b from u)"));
}

struct AdjustCase {
  const char* name;
  std::vector<std::string> input;
  std::vector<std::string> expected;
};

TEST(TMysqlDBHelper, AdjustColumnTypesTurnsLongVarcharsIntoTextOnlyAboveTheSum) {
  // Varchar columns become text only when their lengths add up to more than 20000, so two of 10000
  // stay unchanged. In the second case 10000+10001+250+251 = 20502: every varchar from 251 up
  // becomes text, while varchar(250) and int stay. The NameWithEquals case keeps the whole name
  // before the type.
  const AdjustCase cases[] = {
      {"AtTheLimit",
       {"a=varchar(10000)", "b=varchar(10000)", "c=int"},
       {"a=varchar(10000)", "b=varchar(10000)", "c=int"}},
      {"AboveTheLimit",
       {"a=varchar(10000)", "b=varchar(10001)", "c=varchar(250)", "d=VARCHAR(251)", "e=int"},
       {"a=text", "b=text", "c=varchar(250)", "d=text", "e=int"}},
      {"NameWithEquals", {"x=y=varchar(20001)"}, {"x=y=text"}},
      {"Empty", {}, {}},
  };
  const TMysqlDBHelper helper;
  for (const AdjustCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> list = c.input;
    helper.AdjustColumnTypes(list);
    EXPECT_EQ(list, c.expected);
  }
  // The same rule applies to a name/value list. 15000+6000+200 = 21200 is over the limit, so both
  // long columns become text and varchar(200) stays. Lookups by name ignore case, and the order of
  // names is kept.
  TNameValueList types;
  types.Set("a", "varchar(15000)");
  types.Set("b", "varchar(6000)");
  types.Set("c", "varchar(200)");
  helper.AdjustColumnTypes(types);
  EXPECT_EQ(types.Value("a"), "text");
  EXPECT_EQ(types.Value("B"), "text");
  EXPECT_EQ(types.Value("c"), "varchar(200)");
  EXPECT_EQ(types.Names(), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace corvina
