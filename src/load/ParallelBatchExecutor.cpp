#include "load/ParallelBatchExecutor.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "base/CommitJournal.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "db/UniConnection.h"
#include "engine/DataWriter.h"
#include "load/BatchOperateExecutor.h"
#include "load/ExecutorSupport.h"

namespace corvina {

TParallelBatchExecutor::TParallelBatchExecutor(std::vector<TUniConnection*> helpers, TArrayBinding binding)
    : FHelpers(std::move(helpers)), FArrayBinding(binding) {}

namespace {
// Seconds a connection of a parallel load waits for a lock: a lock of another connection of the
// same load is held until their common commit, so waiting gains nothing (0: not at all; a server
// that needs a second takes it).
constexpr const char* kLaneLockWait = "0";
}  // namespace

TParallelBatchExecutor::~TParallelBatchExecutor() {
  TUniConnection* first = FLanes.empty() ? nullptr : FLanes.front().Connection;
  FLanes.clear();  // each connection's running batch finishes and its open rows are rolled back
  try {
    if (first != nullptr && first->Connected() && !FLockWait.empty()) SetLockWait(*first, FLockWait);
  } catch (const std::exception& e) {
    TLog::GetGlobal().Error(std::string("TParallelBatchExecutor: restoring the lock wait failed: ") + e.what());
  }
}

void TParallelBatchExecutor::SetLockWait(TUniConnection& connection, const std::string& seconds) {
  connection.ExecSQL("set session innodb_lock_wait_timeout = " + seconds);
}

void TParallelBatchExecutor::Begin() {
  if (Query() == nullptr || Query()->Connection() == nullptr) throw Error("TParallelBatchExecutor: no connection");
  FLanes.clear();
  FLanes.resize(FHelpers.size() + 1);
  for (std::size_t i = 0; i < FLanes.size(); ++i) {
    TLane& lane = FLanes[i];
    TUniQuery* query = Query();
    if (i > 0) {
      lane.OwnQuery = std::make_unique<TUniQuery>(FHelpers[i - 1]);
      query = lane.OwnQuery.get();
    }
    lane.Connection = query->Connection();
    lane.Executor = std::make_unique<TBatchOperateExecutor>();
    TBatchOperateExecutor& executor = *lane.Executor;
    executor.SetArrayBinding(FArrayBinding);
    executor.SetLane(true);
    executor.SetCreator(&Creator());
    executor.SetFieldNames(FieldNames());
    executor.SetQuery(query);
    executor.Begin();
  }
  SetBatchSize(FLanes.front().Executor->BatchSize());
  FLockWait.clear();
  try {
    const std::string seconds = SessionVariable(*FLanes.front().Connection, "innodb_lock_wait_timeout");
    if (!seconds.empty()) {
      for (TLane& lane : FLanes) SetLockWait(*lane.Connection, kLaneLockWait);
      FLockWait = seconds;
    }
  } catch (const TDBError& e) {
    if (e.ConnectionLost()) throw;  // a server without the setting waits as it does
  }
  FCurrent = 0;
  FPosted = 0;
  FSettled = 0;
}

void TParallelBatchExecutor::End() {
  if (FLanes.empty()) return;
  if (FPosted > FSettled) SettleAll();
  for (TLane& lane : FLanes) lane.Executor->End();
  TUniConnection& first = *FLanes.front().Connection;
  FLanes.clear();
  if (!FLockWait.empty() && first.Connected()) SetLockWait(first, FLockWait);
  FLockWait.clear();
}

void TParallelBatchExecutor::Flush() {
  if (FPosted > FSettled) SettleAll();
}

void TParallelBatchExecutor::BeginRow() { Current().BeginRow(); }

void TParallelBatchExecutor::SetValue(std::int32_t row, std::int32_t fieldIndex, std::string_view text) {
  Current().SetValue(row, fieldIndex, text);
}

void TParallelBatchExecutor::PostRow(std::int32_t row) {
  SetLastRow(row);
  TBatchOperateExecutor& lane = Current();
  lane.PostRow(FPosted);
  ++FPosted;
  if (lane.SettleWanted()) {
    SettleAll();
  } else if (lane.FillingEmpty()) {
    NextLane();
  }
}

// The batch just handed over runs on its connection: the next rows go to a connection whose
// server is done with its last batch, or else to the next one, which waits for it when full.
void TParallelBatchExecutor::NextLane() {
  const std::size_t count = FLanes.size();
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t lane = (FCurrent + step) % count;
    if (FLanes[lane].Executor->Idle()) {
      FCurrent = lane;
      return;
    }
  }
  FCurrent = (FCurrent + 1) % count;
}

