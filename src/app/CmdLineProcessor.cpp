/*
 * Drives one command-line job. It answers "--help" or "--version", opens the "cmdline" logger with
 * a file appender and a console appender, and checks that the log can be written. It then runs
 * Execute under a guard and records every failure in FResult, whose ExitStatus becomes the process
 * status. ParseParams must run before CheckLogFile and CheckLogComplete, because it creates the
 * console they write to. CloseLog detaches and frees what ParseParams built; the destructor calls
 * it again, and it returns at once once FLogger is null.
 */
#include "app/CmdLineProcessor.h"

#include <cstdio>

#include "app/App.h"
#include "app/CmdLineConsole.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "run/SessionExecutor.h"

namespace corvina {

namespace {

constexpr const char* kCmdLineLogger = "cmdline";
constexpr const char* kDefaultAppName = "corvina-cli";

// An empty name gives "corvina-cli".
std::string ProgramName(const std::string& appName) { return appName.empty() ? kDefaultAppName : appName; }

}  // namespace

// ---- TJobResult ----

void TJobResult::AddOutcomes(const TConvertSessionExecutor& executor) {
  // Fail outranks RejectRows in ExitStatus, so the order does not matter: one "Failed" and one
  // "Partly" outcome give 1. Other results leave the status unchanged.
  for (const TItemOutcome& outcome : executor.Outcomes()) {
    if (outcome.Result == "Failed") {
      Fail();
    } else if (outcome.Result == "Partly") {
      RejectRows();
    }
  }
}

// ---- TCmdLineProcessor ----

TCmdLineProcessor::TCmdLineProcessor(std::vector<std::string> args) : FParams(std::move(args)) {}

TCmdLineProcessor::~TCmdLineProcessor() { CloseLog(); }

bool TCmdLineProcessor::Process() {
  // A flag is answered on stdout without opening any log, and the status stays 0.
  if (AnswerFlag()) return true;
  if (!ParseParams()) {
    FResult.Fail();
    return false;
  }
  if (!CheckLogFile()) {
    FResult.Fail();
    // Detaches the appenders now; the destructor's later call then does nothing.
    CloseLog();
    return false;
  }
  bool result = false;
  try {
    result = Execute();
  } catch (const Abort&) {
    result = false;
  } catch (const std::exception& e) {
    Logger().Error(e.what());
    result = false;
  }
  // False means the job could not start (logon) or an error ended it.
  if (!result) FResult.Fail();
  // Runs before CloseLog so the console still exists for its error line.
  CheckLogComplete();
  CloseLog();
  return result;
}

// A log with holes is no record of the job: the scheduler that reads it must learn so.
void TCmdLineProcessor::CheckLogComplete() {
  if (FLogFileName.empty()) return;
  // Subtracting the count taken before the job leaves only this job's losses; 3 before and 5 after
  // gives 2.
  const std::int64_t dropped = DroppedLogLines(FLogFileName) - FDroppedBefore;
  if (dropped <= 0) return;
  FResult.Fail();
  FConsole->ErrorLine("[error]\tThe log file \"" + FLogFileName + "\" is incomplete: " + std::to_string(dropped) +
                      (dropped == 1 ? " line" : " lines") + " could not be written.");
}

bool TCmdLineProcessor::AnswerFlag() {
  const std::string appName = ProgramName(TApp::AppNameOf(TApp::ExePath()));
  if (FParams.HasFlag("--help")) {
    std::fputs(UsageText(appName).c_str(), stdout);
  } else if (FParams.HasFlag("--version")) {
    std::fputs(VersionText(appName).c_str(), stdout);
  } else {
    return false;
  }
  // Flushes so the text is out before the program ends.
  std::fflush(stdout);
  return true;
}

bool TCmdLineProcessor::ParseParams() {
  // Without arguments the job fails with status 1 and no log is opened; FLogger stays null, so
  // CloseLog is a no-op.
  if (FParams.Empty()) return false;
  FLogFileName = FParams.Value("logfile");
  // The logger is fetched by name and not owned here; only the two appenders added below are this
  // job's.
  FLogger = &TLog::GetLogger(kCmdLineLogger);
  FLogAppender = std::make_unique<TFileLogAppender>(FLogFileName);
  FLogAppender->SetThresholdInfo();
  FLogger->AddAppender(FLogAppender.get());
  // The console writes to stderr; ShowProgress comes from the options set before Process.
  FConsole = std::make_unique<TCmdLineConsole>(stderr, FConsoleOptions.ShowProgress);
  FConsoleAppender = std::make_unique<TConsoleLogAppender>(*FConsole);
  FLogger->AddAppender(FConsoleAppender.get());
  return true;
}

bool TCmdLineProcessor::CheckLogFile() {
  // Without a logfile argument there is nothing to check.
  if (FLogFileName.empty()) return true;
  // Taken before the job so CheckLogComplete can count only the lines lost during it.
  FDroppedBefore = DroppedLogLines(FLogFileName);
  const std::string problem = LogFileProblem(FLogFileName);
  if (problem.empty()) return true;
  // Straight to the console: the logger would try the file again.
  FConsole->ErrorLine("[error]\tCannot write log file \"" + FLogFileName + "\": " + problem + ".");
  return false;
}

void TCmdLineProcessor::CloseLog() {
  if (FLogger == nullptr) return;
  // Each appender is removed before it is freed, so the logger never keeps a pointer to a freed
  // appender.
  if (FLogAppender) FLogger->RemoveAppender(FLogAppender.get());
  if (FConsoleAppender) FLogger->RemoveAppender(FConsoleAppender.get());
  FLogAppender.reset();
  FConsoleAppender.reset();
  // The console is freed after the console appender that refers to it.
  FConsole.reset();
  FLogger = nullptr;
}

std::string TCmdLineProcessor::VersionText(const std::string& appName) {
  // CORVINA_VERSION is a compile-time macro.
  return ProgramName(appName) + " " + CORVINA_VERSION + "\n";
}

std::string TCmdLineProcessor::UsageText(const std::string& appName) {
  const std::string name = ProgramName(appName);
  return "Usage: " + name + " name=value ...\n" +
         "Runs one unattended import job and ends. Quote an argument that holds blanks as a whole.\n"
         "\n"
         "Jobs (only the first one given runs, in this order):\n"
         "  import=FILE         load a text file in one go: propose its layout and column types,\n"
         "                      create the table when it does not exist, load (Append unless\n"
         "                      load_type=append|replace|update|upsert, with key=FIELD for the\n"
         "                      last two); table=NAME (default: the file's name);\n"
         "                      save=NAME.ldr keeps the session for the next run; FILE may be\n"
         "                      - (standard input), a named pipe, or .gz .zst .bz2 .xz\n"
         "  workspace=FILE      run every session file listed in FILE, one path per line\n"
         "  session=FILE        run one session file (.ldr: a file into a table; .ldm: a folder)\n"
         "  source_sql=FILE     run a SQL script against the source connection\n"
         "  dest_sql=FILE       run a SQL script against the destination connection\n"
         "  sql=FILE            run a SQL script against the destination connection\n"
         "  sniff=FILE          show the layout, formats and column types proposed for a text file\n"
         "                      (no server needed; format=json for JSON, format=sql for the\n"
         "                      CREATE TABLE statement; save=NAME.ldr writes a session of it,\n"
         "                      with table= and the connection arguments)\n"
         "\n"
         "  resume=1            with session=: go on from where an interrupted run of the\n"
         "                      session stopped (a session of one file; not for Replace)\n"
         "\n"
         "Job log:\n"
         "  logfile=FILE        append the job's protocol to FILE (created with mode 0600)\n"
         "\n"
         "Connection (each also as mysql_NAME, which wins; without them the session file's\n"
         "[TargetDB] section is used):\n"
         "  server=HOST  port=N  database=NAME  username=NAME\n"
         "  password=TEXT       visible to other users in process lists; prefer one of:\n"
         "  password_file=FILE  the password is the first line of FILE\n"
         "                      (or the environment variable MYSQL_PWD)\n"
         "  unicode=True        kept for old batch files\n"
         "\n"
         "  --help              show this text\n"
         "  --version           show the version\n"
         "\n"
         "Exit status: 0 done, 1 failed (logon, files, SQL script, an item failed),\n"
         "2 finished with rejected rows. Errors also go to stderr; a progress line is shown\n"
         "on stderr when it is a terminal. SIGTERM or SIGINT ends the run at the next row,\n"
         "its rows committed, and logs the row to resume from (status 1).\n";
}

}  // namespace corvina
