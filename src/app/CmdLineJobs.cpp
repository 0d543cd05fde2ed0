// The jobs of the database conversion program: logon, workspace, session, SQL script, sniff.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/CmdLineConsole.h"
#include "app/CmdLineOutputer.h"
#include "app/CmdLineProcessor.h"
#include "app/SessionObjectFactory.h"
#include "app/SniffJob.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionFiles.h"
#include "model/SourceOptions.h"
#include "model/SourceSetOptions.h"
#include "model/TableDestOptions.h"
#include "platform/EventPump.h"
#include "platform/IniFile.h"
#include "platform/ScriptFile.h"
#include "platform/StopSignals.h"
#include "run/IterativeConverter.h"
#include "run/LoadCheckpoint.h"
#include "run/SessionExecutor.h"
#include "text/SourceStream.h"

namespace corvina {

namespace {

// The error_code overload makes a path that cannot be examined count as no file, instead of
// throwing.
bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The names this program reads; every other name is ignored, with a warning.
constexpr const char* kJobNames[] = {"workspace", "session", "source_sql", "dest_sql", "sql", "sniff", "import"};
constexpr const char* kOtherNames[] = {"logfile", "format",    "resume", "save",
                                       "table",   "load_type", "key",    "connections"};
constexpr const char* kConnectionNames[] = {"server",   "port",          "database", "username",
                                            "password", "password_file", "unicode",  "servers"};

bool IsKnownName(const std::string& lowerName) {
  // Connection names also match with a "mysql_" prefix ("mysql_port" counts as "port"); job and
  // other names must match exactly. The caller lowercases the name.
  const std::string plain = lowerName.rfind("mysql_", 0) == 0 ? lowerName.substr(6) : lowerName;
  for (const char* name : kConnectionNames) {
    if (plain == name) return true;
  }
  for (const char* name : kJobNames) {
    if (lowerName == name) return true;
  }
  for (const char* name : kOtherNames) {
    if (lowerName == name) return true;
  }
  return false;
}

std::string JobListText() {
  std::string text;
  // Gives "workspace=, session=, source_sql=, dest_sql=, sql=, sniff=, import=".
  for (const char* name : kJobNames) text += std::string(text.empty() ? "" : ", ") + name + "=";
  return text;
}

// Why a session or workspace file named on the command line cannot be read, or empty. A missing
// file keeps the wording of the job log.
std::string JobFileProblem(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  // A status call that fails yields a not-found status, so any path that cannot be examined is
  // reported as " not exists.".
  if (!std::filesystem::exists(status)) return " not exists.";
  if (!std::filesystem::is_regular_file(status)) return " is not a file.";
  std::ifstream in(path, std::ios::binary);
  // errno still holds the reason the open failed.
  if (!in) return std::string(" can not be read: ") + std::strerror(errno) + ".";
  return {};
}

TDBLogon& LogonOf(TDBObjectFactory& factory) { return *factory.Logon(); }

// The job's pump: a stop signal stops the run at its next row.
class TSignalStopPump final : public TEventPump {
 public:
  explicit TSignalStopPump(TSessionExecutor& executor) : FExecutor(executor) {}
  // The signal flag stays set after it is seen, so FStopped makes Stop run only once, however
  // often the pump is called.
  void ProcessMessages() override {
    if (FStopped || !StopSignalReceived()) return;
    FStopped = true;
    FExecutor.Stop();
  }

