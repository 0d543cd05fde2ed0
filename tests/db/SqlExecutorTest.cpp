/*
 * Runs TUniSqlExecutor against a live server. A script of semicolon-separated statements either
 * succeeds in full, or its first failing statement stops the rest and that statement's TDBError
 * reaches the caller. The executor borrows the fixture's connection. After a success or a
 * statement error the connection stays open with the same id, and it is closed once the server has
 * dropped the session.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/DbTestSupport.h"
#include "db/SqlExecutor.h"

namespace corvina {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

class TUniSqlExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ConfigureTestConnection(FConnection)) GTEST_SKIP();
    FConnection.Connect();
    FExecutor.SetConnection(&FConnection);
  }
  TUniConnection FConnection;
  TUniSqlExecutor FExecutor;
};

TEST_F(TUniSqlExecutorTest, RunsAScriptAndKeepsTheConnectionOpen) {
  test::TScopedTable table(FConnection, "exec_ok", "id int");
  // An unchanged id afterwards shows that the connection was reused rather than reopened.
  const std::uint64_t id = FConnection.ConnectionId();
  EXPECT_TRUE(FExecutor.Execute("insert into `" + table.Name() + "` values (1);\ninsert into `" + table.Name() +
                                "` values (2);"));
  EXPECT_TRUE(FExecutor.Succeeded());
  EXPECT_TRUE(FConnection.Connected());
  EXPECT_EQ(FConnection.ConnectionId(), id) << "neither closed nor reopened";
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + table.Name() + "`"), "2");
}

// Of three statements the second fails: the first stays applied, the third never runs, and the
// caller gets the second's database message unchanged.
TEST_F(TUniSqlExecutorTest, FailingStatementInTheMiddleStopsTheScript) {
  test::TScopedTable table(FConnection, "exec_mid", "id int primary key");
  const std::string t = "`" + table.Name() + "`";
  EXPECT_THAT(
      [&] {
        FExecutor.Execute("insert into " + t + " values (1);\ninsert into " + t + " values (1);\ninsert into " + t +
                          " values (3);");
      },
      ThrowsMessage<TDBError>(StrEq("Duplicate entry '1' for key 'PRIMARY'")));
  EXPECT_FALSE(FExecutor.Succeeded());
  EXPECT_TRUE(FConnection.Connected());
  // The failure leaves no transaction open, and the table keeps only the first row.
  EXPECT_FALSE(FConnection.InTransaction());
  EXPECT_EQ(test::Scalar(FConnection, "select group_concat(id) from " + t), "1");
  // The executor works again right after a failed script.
  EXPECT_TRUE(FExecutor.Execute("insert into " + t + " values (4)"));
}

TEST_F(TUniSqlExecutorTest, ServerGoneStopsTheScriptAndClosesTheConnection) {
  TUniConnection killer;
  ASSERT_TRUE(test::ConfigureTestConnection(killer));
  killer.Connect();
  // The fixture's session is killed from a second connection before the script starts, so the
  // script meets a lost connection.
  killer.ExecSQL("kill " + std::to_string(FConnection.ConnectionId()));
  try {
    FExecutor.Execute("select 1; select 2");
    FAIL();
  } catch (const TDBError& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.what();
  }
  EXPECT_FALSE(FConnection.Connected());
}

}  // namespace
}  // namespace corvina
