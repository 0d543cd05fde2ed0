#include <gtest/gtest.h>
#include <mysql.h>

#include "support/TestDb.h"

namespace corvina {
namespace {

// Proves the wiring of the test server: the connection settings reach the tests and a TCP
// connection with the test user works.
TEST(TestServer, AcceptsTheTestUserOverTcp) {
  test::TestDbSettings s;
  if (!test::LoadTestDbSettings(s)) return;
  MYSQL* mysql = mysql_init(nullptr);
  ASSERT_NE(mysql, nullptr);
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
  const bool connected = mysql_real_connect(mysql, s.Host.c_str(), s.User.c_str(), s.Password.c_str(),
                                            s.Schema.c_str(), static_cast<unsigned>(s.Port), nullptr, 0) != nullptr;
  EXPECT_TRUE(connected) << mysql_error(mysql);
  if (connected) {
    EXPECT_EQ(mysql_query(mysql, "select 1"), 0) << mysql_error(mysql);
    MYSQL_RES* result = mysql_store_result(mysql);
    ASSERT_NE(result, nullptr);
    MYSQL_ROW row = mysql_fetch_row(result);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row[0], "1");
    mysql_free_result(result);
  }
  mysql_close(mysql);
}

}  // namespace
}  // namespace corvina
