#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/CmdLineParams.h"

namespace corvina {

class TCmdLineConsole;
class TConsoleLogAppender;
class TConvertSessionExecutor;
class TDBConvertObjectFactory;
class TDBObjectFactory;
class TFileLogAppender;
class TLogger;
class TSessionObjectFactory;

// What a job tells the scheduler that started it. The worst result of all the job's steps wins.
class TJobResult {
 public:
  static constexpr int kDone = 0;
  static constexpr int kFailed = 1;
  static constexpr int kRejectedRows = 2;

  void Fail() { FFailed = true; }
  void RejectRows() { FRejected = true; }
  // From the executor's outcome of each item: "Failed" fails, "Partly" rejects rows.
  void AddOutcomes(const TConvertSessionExecutor& executor);
  bool Failed() const { return FFailed; }
  int ExitStatus() const { return FFailed ? kFailed : (FRejected ? kRejectedRows : kDone); }

 private:
  bool FFailed = false;
  bool FRejected = false;
};

// One unattended job: the arguments, the job log ("cmdline" logger) and the exit status.
class TCmdLineProcessor {
 public:
  // Options of the job log and the console; the tests and the program set them alike.
  struct TConsoleOptions {
    bool ShowProgress = false;  // the program asks for it when stderr is a terminal
  };

  explicit TCmdLineProcessor(std::vector<std::string> args);
  virtual ~TCmdLineProcessor();
  TCmdLineProcessor(const TCmdLineProcessor&) = delete;
  TCmdLineProcessor& operator=(const TCmdLineProcessor&) = delete;

  // The job proper.
  virtual bool Execute() { return false; }

  // "--help" and "--version", then the job inside a guard; an escaping error is logged.
  bool Process();
  bool CanProcess() const { return true; }
  // False without arguments; otherwise opens the job log.
  bool ParseParams();
  void SetSessionObjectFactory(TSessionObjectFactory* factory) { FSessionObjectFactory = factory; }  // borrowed
  void SetConsoleOptions(TConsoleOptions options) { FConsoleOptions = options; }

  const std::vector<std::string>& Params() const { return FParams.Args(); }
  const std::string& LogFileName() const { return FLogFileName; }
  int ExitStatus() const { return FResult.ExitStatus(); }

  // The usage text of "--help" and the line of "--version".
  static std::string UsageText(const std::string& appName);
  static std::string VersionText(const std::string& appName);

 protected:
  TLogger& Logger() const { return *FLogger; }
  const TCmdLineParams& CmdParams() const { return FParams; }
  TSessionObjectFactory* SessionObjectFactory() const { return FSessionObjectFactory; }
  TCmdLineConsole& Console() const { return *FConsole; }
  TJobResult& Result() { return FResult; }

 private:
  bool AnswerFlag();
  // The job log must be writable before the job starts: a scheduler would never see why not.
  bool CheckLogFile();
  // Fails the job, with a line on stderr, when lines of its log could not be written.
  void CheckLogComplete();
  void CloseLog();

  TCmdLineParams FParams;
  std::string FLogFileName;
  TSessionObjectFactory* FSessionObjectFactory = nullptr;  // borrowed
  TLogger* FLogger = nullptr;
  std::unique_ptr<TFileLogAppender> FLogAppender;
  std::int64_t FDroppedBefore = 0;  // lines of the log dropped before this job
  TConsoleOptions FConsoleOptions;
  std::unique_ptr<TCmdLineConsole> FConsole;
  std::unique_ptr<TConsoleLogAppender> FConsoleAppender;
  TJobResult FResult;
};

// The job of the database conversion program: logon, then a workspace, a session, a SQL script
// file, or the look at a text file that needs no server.
class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
 public:
  using TCmdLineProcessor::TCmdLineProcessor;

  bool Execute() override;

  void SetSourceDBFactory(TDBObjectFactory* factory) { FSourceDBFactory = factory; }                   // borrowed
  void SetDestDBFactory(TDBObjectFactory* factory) { FDestDBFactory = factory; }                       // borrowed
  void SetSourceConvertFactory(TDBConvertObjectFactory* factory) { FSourceConvertFactory = factory; }  // borrowed
  void SetDestConvertFactory(TDBConvertObjectFactory* factory) { FDestConvertFactory = factory; }      // borrowed

  const std::string& WorkspaceFile() const { return FWorkspaceFile; }
  const std::string& SessionFile() const { return FSessionFile; }
  const std::string& SqlFile() const { return FSqlFile; }
  const std::string& SqlTarget() const { return FSqlTarget; }

 private:
  bool Logon();
  bool LogonSide(TDBObjectFactory& factory, const char* role);
  bool HasSessionSection(const std::string& section) const;
  void RunWorkspace();
  void RunSession();
  void RunSqlFile();
  bool IsSniffJob() const;
  // "sniff=FILE" with "format=sql" or "save=": the proposal's CREATE TABLE or session file.
  bool RunSniffPlan();
  // "import=FILE": the table made when missing, then a session of the proposal run.
  void RunImport();
  bool HasJob() const;
  bool CheckJobFiles();
  void WarnUnknownArguments();
  bool ResumeAsked() const;

  std::string FWorkspaceFile;
  std::string FSessionFile;
  std::string FSqlFile;
  std::string FSqlTarget;
  TDBObjectFactory* FSourceDBFactory = nullptr;              // borrowed
  TDBObjectFactory* FDestDBFactory = nullptr;                // borrowed
  TDBConvertObjectFactory* FSourceConvertFactory = nullptr;  // borrowed
  TDBConvertObjectFactory* FDestConvertFactory = nullptr;    // borrowed
};

// Runs one session file of a job: load, log outputer, executor, run.
class TConvertSessionCmdHandler {
 public:
  TConvertSessionCmdHandler(TSessionObjectFactory& factory, TCmdLineConsole& console, TJobResult& result);

  // Errors while loading the session propagate; those of the run are the executor's to report.
  // With resume, a session interrupted before goes on from its checkpoint. connections (the
  // argument's text, empty: none) overrides the session's number of writing connections.
  void Run(const std::string& sessionFile, const std::string& logFileName, bool resume = false,
           const std::string& connections = {});

 private:
  TSessionObjectFactory& FSessionObjectFactory;  // borrowed
  TCmdLineConsole& FConsole;                     // borrowed
  TJobResult& FResult;                           // borrowed
};

}  // namespace corvina