 private:
  TSessionExecutor& FExecutor;  // borrowed
  bool FStopped = false;
};

struct TPumpScope {
  // The constructor installs the given pump and the destructor reinstalls the previous one.
  // Previous is a reference, so that pump must outlive the scope.
  explicit TPumpScope(TEventPump& pump) : Previous(CurrentEventPump()) { SetCurrentEventPump(&pump); }
  ~TPumpScope() { SetCurrentEventPump(&Previous); }
  TPumpScope(const TPumpScope&) = delete;
  TPumpScope& operator=(const TPumpScope&) = delete;
  TEventPump& Previous;
};

}  // namespace

// ---- TDBConvertCmdLineProcessor ----

bool TDBConvertCmdLineProcessor::Execute() {
  // Read first, because CheckJobFiles, Logon and HasSessionSection all use FSessionFile.
  FSessionFile = CmdParams().Value("session");
  WarnUnknownArguments();
  // Looking at a text file needs neither a server nor a logon.
  if (IsSniffJob()) {
    // With format=sql or any save= value the plan is run; otherwise the results go to standard
    // output. Failure goes into Result, and the true return stops the caller from treating it as a
    // bad command line.
    const bool plan = CmdParams().Value("format") == "sql" || !CmdParams().Value("save").empty();
    if (!(plan ? RunSniffPlan() : RunSniffJob(CmdParams(), stdout))) Result().Fail();
    return true;
  }
  if (!HasJob()) {
    Logger().Error("No job given: name one of " + JobListText() + " (see --help).");
    return false;
  }
  // A file named wrongly is the first thing to say, before a logon that may read it.
  if (!CheckJobFiles()) return false;
  // Logon runs before the stop signals are installed, so a signal during logon is not caught by
  // them.
  const bool loggedOn = Logon();
  if (!loggedOn) return false;
  InstallStopSignals();
  FWorkspaceFile = CmdParams().Value("workspace");
  // When several jobs are named, only one runs: import wins, then workspace, then session, then
  // the SQL files.
  if (!CmdParams().Value("import").empty()) {
    RunImport();
  } else if (!FWorkspaceFile.empty()) {
    RunWorkspace();
  } else if (!FSessionFile.empty()) {
    RunSession();
  } else {
    // The first of source_sql, dest_sql and sql that has a value wins, and it picks the target
    // "source", "dest" or "check".
    const std::pair<const char*, const char*> kSqlJobs[] = {
        {"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
    for (const auto& [name, target] : kSqlJobs) {
      FSqlFile = CmdParams().Value(name);
      FSqlTarget = target;
      if (!FSqlFile.empty()) break;
    }
    if (!FSqlFile.empty()) RunSqlFile();
  }
  // Always true here: a failed job is recorded in Result, not in the return value.
  return loggedOn;
}

bool TDBConvertCmdLineProcessor::HasJob() const {
  for (const char* job : kJobNames) {
    if (!CmdParams().Value(job).empty()) return true;
  }
  return false;
}

// The workspace when there is one, and the session file when it is the job or holds the logon.
bool TDBConvertCmdLineProcessor::CheckJobFiles() {
  const std::string workspace = CmdParams().Value("workspace");
  // The session file is checked only when it will be read: as the job with no workspace, or as the
  // logon source when no connection parameters are given. With workspace=w.txt, session=s.ini and
  // server=h, s.ini is not checked.
  const bool sessionUsed = !FSessionFile.empty() && (workspace.empty() || !CmdParams().HasConnectionParams());
  const std::pair<const std::string*, const char*> files[] = {{&workspace, "workspace file: "},
                                                              {&FSessionFile, "session file: "}};
  for (const auto& [path, what] : files) {
    if (path->empty() || (path == &FSessionFile && !sessionUsed)) continue;
    const std::string problem = JobFileProblem(*path);
    if (problem.empty()) continue;
    Logger().Error(what + *path + problem);
    return false;
  }
  return true;
}

// Named only: a mistyped name may hold a password in its value.
void TDBConvertCmdLineProcessor::WarnUnknownArguments() {
  // Arguments are numbered from 1 in the warning.
  const std::vector<std::string>& args = Params();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string name = TCmdLineParams::NameOf(args[i]);
    if (name.empty()) {
      if (args[i] == "--help" || args[i] == "--version") continue;
      Console().ErrorLine("[warn]\tArgument " + std::to_string(i + 1) +
                          " is ignored: it is not of the form name=value (see --help).");
    } else if (!IsKnownName(LowerAscii(name))) {
      Console().ErrorLine("[warn]\tArgument \"" + name + "\" is ignored: the name is not known (see --help).");
    }
  }
}

bool TDBConvertCmdLineProcessor::IsSniffJob() const {
  const TCmdLineParams& params = CmdParams();
  if (params.Value("sniff").empty()) return false;
  // Sniff is the job only when it is named alone; with any other job also named, that job runs
  // instead.
  for (const char* job : {"workspace", "session", "source_sql", "dest_sql", "sql", "import"}) {
    if (!params.Value(job).empty()) return false;
  }
  return true;
}

bool TDBConvertCmdLineProcessor::HasSessionSection(const std::string& section) const {
  if (FSessionFile.empty()) return false;
  return TMyIniFile(std::filesystem::absolute(FSessionFile).string()).SectionExists(section);
}

bool TDBConvertCmdLineProcessor::LogonSide(TDBObjectFactory& factory, const char* role) {
  const bool source = std::string(role) == "Source";
  TDBLogon& logon = LogonOf(factory);
  // Connection parameters win over the session file for both sides.
  if (CmdParams().HasConnectionParams()) return logon.LogonFromParams(Params());
  // The source side falls back to the target section only when one factory serves both sides; the
  // target side may always use it.
  if (source && HasSessionSection(kSourceDBSectionName)) return logon.LogonFromIni(FSessionFile, kSourceDBSectionName);
  const bool targetSection = !source || FSourceDBFactory == FDestDBFactory;
  if (targetSection && HasSessionSection(kTargetDBSectionName)) {
    return logon.LogonFromIni(FSessionFile, kTargetDBSectionName);
  }
  Logger().Error(std::string("Can not logon ") + role + " DB, no cmd params, no ini values.");
  return false;
}

bool TDBConvertCmdLineProcessor::Logon() {
  // With no database factory there is nothing to log on to, and that counts as success.
  if (FSourceDBFactory == nullptr && FDestDBFactory == nullptr) return true;
  try {
    if (FSourceDBFactory != nullptr && !LogonSide(*FSourceDBFactory, "Source")) return false;
    // A factory shared by both sides logs on once, as the source.
    if (FDestDBFactory != nullptr && FDestDBFactory != FSourceDBFactory) return LogonSide(*FDestDBFactory, "Target");
    return true;
  } catch (const std::exception& e) {
    Logger().Error(e.what());
    return false;
  }
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
  if (!IsExistingFile(FWorkspaceFile)) {
    Logger().Error("workspace file: " + FWorkspaceFile + " not exists.");
    Result().Fail();
    return;
  }
  Logger().Info(FWorkspaceFile);
  // The stop signal is checked between sessions, so after a stop no further session of the
  // workspace starts.
  for (const std::string& line : TWorkspaceList::ReadFile(FWorkspaceFile)) {
    if (StopSignalReceived()) break;
    // Overwritten for each listed session, so afterwards FSessionFile holds the last one run.
    FSessionFile = line;
    RunSession();
  }
}

void TDBConvertCmdLineProcessor::RunSession() {
  if (!IsExistingFile(FSessionFile)) {
    Logger().Error("session file: " + FSessionFile + " not exists.");
    Result().Fail();
    return;
  }
  Logger().Info(FSessionFile);
  if (SessionObjectFactory() == nullptr || !SessionObjectFactory()->IsSessionFile(FSessionFile)) {
    Logger().Error("invalid session file: " + FSessionFile);
    Result().Fail();
    return;
  }
  // An empty, binary or foreign file would otherwise run as a session of defaults only.
  if (!TMyIniFile(std::filesystem::absolute(FSessionFile).string()).SectionExists(kSessionSectionName)) {
    Logger().Error("invalid session file: " + FSessionFile + ", it has no [" + kSessionSectionName + "] section.");
    Result().Fail();
    return;
  }
  TConvertSessionCmdHandler(*SessionObjectFactory(), Console(), Result())
      .Run(FSessionFile, LogFileName(), ResumeAsked(), CmdParams().Value("connections"));
}

bool TDBConvertCmdLineProcessor::ResumeAsked() const {
  const std::string value = CmdParams().Value("resume");
  // Any value other than empty and "0" asks to resume: "1", "yes" and "00" all do.
  return !value.empty() && value != "0";
}

void TDBConvertCmdLineProcessor::RunSqlFile() {
  // The "check" target of sql= uses the source factory when there is one, else the destination
  // factory.
  TDBObjectFactory* factory = FSqlTarget == "source" ? FSourceDBFactory
                              : FSqlTarget == "dest"
                                  ? FDestDBFactory
                                  : (FSourceDBFactory != nullptr ? FSourceDBFactory : FDestDBFactory);
  if (factory == nullptr) {
    Logger().Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    Result().Fail();
    return;
  }
  Logger().Info("start execute sql.");
  try {
    const std::string sql = ReadScriptFile(FSqlFile);
    // Passwords are masked before the script goes into the job log.
    Logger().Info(MaskSqlPasswords(sql));
    if (!factory->SqlExecutor()->Execute(sql)) Result().Fail();
  } catch (const std::exception& e) {
    // A server message may quote the statement that failed.
    Logger().Error("exception: " + MaskSqlPasswords(e.what()));
    Result().Fail();
  }
  Logger().Info("end execute sql.");
}

// ---- TConvertSessionCmdHandler ----

namespace {

// A session whose source is standard input or a named pipe.
bool ReadsOnce(const TConvertSession& session) {
  if (!session.SourceSetOptions().HasSourceOptions()) return false;
  const auto* source = dynamic_cast<const TFileSourceOptions*>(&session.SourceSetOptions().SourceOptions());
  return source != nullptr && IsPipeSource(source->GetFile());
}

// connections=N: the rows of a table destination are written over N connections.
void UseConnections(TConvertSession& session, const std::string& text) {
  // A value that does not parse, or lies outside 1 to kMaxConnections, throws; Run then ends with
  // that exception before anything is executed.
  const std::optional<std::int32_t> count = ParseIniInteger(text);
  if (!count || *count < 1 || *count > TDestTableOptions::kMaxConnections) {
    throw Error("connections=" + text + " is not valid: a whole number from 1 to " +
                std::to_string(TDestTableOptions::kMaxConnections) + " is expected.");
  }
  TDestSetOptions& dest = session.DestSetOptions();
  auto* table = dest.HasDestOptions() ? dynamic_cast<TTableDestOptions*>(&dest.DestOptions()) : nullptr;
  // A destination that is not a table takes no notice of the value.
  if (table == nullptr) return;
  // Both the table options and the table structure are given the count.
  table->TableOptions().Connections = *count;
  table->TableStruct().SetConnections(*count);
}

}  // namespace

TConvertSessionCmdHandler::TConvertSessionCmdHandler(TSessionObjectFactory& factory, TCmdLineConsole& console,
                                                     TJobResult& result)
    : FSessionObjectFactory(factory), FConsole(console), FResult(result) {}

void TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFileName, bool resume,
                                    const std::string& connections) {
  const std::unique_ptr<TConvertSession> session = FSessionObjectFactory.LoadSession(sessionFile);
  if (!connections.empty()) UseConnections(*session, connections);
  TCmdLineOutputer outputer(FSessionObjectFactory.CreateOutputer(sessionFile, logFileName), FConsole);
  const std::unique_ptr<TSessionExecutor> executor = FSessionObjectFactory.CreateExecutor(sessionFile);
  auto* convert = dynamic_cast<TConvertSessionExecutor*>(executor.get());
  // Writes the reason to the session's log and to the console, and marks the job as failed.
  const auto refuse = [&](const std::string& text) {
    outputer.WriteLine(text);
    FConsole.ErrorLine("[error]\t" + text);
    FResult.Fail();
  };
  // Checkpoints serve a session of one file.
  const bool oneFile = session->TypeOptions().ConvertType != "TxtSetToTable";
  const TLoadCheckpoint checkpoint = TLoadCheckpoint::ForSession(sessionFile);
  std::optional<TCheckpointData> earlier;
  try {
    // A checkpoint that cannot be read stops the run before anything executes, whether or not
    // resume was asked for.
    earlier = checkpoint.Read();
  } catch (const std::exception& e) {
    refuse(e.what());
    return;
  }
  // The checks run in a fixed order: too many files, then a source that reads once, then a missing
  // checkpoint.
  if (resume && !oneFile) return refuse("Cannot resume " + sessionFile + ": only a session of one file can resume.");
  if (resume && ReadsOnce(*session))
    return refuse("Cannot resume " + sessionFile +
                  ": its source is standard input or a named pipe, which cannot be read again; run the session "
                  "from the start with the rows not yet loaded.");
  if (resume && !earlier)
    return refuse("Cannot resume " + sessionFile + ": no run of it was interrupted (no checkpoint).");
  // Without resume an earlier checkpoint only raises a warning. With Row 4999 the message names
  // row 5000 as the point to continue from.
  if (!resume && earlier) {
    const std::string text = "The last run of " + sessionFile + " was interrupted after " +
                             std::to_string(earlier->Committed) +
                             " committed rows: this run starts from the first row, so rows may be loaded twice "
                             "(resume=1 would continue from row " +
                             std::to_string(earlier->Row + 1) + ").";
    outputer.WriteLine(text);
    FConsole.ErrorLine("[warning]\t" + text);
  }
  // The checkpoint is a local, so its pointer is handed back to null below, before the checkpoint
  // goes out of scope.
  if (convert != nullptr && oneFile) convert->Converter().SetCheckpoint(&checkpoint, earlier, resume);
  executor->SetSession(session.get());
  executor->SetOutputer(&outputer);
  TSignalStopPump pump(*executor);
  bool executed = false;
  {
    const TPumpScope scope(pump);
    executed = executor->Execute();
  }
  if (convert != nullptr) convert->Converter().SetCheckpoint(nullptr, std::nullopt, false);
  if (!executed) {
    FResult.Fail();
    FConsole.ErrorLine("[error]\t" + outputer.LastLine());
  }
  // Outcomes are added even after a failed run, so rows already counted still appear in the
  // result.
  if (convert != nullptr) FResult.AddOutcomes(*convert);
  // Rows neither loaded nor rejected: the job did not do all it was asked.
  if (StopSignalReceived()) FResult.Fail();
}

}  // namespace corvina
