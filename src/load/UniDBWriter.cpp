#include "load/UniDBWriter.h"

#include <optional>

#include "base/CommitJournal.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "db/PreparedTransactions.h"
#include "db/SessionList.h"
#include "db/UniConnection.h"
#include "load/BatchOperateExecutor.h"
#include "load/BatchWorker.h"
#include "load/ExecutorSupport.h"
#include "load/OneByOneExecutor.h"
#include "load/ParallelBatchExecutor.h"
#include "load/SqlCreator.h"
#include "tables/TableStruct.h"

namespace corvina {
namespace {

constexpr const char* kStrictMode = "STRICT_TRANS_TABLES";

bool HasModeWord(const std::string& mode, const std::string& word) {
  std::size_t start = 0;
  while (start <= mode.size()) {
    const std::size_t comma = mode.find(',', start);
    const std::size_t end = comma == std::string::npos ? mode.size() : comma;
    if (mode.compare(start, end - start, word) == 0) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

// The session's SQL mode with strict checking; whether it had to be changed (old: the mode before).
bool MakeStrict(TUniConnection& connection, std::string& old) {
  const std::string mode = SessionVariable(connection, "sql_mode");
  if (HasModeWord(mode, kStrictMode) || HasModeWord(mode, "STRICT_ALL_TABLES")) return false;
  const std::string strict = mode.empty() ? std::string(kStrictMode) : mode + "," + kStrictMode;
  connection.ExecSQL("set session sql_mode = '" + connection.EscapeString(strict) + "'");
  old = mode;
  TLog::GetGlobal().Info("SQL mode of the load session: " + strict);
  return true;
}

}  // namespace

TUniDBWriter::TUniDBWriter() : FQuery(std::make_unique<TUniQuery>()) {}

TUniDBWriter::~TUniDBWriter() {
  FExecutor.reset();
  try {
    RestoreSessionMode();
  } catch (const std::exception& e) {
    TLog::GetGlobal().Error(std::string("Restoring the SQL mode failed: ") + e.what());
  }
}

void TUniDBWriter::SetConnection(TUniConnection* connection) {
  FQuery->SetConnection(connection);
  SqlCreator().SetConnection(connection);
}

void TUniDBWriter::ChooseStrategy() { FStrategy = kOneByOne; }

void TUniDBWriter::BeforeWork() {
  FRowCounter = 0;
  FUnmatchedRows = 0;
  if (FieldNames().empty()) throw Error("FieldNames is not init.");
  if (Connection() == nullptr) throw Error(ClassName() + ".BeforeWork: no connection");
  SqlCreator().SetConnection(Connection());
  SqlCreator().Prepare();
  CheckUpdateKey();
  MakeSessionStrict();
  if (LowerAscii(RequireTableStruct().LoadType()) == "replace") ClearTable();
  BeginExecutor();
}

void TUniDBWriter::BeginExecutor() {
  ChooseStrategy();
  const std::vector<TUniConnection*> helpers = OpenHelpers();
  if (!helpers.empty()) {
    FExecutor = std::make_unique<TParallelBatchExecutor>(helpers, FArrayBinding);
  } else if (FStrategy == kBatchOperate) {
    auto batch = std::make_unique<TBatchOperateExecutor>();
    batch->SetArrayBinding(FArrayBinding);
    FExecutor = std::move(batch);
  } else {
    FExecutor = std::make_unique<TOneByOneExecutor>();
  }
  FExecutor->SetCreator(&SqlCreator());
  FExecutor->SetFieldNames(FieldNames());
  FExecutor->SetQuery(FQuery.get());
  UseCommitJournal();
  FExecutor->Begin();
}

// A new session after a lost connection: its mode is made strict again; the open rows of the old
// one are gone with it, and the executor of a lock conflict rolls its own back.
void TUniDBWriter::RestartWork() {
  if (FExecutor) FUnmatchedRows += FExecutor->UnmatchedRows();
  FExecutor.reset();
  TUniConnection& connection = *Connection();
  if (!connection.Connected()) {
    connection.Connect();
    FModeChanged = false;
  }
  SqlCreator().SetConnection(&connection);
  MakeSessionStrict();
  BeginExecutor();
}

std::vector<TUniConnection*> TUniDBWriter::OpenHelpers() {
  const std::int32_t wanted = RequireTableStruct().Connections();
  if (wanted <= 1) {
    CloseHelpers();
    return {};
  }
  if (FStrategy != kBatchOperate) {
    CloseHelpers();
    TLog::GetLogger("cmdline").Info("The rows are written over one connection: they are written row by row.");
    return {};
  }
  TUniConnection& main = *Connection();
  std::optional<std::string> mode;  // the destination session's, read once when a helper connects
  FHelpers.resize(static_cast<std::size_t>(wanted - 1));
  std::vector<TUniConnection*> helpers;
  std::vector<TServerSession> sessions;
  for (std::size_t i = 0; i < FHelpers.size(); ++i) {
    std::unique_ptr<TUniConnection>& helper = FHelpers[i];
    if (!helper) helper = std::make_unique<TUniConnection>();
    if (!helper->Connected()) {
      // The destination's logon: through the same tunnel end, or to its entry of the server list.
      helper->CopySettingsFrom(main);
      std::string host;
      int port = 0;
      if (TUniConnection::ServerOfList(main.Servers(), i + 1, host, port)) {
        helper->SetServer(host);
        helper->SetPort(port);
      }
      helper->Connect();
      // The same mode as the destination session (strict, and its quoting of literals).
      if (!mode) mode = SessionVariable(main, "sql_mode");
      helper->ExecSQL("set session sql_mode = '" + helper->EscapeString(*mode) + "'");
    }
    helpers.push_back(helper.get());
    sessions.push_back({helper->Server(), helper->Port(), helper->ConnectionId()});
  }
  main.HelperSessions()->Set(std::move(sessions));
  TLog::GetLogger("cmdline").Info("The rows are written over " + std::to_string(wanted) + " connections.");
  return helpers;
}

void TUniDBWriter::CloseHelpers() {
  if (Connection() != nullptr) Connection()->HelperSessions()->Set({});
  FHelpers.clear();
}

void TUniDBWriter::UseCommitJournal() {
  for (const std::unique_ptr<TUniConnection>& helper : FHelpers) helper->SetCommitJournal(nullptr);
  TUniConnection& connection = *Connection();
  connection.SetCommitJournal(nullptr);
  std::string why;
  if (FJournal == nullptr || !CanResume(why)) return;
  if (!SupportsTwoPhaseCommit(connection)) {
    if (!FJournal->DecidedTransaction().empty()) {
      throw Error("The interrupted run left its last commit prepared (" + FJournal->DecidedTransaction() +
                  "), and this connection cannot complete it: the server does not list prepared transactions "
                  "to this user");
    }
    const std::string onePhase =
        "Commits are made in one phase: the server does not offer two-phase commits to this user, so a run killed "
        "during a commit may load that commit's rows again on resume.";
    TLog::GetGlobal().Info(onePhase);
    TLog::GetLogger("cmdline").Info(onePhase);  // the job log: a cluster node never offers them
    return;
  }
  const std::string settled =
      SettlePreparedTransactions(connection, FJournal->TransactionPrefix(), FJournal->DecidedTransaction());
  if (!settled.empty()) TLog::GetGlobal().Info(settled);
  connection.SetCommitJournal(FJournal);
  for (const std::unique_ptr<TUniConnection>& helper : FHelpers) {
    // A server of its own holds its own prepared transactions.
    if (helper->Server() != connection.Server() || helper->Port() != connection.Port()) {
      const std::string own =
          SettlePreparedTransactions(*helper, FJournal->TransactionPrefix(), FJournal->DecidedTransaction());
      if (!own.empty()) TLog::GetGlobal().Info(own);
    }
    helper->SetCommitJournal(FJournal);
  }
}

bool TUniDBWriter::CanResume(std::string& why) const {
  if (LowerAscii(RequireTableStruct().LoadType()) != "replace") return true;
  why = "a Replace empties the table when it starts";
  return false;
}

// "Update" without a key among the mapped fields would rewrite every row of the table.
void TUniDBWriter::CheckUpdateKey() const {
  const TTableStruct& table = RequireTableStruct();
  if (LowerAscii(table.LoadType()) != "update") return;
  for (const std::string& name : table.FieldNames()) {
    if (!table.UpdateKey().empty() && SameTextAscii(name, table.UpdateKey())) return;
  }
  throw Error("The load type Update needs a key field among the mapped fields; key: \"" + table.UpdateKey() + "\"");
}

void TUniDBWriter::ClearTable() {
  TUniConnection& connection = *Connection();
  // Both may wait for another session's locks: on a worker, pumped, so that Stop ends them.
  try {
    TBatchWorker::RunPumped([&] { connection.ExecSQL(SqlCreator().TruncateSql()); });
    return;
  } catch (const TDBError& e) {
    if (e.ConnectionLost() || e.QueryKilled()) throw;
    TLog::GetGlobal().Debug(std::string("Truncate failed, deleting instead: ") + e.what());
  }
  TBatchWorker::RunPumped([&] { connection.ExecSQL(SqlCreator().DeleteAllSql()); });
  // With autocommit off the delete would share the load's transaction, and a failed batch,
  // rolled back with it, would bring the old rows back.
  if (connection.InTransaction()) connection.Commit();
}

// A value that does not fit its column must be a row error, never a silently cut or zeroed
// value, so the load runs with strict checking in its own session.
void TUniDBWriter::MakeSessionStrict() {
  if (MakeStrict(*Connection(), FOldSqlMode)) FModeChanged = true;
}

void TUniDBWriter::RestoreSessionMode() {
  if (!FModeChanged) return;
  FModeChanged = false;
  TUniConnection* connection = Connection();
  if (connection == nullptr || !connection->Connected()) return;
  connection->ExecSQL("set session sql_mode = '" + connection->EscapeString(FOldSqlMode) + "'");
}

void TUniDBWriter::AfterWork() {
  struct TRelease {
    TUniDBWriter& Writer;
    ~TRelease() {
      Writer.FExecutor.reset();
      try {
        TUniConnection* connection = Writer.Connection();
        if (connection != nullptr) connection->SetCommitJournal(nullptr);
      } catch (const std::exception& e) {
        TLog::GetGlobal().Error(std::string("Rolling back the open transaction failed: ") + e.what());
      }
      Writer.CloseHelpers();
      try {
        Writer.RestoreSessionMode();
      } catch (const std::exception& e) {
        TLog::GetGlobal().Error(std::string("Restoring the SQL mode failed: ") + e.what());
      }
    }
  } release{*this};
  if (!FExecutor) return;
  FExecutor->End();
  FUnmatchedRows += FExecutor->UnmatchedRows();
  ReportUnmatchedRows();
}

void TUniDBWriter::ReportUnmatchedRows() const {
  if (FUnmatchedRows <= 0 || LowerAscii(RequireTableStruct().LoadType()) != "update") return;
  const std::string line = std::to_string(FUnmatchedRows) + " rows matched no key of the table and changed nothing.";
  TLog::GetGlobal().Info(line);
  TLog::GetLogger("cmdline").Info(line);
}

void TUniDBWriter::NewRecord() {
  if (FExecutor) FExecutor->BeginRow();
}

void TUniDBWriter::SetValue(std::int32_t i, std::string_view value) {
  if (!FExecutor) throw Error(ClassName() + ".SetValue before BeforeWork");
  FExecutor->SetValue(FRowCounter, i, value);
}

void TUniDBWriter::Write() {
  if (!FExecutor) throw Error(ClassName() + ".Write before BeforeWork");
  if (!WritesInBatches()) {
    FExecutor->PostRow(FRowCounter);
    ++FRowCounter;
    return;
  }
  // In a batch the row is posted even when the call reports an earlier batch's failure.
  struct TCount {
    std::int32_t& Counter;
    ~TCount() { ++Counter; }
  } count{FRowCounter};
  FExecutor->PostRow(FRowCounter);
}

void TUniDBWriter::Flush() {
  if (FExecutor) FExecutor->Flush();
}

std::string TUniDBWriter::FailedValuesText() const { return FExecutor ? FExecutor->FailedValues() : std::string(); }

std::string TUniDBWriter::ErrorListText() const {
  return FExecutor ? JoinText(FExecutor->ErrorList(), "\r\n") : std::string();
}

std::int32_t TUniDBWriter::ErrorCount() const { return FExecutor ? FExecutor->ErrorCount() : 0; }

std::int32_t TUniDBWriter::PendingRowCount() const { return FExecutor ? FExecutor->PendingRowCount() : 0; }

std::vector<std::int32_t> TUniDBWriter::FailedRowIndexes() const {
  return FExecutor ? FExecutor->FailedRowIndexes() : std::vector<std::int32_t>();
}

}  // namespace corvina