void TParallelBatchExecutor::SettleAll() {
  const std::int32_t base = FSettled;
  std::vector<TRowFailure> failures;
  std::string replayError;
  std::optional<TWriteInterrupted> interrupted;
  std::exception_ptr itemError;
  ResetFailures();
  // Every connection settles, even after one has failed: none is left with a statement running.
  for (TLane& lane : FLanes) {
    std::vector<TRowFailure> own;
    std::string error;
    try {
      lane.Executor->SettleOpen(own, error, nullptr);
    } catch (const TWriteInterrupted& e) {
      if (!interrupted) interrupted = e;
      continue;
    } catch (const ItemError&) {
      if (!itemError) itemError = std::current_exception();
      continue;
    }
    failures.insert(failures.end(), own.begin(), own.end());
    if (replayError.empty()) replayError = error;
  }
  std::string conflict;
  for (const TLane& lane : FLanes) {
    if (conflict.empty()) conflict = lane.Executor->Conflict();
  }
  if (!interrupted && !itemError && !conflict.empty()) {
    try {
      RunAgainOnOne(conflict, failures, replayError);
    } catch (const TWriteInterrupted& e) {
      interrupted = e;
    } catch (const ItemError&) {
      itemError = std::current_exception();
    }
  }
  if (interrupted || itemError) {
    // The rows since the last commit are given up on every connection, so they run again (or
    // the run ends) from one position.
    AbandonAll();
    if (itemError) std::rethrow_exception(itemError);
    throw *interrupted;
  }
  // Listed before the commit, so a commit journal can record the failed rows with it.
  ListFailures(failures, base);
  if (CommitAll(failures, replayError)) {
    ResetFailures();
    ListFailures(failures, base);
  }
  for (TLane& lane : FLanes) {
    AddUnmatchedRows(lane.Executor->OpenUnmatchedRows());
    lane.Executor->ForgetOpenRows();
  }
  FSettled = FPosted;
  if (failures.empty() && replayError.empty()) return;
  ReportFailures(failures, replayError);
}

void TParallelBatchExecutor::RunAgainOnOne(const std::string& conflict, std::vector<TRowFailure>& failures,
                                           std::string& replayError) {
  // The server's message, without the statement before it.
  const std::size_t lineEnd = conflict.find_last_of('\n');
  TLog::GetLogger("cmdline").Info("The connections met on a lock (" +
                                  (lineEnd == std::string::npos ? conflict : conflict.substr(lineEnd + 1)) +
                                  "): the rows since the last commit are written again over one connection.");
  TBatchOperateExecutor& first = *FLanes.front().Executor;
  for (std::size_t i = 1; i < FLanes.size(); ++i) first.TakeOpenRows(*FLanes[i].Executor);
  failures.clear();
  replayError.clear();
  TUniConnection& connection = *FLanes.front().Connection;
  if (!FLockWait.empty()) SetLockWait(connection, FLockWait);
  first.SettleOpen(failures, replayError, nullptr, conflict);
  if (!FLockWait.empty()) SetLockWait(connection, kLaneLockWait);
}

