// The jobs of the database conversion program: logon, workspace, session, SQL script, sniff.
#include <cstdio>
#include <filesystem>

#include "app/CmdLineConsole.h"
#include "app/CmdLineOutputer.h"
#include "app/CmdLineProcessor.h"
#include "app/SessionObjectFactory.h"
#include "app/SniffJob.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "model/ConvertSession.h"
#include "model/SessionFiles.h"
#include "platform/IniFile.h"
#include "platform/ScriptFile.h"
#include "run/SessionExecutor.h"

namespace corvina {

namespace {

bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

TDBLogon& LogonOf(TDBObjectFactory& factory) { return *factory.Logon(); }

}  // namespace

// ---- TDBConvertCmdLineProcessor ----

bool TDBConvertCmdLineProcessor::Execute() {
  FSessionFile = CmdParams().Value("session");
  // Looking at a text file needs neither a server nor a logon.
  if (IsSniffJob()) {
    if (!RunSniffJob(CmdParams(), stdout)) Result().Fail();
    return true;
  }
  const bool loggedOn = Logon();
  if (!loggedOn) return false;
  FWorkspaceFile = CmdParams().Value("workspace");
  if (!FWorkspaceFile.empty()) {
    RunWorkspace();
  } else if (!FSessionFile.empty()) {
    RunSession();
  } else {
    const std::pair<const char*, const char*> kSqlJobs[] = {
        {"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
    for (const auto& [name, target] : kSqlJobs) {
      FSqlFile = CmdParams().Value(name);
      FSqlTarget = target;
      if (!FSqlFile.empty()) break;
    }
    if (!FSqlFile.empty()) RunSqlFile();
  }
  return loggedOn;
}

bool TDBConvertCmdLineProcessor::IsSniffJob() const {
  const TCmdLineParams& params = CmdParams();
  if (params.Value("sniff").empty()) return false;
  for (const char* job : {"workspace", "session", "source_sql", "dest_sql", "sql"}) {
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
  if (CmdParams().HasConnectionParams()) return logon.LogonFromParams(Params());
  if (source && HasSessionSection(kSourceDBSectionName)) return logon.LogonFromIni(FSessionFile, kSourceDBSectionName);
  const bool targetSection = !source || FSourceDBFactory == FDestDBFactory;
  if (targetSection && HasSessionSection(kTargetDBSectionName)) {
    return logon.LogonFromIni(FSessionFile, kTargetDBSectionName);
  }
  Logger().Error(std::string("Can not logon ") + role + " DB, no cmd params, no ini values.");
  return false;
}

bool TDBConvertCmdLineProcessor::Logon() {
  if (FSourceDBFactory == nullptr && FDestDBFactory == nullptr) return true;
  try {
    if (FSourceDBFactory != nullptr && !LogonSide(*FSourceDBFactory, "Source")) return false;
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
  for (const std::string& line : TWorkspaceList::ReadFile(FWorkspaceFile)) {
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
  TConvertSessionCmdHandler(*SessionObjectFactory(), Console(), Result()).Run(FSessionFile, LogFileName());
}

void TDBConvertCmdLineProcessor::RunSqlFile() {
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

TConvertSessionCmdHandler::TConvertSessionCmdHandler(TSessionObjectFactory& factory, TCmdLineConsole& console,
                                                     TJobResult& result)
    : FSessionObjectFactory(factory), FConsole(console), FResult(result) {}

void TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFileName) {
  const std::unique_ptr<TConvertSession> session = FSessionObjectFactory.LoadSession(sessionFile);
  TCmdLineOutputer outputer(FSessionObjectFactory.CreateOutputer(sessionFile, logFileName), FConsole);
  const std::unique_ptr<TSessionExecutor> executor = FSessionObjectFactory.CreateExecutor(sessionFile);
  executor->SetSession(session.get());
  executor->SetOutputer(&outputer);
  if (!executor->Execute()) {
    FResult.Fail();
    FConsole.ErrorLine("[error]\t" + outputer.LastLine());
  }
  if (const auto* convert = dynamic_cast<const TConvertSessionExecutor*>(executor.get())) FResult.AddOutcomes(*convert);
}

}  // namespace corvina
