/*
 * Tests TUniConnection against the test database, skipping each test when no connection is
 * configured. The tests fix what connecting sets up (TCP even for localhost, utf8mb4, the default
 * schema), how failures are reported and what state they leave, and transaction tracking including
 * implicit commits and scopes. They also cover how a killed server session is noticed
 * mid-statement and between statements, and escaping that follows the session's sql_mode.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "db/DbTestSupport.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "support/FreePort.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class TUniConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP here marks the test skipped rather than failed when the database is not
    // configured.
    if (!test::ConfigureTestConnection(FConnection)) GTEST_SKIP();
  }
  TUniConnection FConnection;
};

TEST_F(TUniConnectionTest, ConnectsOverTcpWithUtf8mb4AndReadsTheServerVersion) {
  FConnection.Connect();
  ASSERT_TRUE(FConnection.Connected());
  // The provider is named MySQL even though the server reports itself as MariaDB.
  EXPECT_EQ(FConnection.ProviderName(), "MySQL");
  EXPECT_THAT(FConnection.ServerVersionFull(), HasSubstr("MariaDB"));
  EXPECT_EQ(test::Scalar(FConnection, "select @@character_set_client"), "utf8mb4");
  EXPECT_EQ(test::Scalar(FConnection, "select @@character_set_results"), "utf8mb4");
  // A TCP client shows as host:port in the process list; a socket client as "localhost".
  EXPECT_THAT(test::Scalar(FConnection, "select host from information_schema.processlist where id = connection_id()"),
              StartsWith("127.0.0.1:"));
  EXPECT_EQ(test::Scalar(FConnection, "select database()"), test::TestSchema());
}

// The MySQL client library takes "localhost" as a request for a local socket; the host:port entry
// in the process list shows the connection still went over TCP.
TEST_F(TUniConnectionTest, LocalhostStillUsesTcp) {
  FConnection.SetServer("localhost");
  FConnection.Connect();
  EXPECT_THAT(test::Scalar(FConnection, "select host from information_schema.processlist where id = connection_id()"),
              HasSubstr(":"));
}

TEST_F(TUniConnectionTest, NeverRunsSeveralStatementsInOneCall) {
  FConnection.Connect();
  // Two statements in one call raise TDBError, and the connection stays open and usable
  // afterwards.
  EXPECT_THROW(FConnection.ExecSQL("select 1; select 2"), TDBError);
  EXPECT_TRUE(FConnection.Connected());
  EXPECT_EQ(test::Scalar(FConnection, "select 3"), "3");
}

TEST_F(TUniConnectionTest, ReadsMaxAllowedPacketWithoutChangingTheServer) {
  FConnection.Connect();
  const std::string global = test::Scalar(FConnection, "select @@global.max_allowed_packet");
  // MaxAllowedPacket must equal the server's global value, and reconnecting must leave that global
  // untouched.
  EXPECT_EQ(std::to_string(FConnection.MaxAllowedPacket()), global);
  FConnection.Disconnect();
  FConnection.Connect();  // the client limit now follows the server
  EXPECT_EQ(test::Scalar(FConnection, "select @@global.max_allowed_packet"), global);
}

TEST_F(TUniConnectionTest, KeepsTheUseUnicodeOption) {
  FConnection.SetSpecificOption("UseUnicode", "True");
  // Option names match without regard to case; an option never set reads as an empty string.
  EXPECT_EQ(FConnection.SpecificOption("useunicode"), "True");
  EXPECT_TRUE(FConnection.UseUnicode());
  FConnection.SetSpecificOption("USEUNICODE", "False");
  EXPECT_FALSE(FConnection.UseUnicode());
  EXPECT_EQ(FConnection.SpecificOption("Missing"), "");
}

TEST_F(TUniConnectionTest, WrongPasswordRaisesTheServerMessageAndStaysClosed) {
  FConnection.SetPassword("not-the-password");
  try {
    FConnection.Connect();
    FAIL() << "connected with a wrong password";
  } catch (const TDBError& e) {
    // The message is the server's text unchanged, and a refused login is not classed as a lost
    // connection.
    EXPECT_EQ(std::string(e.what()),
              "Access denied for user '" + FConnection.Username() + "'@'127.0.0.1' (using password: YES)");
    EXPECT_FALSE(e.ConnectionLost());
  }
  EXPECT_FALSE(FConnection.Connected());
  // After a failed connect no client handle is kept.
  EXPECT_EQ(FConnection.Handle(), nullptr);
}

TEST_F(TUniConnectionTest, RefusedPortRaisesAClearMessage) {
  FConnection.SetPort(test::UnusedLocalPort());
  try {
    FConnection.Connect();
    FAIL() << "connected to a closed port";
  } catch (const TDBError& e) {
    EXPECT_THAT(std::string(e.what()), HasSubstr("Can't connect"));
    EXPECT_THAT(std::string(e.what()), HasSubstr("127.0.0.1"));
  }
  EXPECT_FALSE(FConnection.Connected());
}

TEST_F(TUniConnectionTest, UnknownSchemaAtConnectRaises) {
  const std::string missing = test::UniqueName("no_such_schema");
  FConnection.SetDatabase(missing);
  try {
    FConnection.Connect();
    FAIL();
  } catch (const TDBError& e) {
    EXPECT_EQ(std::string(e.what()), "Unknown database '" + missing + "'");
  }
  EXPECT_FALSE(FConnection.Connected());
}

TEST_F(TUniConnectionTest, SwitchesTheSchemaWhileConnected) {
  FConnection.Connect();
  FConnection.SetDatabase("information_schema");
  EXPECT_EQ(test::Scalar(FConnection, "select database()"), "information_schema");
  const std::string missing = test::UniqueName("no_such_schema");
  try {
    // A failed switch keeps both the stored name and the session's schema at their previous value.
    FConnection.SetDatabase(missing);
    FAIL();
  } catch (const TDBError& e) {
    EXPECT_EQ(std::string(e.what()), "Unknown database '" + missing + "'");
  }
  EXPECT_EQ(FConnection.Database(), "information_schema");
  EXPECT_EQ(test::Scalar(FConnection, "select database()"), "information_schema");
}

TEST_F(TUniConnectionTest, RollbackDropsAndCommitKeepsRows) {
  FConnection.Connect();
  test::TScopedTable table(FConnection, "tx", "id int primary key");
  EXPECT_FALSE(FConnection.InTransaction());
  FConnection.StartTransaction();
  EXPECT_TRUE(FConnection.InTransaction());
  // Starting a transaction while one is open is an error, not a nested transaction.
  EXPECT_THROW(FConnection.StartTransaction(), Error);
  FConnection.ExecSQL("insert into `" + table.Name() + "` values (1)");
  FConnection.Rollback();
  EXPECT_FALSE(FConnection.InTransaction());
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + table.Name() + "`"), "0");

  FConnection.StartTransaction();
  FConnection.ExecSQL("insert into `" + table.Name() + "` values (2)");
  FConnection.Commit();
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + table.Name() + "`"), "1");
}

TEST_F(TUniConnectionTest, TransactionScopeRollsBackWhenAnErrorLeavesIt) {
  FConnection.Connect();
  test::TScopedTable table(FConnection, "txscope", "id int primary key");
  try {
    // The second insert fails on the duplicate key and skips Commit; leaving the scope by the
    // exception rolls back the first insert too, so the table ends empty.
    TTransactionScope scope(FConnection);
    FConnection.ExecSQL("insert into `" + table.Name() + "` values (1)");
    FConnection.ExecSQL("insert into `" + table.Name() + "` values (1)");  // duplicate key
    scope.Commit();
  } catch (const TDBError& e) {
    EXPECT_THAT(std::string(e.what()), HasSubstr("Duplicate entry '1'"));
  }
  EXPECT_FALSE(FConnection.InTransaction());
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + table.Name() + "`"), "0");
}

TEST_F(TUniConnectionTest, ImplicitCommitEndsTheTransaction) {
  FConnection.Connect();
  FConnection.StartTransaction();
  // Creating the table commits implicitly on the server, and InTransaction follows the server
  // rather than staying true.
  test::TScopedTable table(FConnection, "txddl", "id int");
  EXPECT_FALSE(FConnection.InTransaction());
}

TEST_F(TUniConnectionTest, StatementErrorCarriesTheSqlText) {
  FConnection.Connect();
  try {
    FConnection.ExecSQL("selec 1");
    FAIL();
  } catch (const TDBError& e) {
    // Statement errors start with the SQL text and a CR LF before the server's message.
    EXPECT_THAT(std::string(e.what()), StartsWith("selec 1\r\nYou have an error in your SQL syntax"));
  }
  EXPECT_TRUE(FConnection.Connected());
}

// The connection is killed from a second connection while a statement runs on it.
TEST_F(TUniConnectionTest, ServerGoneMidStatementClosesTheConnection) {
  FConnection.Connect();
  // Prepared before the kill so the test can check that losing the connection also unprepares it.
  TUniQuery prepared(&FConnection);
  prepared.SetSQL("select :a");
  prepared.Prepare();
  TUniConnection killer;
  ASSERT_TRUE(test::ConfigureTestConnection(killer));
  killer.Connect();
  const std::string id = std::to_string(FConnection.ConnectionId());
  // Polls the process list every 20 ms, up to 100 times, until the sleep shows as running, then
  // kills the session whether or not it was seen.
  std::thread kill([&] {
    for (int i = 0; i < 100; ++i) {
      if (test::Scalar(killer, "select count(*) from information_schema.processlist where id = " + id +
                                   " and info like 'select sleep%'") == "1") {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    killer.ExecSQL("kill " + id);
  });
  try {
    FConnection.ExecSQL("select sleep(20)");
    ADD_FAILURE() << "the statement survived the kill";
  } catch (const TDBError& e) {
    // The error is classed as a lost connection yet still begins with the statement's text.
    EXPECT_TRUE(e.ConnectionLost()) << e.what() << " code " << e.ErrorCode();
    EXPECT_THAT(std::string(e.what()), StartsWith("select sleep(20)\r\n"));
  }
  kill.join();
  // A lost connection closes the connection object, unprepares its queries and ends its
  // transaction; a plain Connect then works again.
  EXPECT_FALSE(FConnection.Connected());
  EXPECT_FALSE(prepared.Prepared());
  EXPECT_FALSE(FConnection.InTransaction());
  FConnection.Connect();
  EXPECT_EQ(test::Scalar(FConnection, "select 1"), "1");
}

TEST_F(TUniConnectionTest, ServerGoneBetweenStatementsClosesTheConnection) {
  FConnection.Connect();
  TUniConnection killer;
  ASSERT_TRUE(test::ConfigureTestConnection(killer));
  killer.Connect();
  // The session is killed while idle, so the loss is only found when the next statement is sent.
  killer.ExecSQL("kill " + std::to_string(FConnection.ConnectionId()));
  TUniQuery query(&FConnection);
  query.SetSQL("insert into no_table values (:a)");
  try {
    query.Execute();
    ADD_FAILURE() << "a killed connection ran a statement";
  } catch (const TDBError& e) {
    // The query names a table that does not exist, yet the error must be the lost connection,
    // which is found first.
    EXPECT_TRUE(e.ConnectionLost()) << e.what();
  }
  EXPECT_FALSE(FConnection.Connected());
}

TEST_F(TUniConnectionTest, EscapesUnderTheSessionsSqlMode) {
  FConnection.Connect();
  const std::string text = "it's a \\ \"test\"";
  // By default a quote, backslash or double quote gets a backslash.
  EXPECT_EQ(FConnection.EscapeString(text), "it\\'s a \\\\ \\\"test\\\"");
  // Selecting the escaped text back shows the server reads it as the original.
  EXPECT_EQ(test::Scalar(FConnection, "select '" + FConnection.EscapeString(text) + "'"), text);
  EXPECT_FALSE(FConnection.NoBackslashEscapes());
  // A sql_mode change made through ExecSQL is noticed by NoBackslashEscapes, and escaping then
  // only doubles the single quote.
  FConnection.ExecSQL("set session sql_mode = 'NO_BACKSLASH_ESCAPES'");
  EXPECT_TRUE(FConnection.NoBackslashEscapes());
  EXPECT_EQ(FConnection.EscapeString(text), "it''s a \\ \"test\"");
  EXPECT_EQ(test::Scalar(FConnection, "select '" + FConnection.EscapeString(text) + "'"), text);
}

TEST_F(TUniConnectionTest, AnnouncesBulkArrayBindingOnMariaDb) {
  FConnection.Connect();
  // A MariaDB server is expected to report array binding as supported.
  EXPECT_TRUE(FConnection.SupportsArrayBinding());
}

}  // namespace
}  // namespace corvina
