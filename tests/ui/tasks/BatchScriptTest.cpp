/*
 * Tests the batch-script helpers and TLogonBatchOptions. BatchScriptText builds a /bin/sh script
 * that execs a program with session= and logfile= arguments, and WriteScriptFile writes it.
 * BatchProgram picks the command-line program, ChangeFileExtension proposes file names, and
 * HiddenOptionString masks the password. Scripts are really run through posix_spawn, so quoting is
 * judged by the arguments the shell passes on, not by reading the text. TLogonBatchOptions checks
 * its fields in a fixed order, and WriteBatch writes both the session file and the script.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/LogonOption.h"
#include "support/TempDir.h"
#include "ui/tasks/logic/BatchOptions.h"
#include "ui/tasks/logic/BatchScript.h"

// Passed to posix_spawn so the child runs with the test's own environment.
extern char** environ;

namespace corvina {
namespace {

// Runs a file as the kernel runs it (its #! line); the output goes through a file.
std::string RunFile(const std::string& path, const std::string& folder) {
  // Output goes to a file, not a pipe, so nothing has to be read while the child runs.
  const std::string out = folder + "/.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The only argument is the path itself as argv[0].
  std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number on failure. The text returned then matches no expectation,
  // and the test fails with a readable value.
  if (spawned != 0) return "cannot start";
  int status = 0;
  // Waits for the child to end, calling waitpid again whenever it returns an error.
  while (waitpid(pid, &status, 0) < 0) {
  }
  return test::TempDir::Read(out);
}

// Each word must end with a NUL: "a\0b\0" gives {"a", "b"}, and text after the last NUL is
// dropped.
std::vector<std::string> SplitAtNul(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

TEST(BatchScriptTest, AwkwardPathsReachTheProgramUnchanged) {
  const test::TempDir dir;
  // The program's own path holds a blank, a quote and a $. It prints each argument followed by a
  // NUL, so arguments with newlines still split unambiguously.
  const std::string standIn = dir.Write("stand in's $prog", "#!/bin/sh\nprintf '%s\\0' \"$@\"\n");
  // Must be executable so the kernel can run it through its #! line.
  ASSERT_EQ(chmod(standIn.c_str(), 0700), 0);
  // The names cover quotes, variable and command expansion, printf formats, a newline, non-ASCII
  // text, a backslash and shell operators.
  const std::vector<std::string> names = {
      "plain",           "with blanks",      "it's \"quoted\"", "$HOME and ${PATH}", "`touch pwned`",
      "$(touch pwned)",  "100%% done %d",    "new\nline",       "Müller Søhne",      "back\\slash ; & | *",
  };
  const std::string script = dir.File("run.sh");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string session = dir.Path() + "/" + name + ".ldr";
    const std::string log = dir.Path() + "/" + name + ".log";
    // The same script file is rewritten for each name.
    WriteScriptFile(script, BatchScriptText(standIn, "session", session, log));
    // Exactly two arguments must arrive, byte for byte.
    EXPECT_THAT(SplitAtNul(RunFile(script, dir.Path())), testing::ElementsAre("session=" + session, "logfile=" + log));
  }
  // Had the shell run either command substitution, a file named pwned would exist in the temp
  // folder or the working folder.
  EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(BatchScriptTest, ScriptIsOwnerOnlyExecutableAndReplacedWhole) {
  const test::TempDir dir;
  // The existing file is longer than the new script and readable by all. Leftover bytes or the old
  // mode would both show below.
  const std::string script = dir.Write("job.sh", std::string(500, 'x'));
  ASSERT_EQ(chmod(script.c_str(), 0644), 0);
  WriteScriptFile(script, BatchScriptText("/opt/c/corvina-cli", "session", "/d/a b.ldr", "/d/a b.log"));
  // The program and each argument are single-quoted after exec.
  EXPECT_EQ(test::TempDir::Read(script),
            "#!/bin/sh\nexec '/opt/c/corvina-cli' 'session=/d/a b.ldr' 'logfile=/d/a b.log'\n");
  struct stat info {};
  ASSERT_EQ(stat(script.c_str(), &info), 0);
  // The 07777 mask also catches setuid, setgid and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST(BatchScriptTest, ProgramIsTheCommandLineOneBesideTheRunningOne) {
  const test::TempDir dir;
  const std::string desktop = dir.Write("corvina", "");
  // Falls back to the running program when no corvina-cli is beside it, and also while that file
  // is not executable.
  EXPECT_EQ(BatchProgram(desktop), desktop) << "no corvina-cli beside it";
  const std::string cli = dir.Write("corvina-cli", "#!/bin/sh\n");
  EXPECT_EQ(BatchProgram(desktop), desktop) << "not executable";
  ASSERT_EQ(chmod(cli.c_str(), 0755), 0);
  EXPECT_EQ(BatchProgram(desktop), cli);
}

TEST(BatchScriptTest, ProposedNamesChangeOrAppendTheExtension) {
  struct Case {
    const char* Session;
    const char* Log;
  };
  // Only an extension in the last path part is replaced, and it is appended when there is none.
  // "a.b.c" loses only ".c". ".hidden" counts as an extension, giving "/d/.log".
  for (const Case& c : {Case{"/d/orders.ldr", "/d/orders.log"}, Case{"/d/orders", "/d/orders.log"},
                        Case{"/d.v2/orders", "/d.v2/orders.log"}, Case{"/d/a.b.c", "/d/a.b.log"},
                        Case{"/d/.hidden", "/d/.log"}, Case{"rel.ldr", "rel.log"}}) {
    EXPECT_EQ(ChangeFileExtension(c.Session, ".log"), c.Log) << c.Session;
  }
  EXPECT_EQ(ChangeFileExtension("/d/orders.ldr", ".sh"), "/d/orders.sh");
}

TEST(BatchScriptTest, OptionStringHidesThePasswordEvenWithAQuoteInIt) {
  TMysqlDBLogonOption logon;
  logon.Username = "ann";
  logon.Password = "se\"cr et";
  logon.Server = "db.local";
  logon.Database = "shop";
  // The option string starts with a blank and quotes each value. Port 3306 and unicode True are
  // the logon's defaults.
  EXPECT_EQ(HiddenOptionString(logon),
            " mysql_username=\"ann\" mysql_password=\"******\" mysql_server=\"db.local\" mysql_database=\"shop\""
            " mysql_port=\"3306\" mysql_unicode=\"True\"");
}

TEST(BatchOptionsTest, FirstFailedCheckWins) {
  TMysqlDBLogonOption logon;
  struct Case {
    const char* User;
    const char* Session;
    const char* Log;
    const char* Batch;
    const char* Message;
  };
  // Each case fills one more field, so the first empty field's message wins. On success the
  // message is empty and CheckOptions returns true.
  const Case cases[] = {
      {"", "", "", "", "Please enter Username."},
      {"ann", "", "", "", "Please enter sessoin file name."},
      {"ann", "s", "", "", "Please enter log file name."},
      {"ann", "s", "l", "", "Please enter batch file name."},
      {"ann", "s", "l", "b", ""},
  };
  for (const Case& c : cases) {
    logon.Username = c.User;
    logon.Password = "pw";
    logon.Server = "db";
    TLogonBatchOptions options(nullptr, &logon);
    options.SessionFile = c.Session;
    options.LogFile = c.Log;
    options.BatchFile = c.Batch;
    EXPECT_EQ(options.CheckOptions(), std::string(c.Message).empty()) << c.Message;
    EXPECT_EQ(options.Message, c.Message);
  }
}

TEST(BatchOptionsTest, SessionGetsTheLogonWithoutPasswordUnlessAsked) {
  const test::TempDir dir;
  TMysqlDBLogonOption logon;
  logon.Username = "ann";
  logon.Password = "secret";
  logon.SavePassword = true;
  logon.Server = "db.local";
  for (const bool save : {false, true}) {
    TLogonBatchOptions options(nullptr, &logon);
    // The session file already has other content, which must survive WriteBatch.
    options.SessionFile = dir.Write(save ? "with.ldr" : "without.ldr", "[Load]\nConvertType=TxtToTable\n");
    options.LogFile = dir.File("x.log");
    options.BatchFile = dir.File("x.sh");
    // The logon's SavePassword is set, yet the options' flag alone decides whether the password
    // reaches the file.
    options.SavePassword = save;
    options.WriteBatch("/opt/c/corvina-cli");
    TMysqlDBLogonOption read;
    ::unsetenv("MYSQL_PWD");
    read.LoadFromIni(options.SessionFile, "TargetDB");
    EXPECT_EQ(read.Server, "db.local");
    EXPECT_EQ(read.Password, save ? "secret" : "") << save;
    EXPECT_THAT(test::TempDir::Read(options.SessionFile), testing::HasSubstr("ConvertType=TxtToTable"));
    EXPECT_THAT(test::TempDir::Read(options.BatchFile), testing::HasSubstr("'logfile=" + options.LogFile + "'"));
    struct stat info {};
    ASSERT_EQ(stat(options.SessionFile.c_str(), &info), 0);
    // The session file ends up readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(logon.IniWithoutPassword) << "the flag is the dialog's for one write only";
}

}  // namespace
}  // namespace corvina
