// The jobs of the built program against the test server: sessions, workspaces, SQL scripts,
// both logon roads, exit statuses and what reaches stderr.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "CliDbFixture.h"

namespace corvina {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Adds nothing of its own: Dir, Table, Log, Connection, Db, Count, LogonArgs and the session
// builders all come from CliDbFixture.
class CliJobsTest : public test::CliDbFixture {};

TEST_F(CliJobsTest, SessionWithItsOwnLogonLoadsAndReportsRejectedRows) {
  const std::string data = OrdersFile();
  // The session carries its own logon section, so no logon arguments or password environment are
  // passed.
  const std::string session = Dir.Write("orders.ldr", FileSessionLoad(data, Table->Name()) + TargetDBSection());
  const test::TCliRun run = test::RunCli({"session=" + session, "logfile=" + Log}, Dir.Path());
  // Status 2 means the job ran to its end but rejected rows: order 3 is dated 29/02/2026, which
  // does not exist because 2026 is no leap year, so three of the four rows land.
  EXPECT_EQ(run.Status, 2) << run.Stderr;
  EXPECT_EQ(Count(), "3");
  EXPECT_EQ(test::Scalar(Connection, "select amount from `" + Table->Name() + "` where order_id = 2"), "1234.50");
  EXPECT_EQ(test::Scalar(Connection, "select amount from `" + Table->Name() + "` where order_id = 4"), "NULL");
  EXPECT_EQ(test::Scalar(Connection, "select customer from `" + Table->Name() + "` where order_id = 4"),
            "O'Brien \"The Builder\"");
  EXPECT_EQ(test::Scalar(Connection, "select note from `" + Table->Name() + "` where order_id = 4"), "two\nlines")
      << "the lines of a multi-line value keep the line break of the file";

  const std::string log = test::TempDir::Read(Log);
  // The log ends its lines in \r\n, while stderr ends them in \n; the checks on each keep to its
  // own ending.
  EXPECT_THAT(log, HasSubstr("] [info]\t" + session + "\r\n"));
  EXPECT_THAT(log, HasSubstr("] Start Convert\r\n"));
  EXPECT_THAT(log, HasSubstr("] 3 records    Elapsed: "));
  EXPECT_THAT(log, HasSubstr(".  1 rows can not convert.\r\n"));
  EXPECT_THAT(log, HasSubstr("] Total Convert Records: 3\r\n"));
  EXPECT_THAT(log, HasSubstr("] End Convert\r\n"));
  EXPECT_THAT(log, Not(HasSubstr(Db.Password))) << "the logon section's password stays out of the log";
  // The log must be readable and writable by its owner only: the mode's permission bits, masked
  // with 0777, must equal 0600.
  struct stat st {};
  ASSERT_EQ(::stat(Log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_THAT(run.Stderr, HasSubstr("1 rows can not convert.\n"));
  EXPECT_EQ(run.Stdout, "");
  const std::string bad = Dir.File("orders_bad.txt");
  ASSERT_TRUE(std::filesystem::exists(bad));
  // Each field of the rejected row is quoted, and the reason for the rejection is appended as one
  // more quoted field.
  EXPECT_THAT(test::TempDir::Read(bad), HasSubstr("\"3\",\"29/02/2026\",\"Zeta\",\"45.00\",\"Date does not exist\""));
}

TEST_F(CliJobsTest, LogonFromArgumentsWithThePasswordInTheEnvironment) {
  const std::string data = Dir.Write("good.csv", "order_id,order_date,customer,amount,note\n1,01/02/2026,A,1.5,\n");
  const std::string session = Dir.Write("good.ldr", FileSessionLoad(data, Table->Name()));
  std::vector<std::string> args = LogonArgs();
  args.push_back("session=" + session);
  // Here the logon comes from the arguments, with the password passed only through the
  // environment.
  const test::TCliRun run = test::RunCli(args, Dir.Path(), PasswordEnv());
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  // A clean run prints nothing to stderr.
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(Count(), "1");
  EXPECT_FALSE(std::filesystem::exists(Log)) << "no logfile argument, no log";
}

TEST_F(CliJobsTest, PasswordFromAFile) {
  const std::string data = Dir.Write("good.csv", "order_id,order_date,customer,amount,note\n7,01/02/2026,A,1,\n");
  const std::string session = Dir.Write("good.ldr", FileSessionLoad(data, Table->Name()));
  std::vector<std::string> args = LogonArgs();
  args.push_back("session=" + session);
  // The trailing newline in the password file must not become part of the password, or the logon
  // would be refused.
  args.push_back("password_file=" + Dir.Write("pw", Db.Password + "\n"));
  const test::TCliRun run = test::RunCli(args, Dir.Path());
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(Count(), "1");
}

TEST_F(CliJobsTest, RefusedLogonFailsBeforeAnythingRuns) {
  const std::string session = Dir.Write("good.ldr", FileSessionLoad(OrdersFile(), Table->Name()));
  std::vector<std::string> args = LogonArgs();
  args.push_back("session=" + session);
  args.push_back("logfile=" + Log);
  // The same logon arguments, but with a wrong password in MYSQL_PWD: the run must stop with
  // status 1, write no [info] line to the log and load no row.
  const test::TCliRun run = test::RunCli(args, Dir.Path(), {{"MYSQL_PWD", "wrong-password"}});
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Stderr, StartsWith("[error]\tCan not via cmd login database " + Db.Schema + ". "));
  EXPECT_THAT(test::TempDir::Read(Log), Not(HasSubstr("[info]")));
  EXPECT_EQ(Count(), "0");
}

TEST_F(CliJobsTest, FolderSessionSummarisesItsFiles) {
  const std::string folder = Dir.Path() + "/branches";
  Dir.Write("branches/a.csv", "order_id,order_date,customer,amount,note\n1,01/03/2026,A,10,\n");
  Dir.Write("branches/b.csv", "order_id,order_date,customer,amount,note\n2,01/03/2026,B,x12,\n3,02/03/2026,B,5,\n");
  Dir.Write("branches/c.csv", "order_id,order_date,customer,amount,note\n4,01/03/2026,C,7,\n");
  Dir.Write("branches/readme.txt", "not loaded\n");
  const std::string session = Dir.Write("branches.ldm", FolderSessionLoad(folder, Table->Name()));
  std::vector<std::string> args = LogonArgs();
  args.push_back("session=" + session);
  args.push_back("logfile=" + Log);
  const test::TCliRun run = test::RunCli(args, Dir.Path(), PasswordEnv());
  // Three data files each add one row: a.csv 1, b.csv 1 of 2 (its x12 amount is rejected), c.csv
  // 1. readme.txt is not counted among the files, so the total is 3 files, 2 succeeded and 1
  // failed in part.
  EXPECT_EQ(run.Status, 2) << run.Stderr;
  EXPECT_EQ(Count(), "3");
  EXPECT_THAT(test::TempDir::Read(Log),
              AllOf(HasSubstr("] Total Convert Records: 3\r\n"), HasSubstr("] Total 3 files\r\n"),
                    HasSubstr("] Converted 3 files\r\n"), HasSubstr("] Succeeded 2 files\r\n"),
                    HasSubstr("] Failed (partly) 1 files\r\n"), HasSubstr("] Failed (partly) files:\r\n"),
                    HasSubstr("] " + folder + "/b.csv\r\n")));
}

TEST_F(CliJobsTest, MissingDataFileEndsTheJob) {
  const std::string missing = Dir.File("gone.csv");
  // The data file is never written, so the job must end before it loads anything.
  const std::string session = Dir.Write("gone.ldr", FileSessionLoad(missing, Table->Name()) + TargetDBSection());
  const test::TCliRun run = test::RunCli({"session=" + session, "logfile=" + Log}, Dir.Path());
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr, "[error]\tCan not find file: " + missing + "\n");
  EXPECT_THAT(test::TempDir::Read(Log), HasSubstr("] [error]\tCan not find file: " + missing + "\r\n"));
}

TEST_F(CliJobsTest, WorkspaceRunsEveryListedSessionOnOneLogon) {
  const std::string first = Dir.Write(
      "one.ldr", FileSessionLoad(Dir.Write("one.csv", "order_id,order_date,customer,amount,note\n1,01/02/2026,A,1,\n"),
                                 Table->Name()));
  const std::string upper = Dir.Write("two.LDR", FileSessionLoad(OrdersFile(), Table->Name()));
  const std::string third =
      Dir.Write("three.ldr",
                FileSessionLoad(Dir.Write("three.csv", "order_id,order_date,customer,amount,note\n9,01/02/2026,C,3,\n"),
                                Table->Name()));
  // The blank line between the first and second entries becomes an empty session name, which shows
  // as the double space in "session file:  not exists.".
  const std::string list = Dir.Write("list.txt", first + "\n\n" + upper + "\n" + third + "\n");
  std::vector<std::string> args = LogonArgs();
  args.push_back("workspace=" + list);
  args.push_back("logfile=" + Log);
  const test::TCliRun run = test::RunCli(args, Dir.Path(), PasswordEnv());
  EXPECT_EQ(run.Status, 1) << "a blank line and an upper-case extension are errors";
  EXPECT_EQ(Count(), "2") << "the good sessions still ran";
  // Each bad entry gets one line on stderr, in list order, and the entries after it still run.
  EXPECT_EQ(run.Stderr, "[error]\tsession file:  not exists.\n[error]\tinvalid session file: " + upper + "\n");
  const std::string log = test::TempDir::Read(Log);
  // The log names the workspace list itself and each session that ran.
  EXPECT_THAT(log, HasSubstr("] [info]\t" + list + "\r\n"));
  EXPECT_THAT(log, HasSubstr("] [info]\t" + third + "\r\n"));
}

TEST_F(CliJobsTest, SqlScriptRunsOnTheDestinationWithPasswordsMasked) {
  const std::string table = "`" + Table->Name() + "`";
  const std::string script = Dir.Write("load.sql", "insert into " + table +
                                                       " values (1, '2026-01-02', 'a', 1, null);\n"
                                                       "insert into " +
                                                       table +
                                                       " values (2, '2026-01-03', 'b', 2, null);\n"
                                                       "select password('top-secret-pw');\n");
  // Both job names run the script on the destination. The table is emptied before each run, so
  // each run must leave exactly its own two rows.
  for (const char* job : {"sql=", "dest_sql="}) {
    SCOPED_TRACE(job);
    Connection.ExecSQL("delete from " + table);
    std::vector<std::string> args = LogonArgs();
    args.push_back(job + script);
    args.push_back("logfile=" + Log);
    const test::TCliRun run = test::RunCli(args, Dir.Path(), PasswordEnv());
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_EQ(Count(), "2");
  }
  // Both runs append to the same log, so these checks cover the lines of both.
  const std::string log = test::TempDir::Read(Log);
  EXPECT_THAT(log, HasSubstr("] [info]\tstart execute sql.\r\n"));
  // The argument of password() is masked in the log; the secret itself must not appear anywhere in
  // it.
  EXPECT_THAT(log, HasSubstr("select password('********');"));
  EXPECT_THAT(log, Not(HasSubstr("top-secret-pw")));
  EXPECT_THAT(log, HasSubstr("] [info]\tend execute sql.\r\n"));
}

TEST_F(CliJobsTest, FailingStatementFailsTheScriptJob) {
  const std::string table = "`" + Table->Name() + "`";
  const std::string script = Dir.Write("bad.sql", "insert into " + table +
                                                      " values (1, '2026-01-02', 'a', 1, null);\n"
                                                      "insert into no_such_table_here values (1);\n"
                                                      "insert into " +
                                                      table + " values (2, '2026-01-03', 'b', 2, null);\n");
  std::vector<std::string> args = LogonArgs();
  args.push_back("sql=" + script);
  args.push_back("logfile=" + Log);
  const test::TCliRun run = test::RunCli(args, Dir.Path(), PasswordEnv());
  EXPECT_EQ(run.Status, 1);
  // The first insert is not rolled back when the script fails.
  EXPECT_EQ(Count(), "1") << "statements before the failing one stay applied";
  EXPECT_THAT(run.Stderr, StartsWith("[error]\texception: "));
  EXPECT_THAT(run.Stderr, HasSubstr("no_such_table_here"));
  // The end line is logged even though the script failed.
  EXPECT_THAT(test::TempDir::Read(Log), HasSubstr("] [info]\tend execute sql.\r\n"));
}

TEST_F(CliJobsTest, SourceScriptHasNoConnectionInThisProgram) {
  std::vector<std::string> args = LogonArgs();
  // source_sql is refused whatever the script holds; the run gets as far as the logon arguments
  // and then stops with status 1.
  args.push_back("source_sql=" + Dir.Write("a.sql", "select 1;"));
  const test::TCliRun run = test::RunCli(args, Dir.Path(), PasswordEnv());
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr, "[error]\tcan not execute sql file, check your parameter sql/source_sql/dest_sql.\n");
}

}  // namespace
}  // namespace corvina
