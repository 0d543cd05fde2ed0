/*
 * Writes the batch script for a session through TLogonBatchOptions and runs it as a program, with
 * the password only in MYSQL_PWD. It then checks the rows the script loaded and that the log file
 * exists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CliDbFixture.h"
#include "db/LogonOption.h"
#include "ui/tasks/logic/BatchOptions.h"

namespace corvina {
namespace {

class BatchScriptRunTest : public test::CliDbFixture {};

// The script the batch dialog writes, run as a scheduled job runs it: the session holds the
// logon without its password, which comes from MYSQL_PWD.
TEST_F(BatchScriptRunTest, ScriptLoadsTheTableWithThePasswordFromTheEnvironment) {
  // The quote, $HOME, backticks, percent sign and non-ASCII letters in the folder name break any
  // path the script leaves open to shell expansion or word splitting.
  const std::string folder = Dir.Path() + "/it's $HOME `x` 100% Müller";
  std::filesystem::create_directory(folder);
  const std::string data = folder + "/orders.csv";
  std::filesystem::copy_file(OrdersFile(), data);
  const std::string session = folder + "/orders.ldr";
  {
    std::ofstream out(session, std::ios::binary);
    out << FileSessionLoad(data, Table->Name());
  }
  TMysqlDBLogonOption logon;
  logon.Server = Db.Host;
  logon.Port = std::to_string(Db.Port);
  logon.Username = Db.User;
  logon.Password = Db.Password;
  logon.Database = Db.Schema;
  TLogonBatchOptions options(nullptr, &logon);
  options.SessionFile = session;
  options.LogFile = folder + "/orders.log";
  options.BatchFile = folder + "/orders.sh";
  ASSERT_TRUE(options.CheckOptions()) << options.Message;
  options.WriteBatch(CORVINA_CLI);

  const test::TCliRun run = test::RunProgram(options.BatchFile, {}, Dir.Path(), PasswordEnv());
  // OrdersFile has four rows and the 29/02/2026 one is rejected, so 3 rows load and the status is
  // 2.
  EXPECT_EQ(run.Status, 2) << run.Stderr;
  EXPECT_EQ(Count(), "3");
  EXPECT_TRUE(std::filesystem::exists(options.LogFile));
}

}  // namespace
}  // namespace corvina
