/*
 * Checks FindSqlMacros and SubstituteSqlMacros. An ampersand followed by a name is a macro only
 * outside quotes, back quotes and comments, and never as part of && or a bitwise &. Names are
 * listed once, in order of first appearance, and substitution asks the callback once for each
 * name.
 */
#include <gtest/gtest.h>

#include "db/SqlMacros.h"

namespace corvina {
namespace {

TEST(SqlMacrosTest, MacrosOnlyOutsideLiteralsAndComments) {
  struct Case {
    const char* name;
    const char* sql;
    std::vector<std::string> macros;
  };
  const Case cases[] = {
      {"Plain", "select * from t where id = &id and n = &name and m = &id", {"id", "name"}},
      {"InLiteral", "select 'AT&T', \"a&b\", `c&d`", {}},
      {"InComments", "select 1 -- &x\n# &y\n/* &z */", {}},
      {"AndOperator", "select 1 && 0, a & b, &&t", {}},
      {"BitwiseAnd", "select a&b, (a)&c", {}},
      {"AfterParenthesis", "select (&v)", {"v"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FindSqlMacros(row.sql), row.macros);
  }
}

TEST(SqlMacrosTest, SubstitutesEachNameOnce) {
  int asked = 0;
  const std::string sent = SubstituteSqlMacros("select &a, 'x&a', &b, &a", [&](const std::string& name) {
    ++asked;
    return name == "a" ? std::string("1") : std::string();
  });
  // &b becomes nothing because the callback returns empty, and the quoted &a stays as written.
  EXPECT_EQ(sent, "select 1, 'x&a', , 1");
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace corvina
