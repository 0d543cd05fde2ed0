/*
 * Runs TDBConvertCmdLineProcessor on argument lists and checks its exit status, what it prints to
 * stdout and stderr, and the job log it writes. Run builds a processor, captures both streams
 * around Process and reads the log file if one was made. Most jobs fail before any database is
 * reached; the logon tests use a Mysql factory against port 1 of the loopback, which refuses the
 * connection at once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ClassRegistration.h"
#include "app/CmdLineProcessor.h"
#include "app/PelloraSessionObjectFactory.h"
#include "db/DBObjectFactory.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

// Jobs run through the processor of the program; these need no server: either no database
// factory is given (the logon has nothing to do) or the logon fails before a server is reached.
class TCmdLineProcessorTest : public ::testing::Test {
 protected:
  // Everything a test checks about one run; Log stays empty when no log file exists.
  struct TRun {
    bool Result = false;
    int Status = -1;
    std::string Stdout;
    std::string Stderr;
    std::string Log;
  };

  // Without a dest factory the logon has nothing to do, so the outcome depends on the job's files
  // alone; the streams are captured only around Process.
  TRun Run(std::vector<std::string> args, TDBObjectFactory* dest = nullptr) {
    TRun run;
    TDBConvertCmdLineProcessor processor(std::move(args));
    processor.SetDestDBFactory(dest);
    processor.SetSessionObjectFactory(&Factory);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    run.Result = processor.Process();
    run.Stderr = ::testing::internal::GetCapturedStderr();
    run.Stdout = ::testing::internal::GetCapturedStdout();
    run.Status = processor.ExitStatus();
    // The error_code overload keeps a failing existence check from throwing; Log then stays empty.
    std::error_code ec;
    if (std::filesystem::exists(Log, ec)) run.Log = test::TempDir::Read(Log);
    return run;
  }

  test::TempDir Dir;
  std::string Log = Dir.File("job.log");
  TPelloraSessionObjectFactory Factory;
};

// --help prints the usage to stdout, exits with 0, names every known argument and writes no log
// even when logfile= is given.
TEST_F(TCmdLineProcessorTest, HelpListsEveryKnownArgumentOnStdout) {
  const TRun run = Run({"--help", "logfile=" + Log});
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(run.Status, 0);
  EXPECT_THAT(run.Stdout, StartsWith("Usage: "));
  for (const char* name : {"workspace=", "session=", "source_sql=", "dest_sql=", "sql=", "sniff=", "format=json",
                           "logfile=", "server=", "port=", "database=", "username=", "password=", "password_file=",
                           "MYSQL_PWD", "unicode=", "mysql_", "--help", "--version"}) {
    SCOPED_TRACE(name);
    EXPECT_THAT(run.Stdout, HasSubstr(name));
  }
  EXPECT_EQ(run.Stderr, "");
  EXPECT_FALSE(std::filesystem::exists(Log)) << "--help runs no job";
}

TEST_F(TCmdLineProcessorTest, VersionPrintsTheVersion) {
  const TRun run = Run({"--version"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_THAT(run.Stdout, EndsWith(std::string(" ") + CORVINA_VERSION + "\n"));
  // VersionText is the program name, one blank, the version and a newline.
  EXPECT_EQ(TCmdLineProcessor::VersionText("corvina-cli"), std::string("corvina-cli ") + CORVINA_VERSION + "\n");
}

TEST_F(TCmdLineProcessorTest, NoArgumentsIsNoJob) {
  const TRun run = Run({});
  EXPECT_FALSE(run.Result);
  EXPECT_EQ(run.Status, 1);
}

// The folder of the log is checked first and never created; the message names both the file and
// the missing folder.
TEST_F(TCmdLineProcessorTest, LogFileInAMissingFolderStopsTheJobWithAClearMessage) {
  const std::string folder = Dir.File("no-such-folder");
  const TRun run = Run({"session=" + Dir.File("a.ldr"), "logfile=" + folder + "/job.log"});
  EXPECT_FALSE(run.Result);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Stderr, "[error]\tCannot write log file \"" + folder + "/job.log\": the folder \"" + folder +
                            "\" does not exist.\n");
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// The job log is created with mode 0600, read and write for the owner only; the error is written
// there with a timestamp and \r\n, and to stderr with \n.
TEST_F(TCmdLineProcessorTest, JobLogIsPrivateAndErrorsAlsoGoToStderr) {
  const std::string missing = Dir.File("missing.ldr");
  const TRun run = Run({"session=" + missing, "logfile=" + Log});
  EXPECT_FALSE(run.Result) << "the job cannot start";
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Log, MatchesRegex("\\[[-0-9 :]+\\] \\[error\\]\tsession file: " + missing + " not exists\\.\r\n"));
  EXPECT_EQ(run.Stderr, "[error]\tsession file: " + missing + " not exists.\n");
  struct stat st {};
  ASSERT_EQ(::stat(Log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Without logfile= nothing is written into the directory; its only entry is the home folder the
// TempDir holds.
TEST_F(TCmdLineProcessorTest, WithoutLogFileNothingIsWritten) {
  const TRun run = Run({"session=" + Dir.File("missing.ldr")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Stderr, HasSubstr("not exists."));
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(Dir.Path())) entries.push_back(entry.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"home"}) << "no file but the test's home";
}

// Messages of the jobs, one row per argument set; the log holds exactly these lines.
TEST_F(TCmdLineProcessorTest, JobMessages) {
  // Session files for the rows: an upper-case extension, a path with blanks, quotes and an equals
  // sign that is never created, a file without a [Load] section, an empty file and a binary one.
  const std::string upper = Dir.Write("daily.LDR", "[Load]\r\n");
  const std::string blanks = Dir.File("my \"daily\" sessions/a=b.ldr");
  const std::string noLoad = Dir.Write("logon-only.ldr", "[TargetDB]\r\nServer=db1\r\n");
  const std::string empty = Dir.Write("empty.ldr", "");
  // The explicit length of 13 keeps every byte, including embedded zeros, where the pointer-only
  // constructor would stop at the first zero.
  const std::string binary = Dir.Write("binary.ldr", std::string("\x7f"
                                                                 "ELF\x02\x01\0\0[Lo\xff\xfe",
                                                                 13));
  const auto noLoadError = [](const std::string& path) {
    return "[error]\tinvalid session file: " + path + ", it has no [Load] section.";
  };
  // The list starts with an empty line, then a missing session, then the upper-case one; each
  // line, the empty one included, is taken as a session path.
  const std::string workspace = Dir.Write("list.txt", "\r\n" + Dir.File("gone.ldr") + "\r\n" + upper + "\r\n");
  // The rows also fix the job rules: workspace= beats session=, session= beats sql=, the first of
  // repeated names counts, names ignore case, blanks around name and value are dropped, and an
  // empty job value counts as no job.
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // tag and text of each log line
    int status;
  } rows[] = {
      {"missing session",
       {"session=" + Dir.File("x.ldr")},
       {"[error]\tsession file: " + Dir.File("x.ldr") + " not exists."},
       1},
      {"extension compared exactly",
       {"session=" + upper},
       {"[info]\t" + upper, "[error]\tinvalid session file: " + upper},
       1},
      {"blanks, quotes and equals in a value",
       {" Session =  " + blanks + " \t"},
       {"[error]\tsession file: " + blanks + " not exists."},
       1},
      {"no Load section", {"session=" + noLoad}, {"[info]\t" + noLoad, noLoadError(noLoad)}, 1},
      {"empty session file", {"session=" + empty}, {"[info]\t" + empty, noLoadError(empty)}, 1},
      {"binary session file", {"session=" + binary}, {"[info]\t" + binary, noLoadError(binary)}, 1},
      {"missing workspace",
       {"workspace=" + Dir.File("w.txt")},
       {"[error]\tworkspace file: " + Dir.File("w.txt") + " not exists."},
       1},
      {"workspace lines taken as they are",
       {"workspace=" + workspace},
       {"[info]\t" + workspace, "[error]\tsession file:  not exists.",
        "[error]\tsession file: " + Dir.File("gone.ldr") + " not exists.", "[info]\t" + upper,
        "[error]\tinvalid session file: " + upper},
       1},
      {"workspace over session",
       {"session=" + Dir.File("s.ldr"), "workspace=" + Dir.File("w.txt")},
       {"[error]\tworkspace file: " + Dir.File("w.txt") + " not exists."},
       1},
      {"session over sql",
       {"sql=" + Dir.File("a.sql"), "session=" + Dir.File("s.ldr")},
       {"[error]\tsession file: " + Dir.File("s.ldr") + " not exists."},
       1},
      {"first occurrence counts",
       {"session=" + Dir.File("1.ldr"), "session=" + Dir.File("2.ldr")},
       {"[error]\tsession file: " + Dir.File("1.ldr") + " not exists."},
       1},
      {"no source database",
       {"source_sql=" + Dir.File("a.sql")},
       {"[error]\tcan not execute sql file, check your parameter sql/source_sql/dest_sql."},
       1},
      {"empty job value is no job",
       {"session=", "unknown=1", "noequals"},
       {"[error]\tNo job given: name one of workspace=, session=, source_sql=, dest_sql=, sql=, sniff=, import= (see --help)."},
       1},
      {"sniff of a missing file",
       {"sniff=" + Dir.File("none.csv")},
       {"[error]\tsniff file: " + Dir.File("none.csv") + " not exists."},
       1},
  };
  // Each row starts with no log file and adds logfile= last, so the log holds this row's lines
  // only.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(Log);
    std::vector<std::string> args = row.args;
    args.push_back("logfile=" + Log);
    const TRun run = Run(args);
    EXPECT_EQ(run.Status, row.status);
    std::vector<std::string> logged;
    for (std::size_t at = 0; at < run.Log.size();) {
      const std::size_t end = run.Log.find("\r\n", at);
      const std::string line = run.Log.substr(at, end - at);
      // Everything up to the first "] " is the timestamp, so a line such as "[time] [error]\tx"
      // keeps "[error]\tx".
      logged.push_back(line.substr(line.find("] ") + 2));
      at = end + 2;
    }
    EXPECT_EQ(logged, row.lines);
  }
}

// With a dest factory but neither connection arguments nor a [TargetDB] section the logon fails,
// and nothing after it is logged.
TEST_F(TCmdLineProcessorTest, TargetLogonWithoutParametersOrSectionFails) {
  // Each test that builds a Mysql factory registers the startup classes first.
  RegisterStartupClasses();
  TDBObjectFactory dest("Mysql");
  const std::string session = Dir.Write("a.ldr", "[Load]\r\nConvertType=TxtToTable\r\n");
  const TRun run = Run({"session=" + session, "logfile=" + Log}, &dest);
  EXPECT_FALSE(run.Result);
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Log, EndsWith("[error]\tCan not logon Target DB, no cmd params, no ini values.\r\n"));
  EXPECT_THAT(run.Log, Not(HasSubstr("[info]"))) << "nothing runs after a failed logon";
  EXPECT_EQ(run.Stderr, "[error]\tCan not logon Target DB, no cmd params, no ini values.\n");
}

// The section name matches in any case; the refusal from port 1 follows the text naming the ini
// logon and the database.
TEST_F(TCmdLineProcessorTest, LogonFromTheSessionSectionReportsTheServersRefusal) {
  RegisterStartupClasses();
  TDBObjectFactory dest("Mysql");
  // A section found without regard to case; port 1 on the loopback refuses at once.
  const std::string session =
      Dir.Write("a.ldr",
                "[Load]\r\nConvertType=TxtToTable\r\n[targetdb]\r\nServer=127.0.0.1\r\nPort=1\r\nUsername=u\r\n"
                "Password=p\r\nPasswordEncrypted=0\r\nDatabase=shop\r\n");
  const TRun run = Run({"session=" + session, "logfile=" + Log}, &dest);
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Log, HasSubstr("[error]\tCan not via ini login database shop. "));
  EXPECT_THAT(run.Stderr, StartsWith("[error]\tCan not via ini login database shop. "));
}

// Connection arguments take precedence over the section: the message names the cmd logon and
// fromcmd, not fromini.
TEST_F(TCmdLineProcessorTest, ConnectionParametersWinOverTheSection) {
  RegisterStartupClasses();
  TDBObjectFactory dest("Mysql");
  const std::string session = Dir.Write("a.ldr", "[TargetDB]\r\nServer=127.0.0.1\r\nDatabase=fromini\r\n");
  const TRun run = Run({"session=" + session, "logfile=" + Log, "server=127.0.0.1", "port=1", "database=fromcmd",
                        "username=u", "password=p"},
                       &dest);
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Log, HasSubstr("[error]\tCan not via cmd login database fromcmd. "));
}

// With a source factory set and no dest factory, it is the source logon that fails.
TEST_F(TCmdLineProcessorTest, SourceLogonIsTriedFirstWhereThereIsASourceDatabase) {
  RegisterStartupClasses();
  TDBObjectFactory source("Mysql");
  TDBConvertCmdLineProcessor processor({"session=" + Dir.Write("a.ldr", "[Load]\r\n"), "logfile=" + Log});
  processor.SetSourceDBFactory(&source);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(processor.Process());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[error]\tCan not logon Source DB, no cmd params, no ini values.\n");
  EXPECT_EQ(processor.ExitStatus(), 1);
}

// A mistake in the arguments is named first: no logon is tried (port 1 of the loopback would
// refuse it with a message of its own), and a value is never echoed (it may be a password).
TEST_F(TCmdLineProcessorTest, MistakesInTheArgumentsAreNamedBeforeAnyLogon) {
  RegisterStartupClasses();
  const std::string missing = Dir.File("missing.ldr");
  const std::vector<std::string> logon = {"server=127.0.0.1", "port=1", "username=u"};
  // Appends the logon arguments, so a row would reach a logon if the argument check let it
  // through.
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), logon.begin(), logon.end());
    return args;
  };
  const std::string noJob =
      "[error]\tNo job given: name one of workspace=, session=, source_sql=, dest_sql=, sql=, sniff=, import= (see --help).\n";
  // Unknown names and nameless arguments are warned about by name or position only, then the
  // missing job is reported; known names match in any case and with the mysql_ prefix.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string stderrText;
  } rows[] = {
      {"missing session, logon from it", {"session=" + missing}, "[error]\tsession file: " + missing + " not exists.\n"},
      {"missing session, logon from arguments", with({"session=" + missing}),
       "[error]\tsession file: " + missing + " not exists.\n"},
      {"session that is a folder", with({"session=" + Dir.Path()}),
       "[error]\tsession file: " + Dir.Path() + " is not a file.\n"},
      {"missing workspace", with({"workspace=" + Dir.File("w.txt"), "session=" + missing}),
       "[error]\tworkspace file: " + Dir.File("w.txt") + " not exists.\n"},
      {"mistyped job and password names", with({"sesion=" + missing, "Pasword=secret"}),
       "[warn]\tArgument \"sesion\" is ignored: the name is not known (see --help).\n"
       "[warn]\tArgument \"Pasword\" is ignored: the name is not known (see --help).\n" +
           noJob},
      {"argument without a name", with({"secret"}),
       "[warn]\tArgument 1 is ignored: it is not of the form name=value (see --help).\n" + noJob},
      {"known names in any case and with the prefix", with({"MYSQL_Database=d", "mysql_password_file=f", "Format=json"}),
       noJob},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TDBObjectFactory dest("Mysql");
    const TRun run = Run(row.args, &dest);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Stderr, row.stderrText);
    // No row may echo the value secret, whichever argument carried it.
    EXPECT_THAT(run.Stderr, Not(HasSubstr("secret")));
  }
}

// The exit status is the worst outcome so far: 0 when clean, 2 for rejected rows, 1 for a failure,
// and rows rejected after a failure keep it at 1.
TEST(TJobResult, WorstOutcomeWins) {
  TJobResult result;
  EXPECT_EQ(result.ExitStatus(), 0);
  result.RejectRows();
  EXPECT_EQ(result.ExitStatus(), 2);
  result.Fail();
  result.RejectRows();
  EXPECT_EQ(result.ExitStatus(), 1);
}

}  // namespace
}  // namespace corvina
