/*
 * Runs the logon driver against a live MySQL test server. It covers logon from parameters and from
 * an INI section, the messages of each failing path, reconnecting after the server kills a
 * session, switching schema and opening a second connection. The fixture loads the server
 * settings, and each server test returns early when they are absent, so the suite passes without a
 * server. Parameter lists and a session file are built from those settings. MYSQL_PWD is cleared
 * first so the environment cannot supply a password a test did not give.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mysql.h>

#include <cstdlib>

#include "app/ClassRegistration.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "platform/PortProbe.h"
#include "platform/UserPrompt.h"
#include "support/FreePort.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDb.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Returns the first column of the first row as text, using a query bound to the given connection
// and closed before returning.
std::string QueryText(TUniConnection& connection, const std::string& sql) {
  TUniQuery query(&connection);
  query.SetSQL(sql);
  query.Open();
  std::string value = query.Fields(0).AsString();
  query.Close();
  return value;
}

class TDBLogonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration has to come before any TDBLogon is built, because the logon creates its option
    // and connection by class name.
    RegisterStartupClasses();
    FReady = test::LoadTestDbSettings(FDb);
    unsetenv("MYSQL_PWD");
  }

  // The order is relied on: one test removes index 3, the password entry, and another inserts
  // overrides in front because the first occurrence of a key wins.
  TParamList Params(const std::string& password) const {
    return {"server=" + FDb.Host, "port=" + std::to_string(FDb.Port), "username=" + FDb.User, "password=" + password,
            "database=" + FDb.Schema};
  }

  // A session file whose TargetDB section holds the test server's logon.
  std::string SessionFile(const std::string& password, int port = 0) const {
    TMysqlDBLogonOption option;
    option.Server = FDb.Host;
    // A port of 0 means the configured server port.
    option.Port = std::to_string(port != 0 ? port : FDb.Port);
    option.Username = FDb.User;
    option.Password = password;
    option.Database = FDb.Schema;
    const std::string file = FDir.File("daily.ldr");
    option.SaveToIni(file, "TargetDB");
    return file;
  }

  // The display name expected after a direct logon, in the form user@host:port:schema.
  std::string Where() const { return FDb.User + "@" + FDb.Host + ":" + std::to_string(FDb.Port) + ":" + FDb.Schema; }

  test::TempDir FDir;
  test::TestDbSettings FDb;
  bool FReady = false;
};

TEST_F(TDBLogonTest, LogsOnFromParametersWithoutChangingTheServer) {
  if (!FReady) return;
  TDBLogon logon("Mysql");
  TMemoryLogAppender log;
  TLog::GetGlobal().AddAppender(&log);
  // The appender is attached only around the logon, so the captured text holds what was logged
  // while connecting.
  const bool connected = logon.LogonFromParams(Params(FDb.Password));
  TLog::GetGlobal().RemoveAppender(&log);
  ASSERT_TRUE(connected);
  EXPECT_EQ(logon.DisplayName(), Where());
  EXPECT_THAT(log.GetText(), HasSubstr("max_allowed_packet system value: "));
  // The server's global max_allowed_packet must equal the value the connection recorded, which
  // shows the logon read the setting and left the server as it was.
  const std::string before = QueryText(logon.Connection(), "select @@global.max_allowed_packet");
  EXPECT_EQ(before, std::to_string(logon.Connection().MaxAllowedPacket()));
  logon.Logoff();
  EXPECT_FALSE(logon.Connection().Connected());
}

TEST_F(TDBLogonTest, ThePasswordMayComeFromAFileOrTheEnvironment) {
  if (!FReady) return;
  TDBLogon logon("Mysql");
  TParamList params = Params("");
  // With no password entry the logon must take the password from MYSQL_PWD. After that it must
  // take it from password_file, whose trailing newline has to be stripped for the second logon to
  // succeed.
  params.erase(params.begin() + 3);  // no "password" at all
  setenv("MYSQL_PWD", FDb.Password.c_str(), 1);
  EXPECT_TRUE(logon.LogonFromParams(params));
  unsetenv("MYSQL_PWD");
  params.push_back("password_file=" + FDir.Write("pw", FDb.Password + "\n"));
  EXPECT_TRUE(logon.LogonFromParams(params));
}

TEST_F(TDBLogonTest, ParameterFailuresNameTheDatabaseAndLeaveNothingOpen) {
  if (!FReady) return;
  struct Row {
    const char* name;
    std::string argument;  // replaces the matching default
    const char* serverMessage;
  } const rows[] = {
      {"wrong_password", "password=wrong", "Access denied for user"},
      {"refused_port", "port=" + std::to_string(test::UnusedLocalPort()), "Can't connect to server on '127.0.0.1'"},
      {"unknown_host", "server=no-such-host.invalid", "no-such-host.invalid"},
      {"missing_schema", "database=no_such_schema_x", "Unknown database 'no_such_schema_x'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TParamList params = Params(FDb.Password);
    // Putting the argument first overrides the matching default, because the first occurrence of a
    // key is the one used.
    params.insert(params.begin(), row.argument);  // the first occurrence counts
    // Only the missing-schema row changes the database name that the error message must quote.
    const std::string database = row.argument.rfind("database=", 0) == 0 ? "no_such_schema_x" : FDb.Schema;
    TDBLogon logon("Mysql");
    try {
      logon.LogonFromParams(params);
      ADD_FAILURE() << "logon succeeded";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), StartsWith("Can not via cmd login database " + database + ". "));
      EXPECT_THAT(e.what(), HasSubstr(row.serverMessage));
    }
    // A failed logon must leave the connection closed.
    EXPECT_FALSE(logon.Connection().Connected());
  }
}

TEST_F(TDBLogonTest, LogsOnFromAnIniSection) {
  if (!FReady) return;
  TDBLogon logon("Mysql");
  EXPECT_TRUE(logon.LogonFromIni(SessionFile(FDb.Password), "TargetDB"));
  EXPECT_EQ(logon.DisplayName(), Where());
  EXPECT_EQ(logon.LogonOption().Description(), "DBType: Mysql, UseSSH: 0, UseUnicode: True");
}

TEST_F(TDBLogonTest, IniFailuresNameTheDatabase) {
  if (!FReady) return;
  TDBLogon logon("Mysql");
  // The prefix says "via ini" where parameter failures say "via cmd", and the server's own text
  // follows it.
  EXPECT_THAT([&] { logon.LogonFromIni(SessionFile("wrong"), "TargetDB"); },
              ThrowsMessage<Error>(StartsWith("Can not via ini login database " + FDb.Schema + ". Access denied")));
  EXPECT_FALSE(logon.Connection().Connected());
}

TEST_F(TDBLogonTest, EnsureConnectedReconnectsALostConnection) {
  if (!FReady) return;
  TDBLogon logon("Mysql");
  ASSERT_TRUE(logon.LogonFromParams(Params(FDb.Password)));
  EXPECT_TRUE(logon.EnsureConnected());
  // A separate session kills the logon's session by its id, and the block scope closes that
  // session before EnsureConnected runs.
  const auto id = logon.Connection().ConnectionId();
  {
    TUniConnection killer;
    killer.SetServer(FDb.Host);
    killer.SetPort(FDb.Port);
    killer.SetUsername(FDb.User);
    killer.SetPassword(FDb.Password);
    killer.Connect();
    killer.ExecSQL("KILL " + std::to_string(id));
  }
  EXPECT_TRUE(logon.EnsureConnected());
  // A new session id proves that a reconnect happened, and the schema query shows the database was
  // selected again.
  EXPECT_NE(logon.Connection().ConnectionId(), id);
  EXPECT_EQ(QueryText(logon.Connection(), "select database()"), FDb.Schema);
}

TEST_F(TDBLogonTest, EnsureConnectedShowsWhyItCannotConnect) {
  if (!FReady) return;
  // The scripted prompt collects the error that EnsureConnected shows instead of throwing. It is
  // unset before this local prompt goes out of scope.
  test::TScriptedPrompt prompt;
  SetCurrentUserPrompt(&prompt);
  TDBLogon logon("Mysql");
  TMysqlDBLogonOption& option = dynamic_cast<TMysqlDBLogonOption&>(logon.LogonOption());
  option.Server = FDb.Host;
  option.Port = std::to_string(test::UnusedLocalPort());
  option.Username = FDb.User;
  // Settings are pushed straight onto the connection and tunnel, pointing at an unused port, with
  // no logon call first.
  option.WriteConnectionAndTunnel(logon.Connection(), logon.Tunnel());
  EXPECT_FALSE(logon.EnsureConnected());
  SetCurrentUserPrompt(nullptr);
  ASSERT_EQ(prompt.Errors.size(), 1u);
  EXPECT_THAT(prompt.Errors[0], HasSubstr("Can't connect to server on '127.0.0.1'"));
}

TEST_F(TDBLogonTest, SwitchDatabaseChangesTheCurrentSchema) {
  if (!FReady) return;
  TDBLogon logon("Mysql");
  ASSERT_TRUE(logon.LogonFromParams(Params(FDb.Password)));
  logon.SwitchDatabase("information_schema");
  EXPECT_EQ(QueryText(logon.Connection(), "select database()"), "information_schema");
  // A failed switch leaves the earlier schema current.
  EXPECT_THROW(logon.SwitchDatabase("no_such_schema_x"), Error);
  EXPECT_EQ(QueryText(logon.Connection(), "select database()"), "information_schema");
}

TEST_F(TDBLogonTest, ASecondConnectionTakesTheSettingsAndTheCurrentSchema) {
  if (!FReady) return;
  TDBLogon logon("Mysql");
  // Before a logon there is no connection whose settings could be copied.
  EXPECT_THAT([&] { logon.NewSecondConnection(); }, ThrowsMessage<Error>(StrEq("Not connected to the database")));
  ASSERT_TRUE(logon.LogonFromParams(Params(FDb.Password)));
  logon.SwitchDatabase("information_schema");
  const std::unique_ptr<TUniConnection> second = logon.NewSecondConnection();
  EXPECT_NE(second->ConnectionId(), logon.Connection().ConnectionId());
  // The second connection starts in the schema that is current on the first connection, not the
  // one from the logon settings.
  EXPECT_EQ(QueryText(*second, "select database()"), "information_schema");
  EXPECT_EQ(second->Username(), FDb.User);
}

TEST_F(TDBLogonTest, TheCommandLineJobHasNoLogonDialog) {
  TDBLogon logon("Mysql");
  EXPECT_THAT([&] { logon.LogonWithDialog(); },
              ThrowsMessage<Error>(StrEq("The logon dialog is not available in the command-line job.")));
}

// No server check is needed, because nothing here connects. The factory's connection is the very
// object owned by its logon.
TEST_F(TDBLogonTest, IsTheLogonDriverOfTheDatabaseFactory) {
  const TDBObjectFactory factory("Mysql");
  ASSERT_NE(factory.Logon(), nullptr);
  EXPECT_EQ(factory.Connection(), &factory.Logon()->Connection());
  EXPECT_EQ(factory.LogonOption()->ClassName(), "TMysqlDBLogonOption");
  EXPECT_EQ(factory.Connection()->ProviderName(), "MySQL");
  EXPECT_FALSE(factory.Connection()->Connected()) << "building the factory opens nothing";
}

}  // namespace
}  // namespace corvina