bool TParallelBatchExecutor::CommitAll(std::vector<TRowFailure>& failures, std::string& replayError) {
  TCommitJournal* journal = FLanes.front().Connection->CommitJournal();
  if (journal == nullptr) return CommitOneAfterAnother(failures, replayError);
  std::vector<std::pair<TUniConnection*, std::string>> prepared;
  try {
    std::vector<std::string> ids;
    for (TLane& lane : FLanes) {
      std::string xid = lane.Connection->PrepareWork();
      if (xid.empty()) continue;
      ids.push_back(xid);
      prepared.emplace_back(lane.Connection, std::move(xid));
    }
    if (!ids.empty()) journal->Prepared(JoinText(ids, ","));
  } catch (const std::exception& e) {
    // Not recorded, so not committed: no connection keeps its rows.
    for (const auto& [connection, xid] : prepared) {
      try {
        if (connection->Connected()) connection->RollbackPrepared(xid);
      } catch (const std::exception& rollback) {
        TLog::GetGlobal().Debug(std::string("Rolling back a prepared transaction failed: ") + rollback.what());
      }
    }
    AbandonAll();
    throw Interruption(e);
  }
  try {
    for (const auto& [connection, xid] : prepared) connection->CommitPrepared(xid);
  } catch (const std::exception& e) {
    // Recorded: the server holds what is left prepared, and the next start completes it.
    for (const TLane& lane : FLanes) AddUnmatchedRows(lane.Executor->OpenUnmatchedRows());
    AbandonAll();
    throw Interruption(e);
  }
  return false;
}

// Without two phases the connections commit one after the other, so one may fail after others
// have committed: their rows are in the table, and the interruption names them, so that going
// back to the last commit does not write them twice.
bool TParallelBatchExecutor::CommitOneAfterAnother(std::vector<TRowFailure>& failures, std::string& replayError) {
  bool ranAgain = false;
  std::vector<std::int32_t> committed;  // run rows of the connections that committed
  std::int64_t unmatched = 0;           // and their rows that matched no key
  for (TLane& lane : FLanes) {
    try {
      ranAgain = CommitLane(lane, failures, replayError) || ranAgain;
    } catch (const std::exception& e) {
      AddUnmatchedRows(unmatched);
      std::sort(committed.begin(), committed.end());
      for (const TRowFailure& failure : failures) {
        const auto at = std::lower_bound(committed.begin(), committed.end(), failure.RunRow);
        if (at != committed.end() && *at == failure.RunRow) committed.erase(at);
      }
      for (std::int32_t& row : committed) row -= FSettled;
      TWriteInterrupted interruption = Interruption(e);
      interruption.SetWrittenRows(std::move(committed));
      AbandonAll();
      throw interruption;
    }
    lane.Executor->AppendOpenRunRows(committed);
    unmatched += lane.Executor->OpenUnmatchedRows();
  }
  return ranAgain;
}

// A commit that meets a deadlock (on a cluster, a certification failure) lost that connection's
// work: its batches run again, and their outcome replaces what the first run gave, before it
// commits again, a few times, before the load gives up.
bool TParallelBatchExecutor::CommitLane(TLane& lane, std::vector<TRowFailure>& failures, std::string& replayError) {
  bool ranAgain = false;
  for (std::int32_t attempt = 1;; ++attempt) {
    try {
      lane.Connection->Commit();
      return ranAgain;
    } catch (const TDBError& e) {
      if (!e.LockConflict() || attempt >= TBatchOperateExecutor::kLockConflictRuns) throw;
      std::vector<std::int32_t> rows;
      lane.Executor->AppendOpenRunRows(rows);
      std::sort(rows.begin(), rows.end());
      failures.erase(std::remove_if(failures.begin(), failures.end(),
                                    [&rows](const TRowFailure& failure) {
                                      return std::binary_search(rows.begin(), rows.end(), failure.RunRow);
                                    }),
                     failures.end());
      std::vector<TRowFailure> again;
      std::string error;
      lane.Executor->SettleOpen(again, error, nullptr, e.what());
      failures.insert(failures.end(), again.begin(), again.end());
      if (replayError.empty()) replayError = error;
      ranAgain = true;
    }
  }
}

TWriteInterrupted TParallelBatchExecutor::Interruption(const std::exception& e) {
  if (const auto* interrupted = dynamic_cast<const TWriteInterrupted*>(&e)) return *interrupted;
  const auto* database = dynamic_cast<const TDBError*>(&e);
  return TWriteInterrupted(e.what(), database != nullptr && database->ConnectionLost());
}

void TParallelBatchExecutor::AbandonAll() {
  for (TLane& lane : FLanes) lane.Executor->AbandonOpenRows();
  FSettled = FPosted;
  ResetFailures();
}

}  // namespace corvina
