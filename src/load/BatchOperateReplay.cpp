// TBatchOperateExecutor, second part: settling the open batches, the literal replay of a failed
// batch and the report of its failed rows.
#include <algorithm>

#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "db/UniConnection.h"
#include "engine/DataWriter.h"
#include "load/BatchOperateExecutor.h"
#include "load/BatchWorker.h"
#include "load/ExecutorSupport.h"
#include "load/SqlCreator.h"
#include "load/SqlText.h"

namespace corvina {

// The server ended the open transaction: nothing since the last commit is in the table.
class TBatchOperateExecutor::TTransactionLost : public Error {
 public:
  TTransactionLost(const std::string& message, bool lockConflict) : Error(message), FLockConflict(lockConflict) {}
  // A deadlock or a lock wait: no fault of the rows.
  bool LockConflict() const { return FLockConflict; }

 private:
  bool FLockConflict = false;
};

void TBatchOperateExecutor::SettleAll() {
  const std::int32_t base = FSettled;
  std::vector<TFailure> failures;
  std::string replayError;
  SettleOpen(failures, replayError, [&] { CommitOrRunAgain(failures, base); });
  ForgetOpenRows();
  if (failures.empty() && replayError.empty()) return;
  if (!replayError.empty()) ListFailures(failures, base);
  ReportFailures(failures, replayError);
}

void TBatchOperateExecutor::SettleOpen(std::vector<TFailure>& failures, std::string& replayError,
                                       const std::function<void()>& commit, const std::string& runAgainAfter) {
  ResetFailures();
  FConflict.clear();
  try {
    bool again = !runAgainAfter.empty();
    std::string conflict = runAgainAfter;
    if (!again) {
      try {
        again = SettleBatches(failures, conflict);
      } catch (const TTransactionLost& e) {  // a replay met a deadlock or a lock wait
        again = true;
        if (e.LockConflict()) conflict = e.what();
      }
    }
    FDeferConflicts = FLane && runAgainAfter.empty();
    if (again) {
      if (Filling().Rows.Count > 0) KeepRows(Filling());
      if (FDeferConflicts && !conflict.empty()) {
        FConflict = conflict;
        return;
      }
      RunOpenBatchesAgainOrGiveUp(failures, conflict);
      if (!FConflict.empty()) return;
    }
    if (commit) commit();
  } catch (const ItemError&) {
    AbandonOpenRows();
    throw;
  } catch (const std::exception& e) {
    const auto* interrupted = dynamic_cast<const TWriteInterrupted*>(&e);
    const auto* database = dynamic_cast<const TDBError*>(&e);
    if (interrupted != nullptr || (database != nullptr && (database->ConnectionLost() || database->QueryKilled()))) {
      // No row caused it: the open rows are given up, neither written nor failed, and the caller
      // runs them again (after a lost connection) or stops (a killed statement).
      const TWriteInterrupted error =
          interrupted != nullptr ? *interrupted : TWriteInterrupted(e.what(), database->ConnectionLost());
      AbandonOpenRows();
      throw error;
    }
    // Nothing since the last commit is certain: each row not failed already fails with the error.
    replayError = e.what();
    ResetFailures();
    if (Filling().Rows.Count > 0) KeepRows(Filling());
    FailOpenRows(failures, replayError);
    TUniConnection& connection = Connection();
    try {
      if (connection.Connected()) connection.Rollback();
    } catch (const std::exception&) {  // the first error is the one to report
    }
  }
}

// A lock conflict is no fault of the rows: the open batches run again in a new transaction, a
// few times, before the load gives up. A transaction the server ended for another reason runs
// again once; rows failing then are failed with it.
void TBatchOperateExecutor::RunOpenBatchesAgainOrGiveUp(std::vector<TFailure>& failures, std::string conflict) {
  for (std::int32_t attempt = 1;; ++attempt) {
    if (!conflict.empty()) {
      const std::string line = "The open batches run again (" + std::to_string(attempt) + " of " +
                               std::to_string(kLockConflictRuns) + "): " + conflict;
      TLog::GetGlobal().Info(line);
      TLog::GetLogger("cmdline").Info(line);  // the job log too: it explains the run's slower pace
    }
    try {
      RunOpenBatchesAgain(failures);
      return;
    } catch (const TTransactionLost& e) {
      if (e.LockConflict() && FDeferConflicts) {
        FConflict = e.what();
        return;
      }
      if (!e.LockConflict()) {
        FailOpenRows(failures, std::string(e.what()) + " (rolled back with the transaction)");
        ForgetUnmatched();
        Connection().Rollback();
        return;
      }
      conflict = e.what();
    }
    if (attempt >= kLockConflictRuns) {
      throw TWriteInterrupted("The rows since the last commit could not be written after " +
                                  std::to_string(kLockConflictRuns) + " attempts: " + conflict,
                              false);
    }
  }
}

// A cluster node may refuse the commit itself as a deadlock (another node's transaction on the
// same rows was certified first): the transaction is gone, and its batches run again as after a
// deadlock of a statement.
void TBatchOperateExecutor::CommitOrRunAgain(std::vector<TFailure>& failures, std::int32_t base) {
  for (std::int32_t attempt = 1;; ++attempt) {
    // Listed before the commit, so a commit journal can record the failed rows with it.
    ListFailures(failures, base);
    try {
      Connection().Commit();
      AddUnmatchedRows(OpenUnmatchedRows());
      return;
    } catch (const TDBError& e) {
      if (!e.LockConflict()) throw;
      if (attempt >= kLockConflictRuns) {
        throw TWriteInterrupted("The rows since the last commit could not be committed after " +
                                    std::to_string(kLockConflictRuns) + " attempts: " + e.what(),
                                false);
      }
      ResetFailures();
      RunOpenBatchesAgainOrGiveUp(failures, e.what());
    }
  }
}

void TBatchOperateExecutor::TakeOpenRows(TBatchOperateExecutor& other) {
  other.RollBackOpenWork();
  if (other.FRunning != nullptr) {
    other.KeepRows(*other.FRunning);
    other.FRunning = nullptr;
  }
  if (other.Filling().Rows.Count > 0) other.KeepRows(other.Filling());
  for (TBatchRows& rows : other.FExecuted) {
    FExecutedBytes += rows.RawArena.size();
    FExecuted.push_back(std::move(rows));
  }
  other.FExecuted.clear();
  other.ForgetOpenRows();
  std::sort(FExecuted.begin(), FExecuted.end(),
            [](const TBatchRows& a, const TBatchRows& b) { return a.Start < b.Start; });
}

void TBatchOperateExecutor::AppendOpenRunRows(std::vector<std::int32_t>& rows) const {
  for (const TBatchRows& batch : FExecuted) {
    for (std::int32_t i = 0; i < batch.Count; ++i) rows.push_back(batch.Start + i);
  }
}

void TBatchOperateExecutor::RollBackOpenWork() {
  WaitRunning();
  try {
    TUniConnection& connection = Connection();
    if (connection.Connected()) connection.Rollback();
  } catch (const std::exception& e) {
    TLog::GetGlobal().Debug(std::string("TBatchOperateExecutor: rollback of the open rows failed: ") + e.what());
  }
}

void TBatchOperateExecutor::AbandonOpenRows() {
  RollBackOpenWork();
  ForgetOpenRows();
  ResetFailures();
}

void TBatchOperateExecutor::ForgetOpenRows() {
  FRunning = nullptr;
  ForgetExecuted();
  NextBuffer(FBuffers[0]);
  NextBuffer(FBuffers[1]);
  FSettled = FPosted;
  FBatchesSinceWait = 0;
  FSettleWanted = false;
}

std::int64_t TBatchOperateExecutor::OpenUnmatchedRows() const {
  std::int64_t rows = 0;
  for (const TBatchRows& batch : FExecuted) rows += batch.Unmatched;
  return rows;
}

void TBatchOperateExecutor::ForgetUnmatched() {
  for (TBatchRows& batch : FExecuted) batch.Unmatched = 0;
}

// The running batch, then the filling one, which runs only while the transaction is not to run
// again anyway.
bool TBatchOperateExecutor::SettleBatches(std::vector<TFailure>& failures, std::string& conflict) {
  bool again = false;
  if (FRunning != nullptr) {
    WaitRunning();
    TBuffer& running = *FRunning;
    FRunning = nullptr;
    again = KeepSettled(running, failures, conflict);
  }
  TBuffer& filling = Filling();
  if (filling.Rows.Count > 0) {
    if (!again) {
      filling.Savepoint = FUseSavepoints;
      // On the worker too, so that a lock wait here is pumped and Stop can end it.
      if (!FWorker) FWorker = std::make_unique<TBatchWorker>();
      FWorker->Start([this, &filling] { RunBatch(filling); });
      WaitRunning();
    }
    again = KeepSettled(filling, failures, conflict) || again;
  }
  return again;
}

bool TBatchOperateExecutor::KeepSettled(TBuffer& buffer, std::vector<TFailure>& failures, std::string& conflict) {
  if (buffer.Error == nullptr) {
    KeepRows(buffer);
    return false;
  }
  bool lockConflict = false;
  try {
    std::rethrow_exception(buffer.Error);
  } catch (const TDBError& e) {
    if (e.ConnectionLost()) throw TWriteInterrupted(e.what(), true);
    // A killed statement is the run's stop: never replayed row by row nor run again.
    if (e.QueryKilled()) throw TWriteInterrupted(e.what(), false);
    TLog::GetGlobal().Debug("TBatchOperateExecutor.ExecureBatch \r\n" + std::string(e.what()));
    lockConflict = e.LockConflict();
    if (lockConflict) conflict = e.what();
  } catch (const std::exception& e) {
    TLog::GetGlobal().Debug("TBatchOperateExecutor.ExecureBatch \r\n" + std::string(e.what()));
  }
  FUseSavepoints = true;
  buffer.Rows.Failed = true;
  const bool again = buffer.TransactionLost || lockConflict;
  KeepRows(buffer);
  if (!again) {
    FRangeUnmatched = 0;
    SettleFailedRange(buffer, FExecuted.back(), 0, FExecuted.back().Count, failures);
    FExecuted.back().Unmatched = FRangeUnmatched;
  }
  return again;
}

// A batch failed, and with it what the failure left in the table is unknown (an array may stop
// half way, a deadlock ends the whole transaction): the transaction is rolled back and every
// batch since the last commit runs once more in a new one. Batches that went through run again
// as arrays; a failed one, or one that fails now, is settled by halves.
void TBatchOperateExecutor::RunOpenBatchesAgain(std::vector<TFailure>& failures) {
  failures.clear();
  Connection().Rollback();
  ForgetUnmatched();
  for (TBatchRows& rows : FExecuted) {
    FRangeUnmatched = 0;
    if (rows.Failed || !RunKeptRange(FBuffers[0], rows, 0, rows.Count)) {
      SettleFailedRange(FBuffers[0], rows, 0, rows.Count, failures);
    }
    rows.Unmatched = FRangeUnmatched;
  }
}

void TBatchOperateExecutor::SettleFailedRange(TBuffer& buffer, const TBatchRows& rows, std::int32_t from,
                                              std::int32_t count, std::vector<TFailure>& failures) {
  // Below this, a row-by-row replay costs less than splitting further.
  constexpr std::int32_t kReplayedRange = 8;
  if (count <= kReplayedRange) {
    Replay(rows, from, count, failures);
    return;
  }
  const std::int32_t half = count / 2;
  if (!RunKeptRange(buffer, rows, from, half)) SettleFailedRange(buffer, rows, from, half, failures);
  if (!RunKeptRange(buffer, rows, from + half, count - half)) {
    SettleFailedRange(buffer, rows, from + half, count - half, failures);
  }
}

// One array execution of kept rows behind a savepoint; false, with nothing of it left in the
// table, when it fails.
bool TBatchOperateExecutor::RunKeptRange(TBuffer& buffer, const TBatchRows& rows, std::int32_t from,
                                         std::int32_t count) {
  TUniConnection& connection = Connection();
  connection.StartWork();
  connection.ExecSQL("savepoint corvina_batch");
  try {
    Rebind(buffer, rows, from, count);
    buffer.Query->ExecuteArray(count);
    FRangeUnmatched += Unmatched(count, buffer.Query->RowsAffected());
    return true;
  } catch (const TDBError& e) {
    if (e.ConnectionLost() || e.QueryKilled()) throw;
    if (e.LockConflict() || !TransactionStillOpen(connection)) throw TTransactionLost(e.what(), e.LockConflict());
  } catch (const std::exception&) {  // a value that no longer converts: the replay names it
  }
  connection.ExecSQL("rollback to savepoint corvina_batch");
  return false;
}

// The parameter arrays of a buffer from kept raw rows (from, count of them); the conversions run
// again.
void TBatchOperateExecutor::Rebind(TBuffer& buffer, const TBatchRows& rows, std::int32_t from, std::int32_t count) {
  TSqlCreator& creator = Creator();
  for (std::int32_t k = 0; k < count; ++k) {
    for (std::size_t i = 0; i < FFieldCount; ++i) {
      const auto field = static_cast<std::int32_t>(i);
      const TCell& cell = Cell(rows, from + k, field);
      TUniParam& param = *buffer.Params[i];
      TUniParam* format = buffer.FormatParams[i];
      if (!cell.Set) {
        param.SetNull(k);
        if (format != nullptr) format->SetNull(k);
        continue;
      }
      FRebindText.assign(rows.RawArena, cell.Offset, cell.Length);
      const TParamValue value = creator.ParamValue(field, FRebindText, FScratch);
      BindParamValue(param, k, value);
      if (format != nullptr) BindFormatValue(*format, k, value);
    }
  }
}

void TBatchOperateExecutor::FailOpenRows(std::vector<TFailure>& failures, const std::string& message) const {
  std::vector<std::int32_t> known;
  known.reserve(failures.size());
  for (const TFailure& failure : failures) known.push_back(failure.RunRow);
  std::sort(known.begin(), known.end());
  const auto fail = [&](const TBatchRows& rows) {
    for (std::int32_t k = 0; k < rows.Count; ++k) {
      const std::int32_t runRow = rows.Start + k;
      if (!std::binary_search(known.begin(), known.end(), runRow)) failures.push_back({runRow, message, {}, {}});
    }
  };
  for (const TBatchRows& rows : FExecuted) fail(rows);
  if (FRunning != nullptr) fail(FRunning->Rows);
  fail(FBuffers[FFill].Rows);
}

std::string TBatchOperateExecutor::LiteralRow(const std::string& rowTemplate, const TBatchRows& rows,
                                              std::int32_t index) {
  TSqlCreator& creator = Creator();
  std::string row = rowTemplate;
  for (std::size_t i = 0; i < FFieldCount; ++i) {
    const TCell& cell = Cell(rows, index, static_cast<std::int32_t>(i));
    const std::string value = cell.Set ? rows.RawArena.substr(cell.Offset, cell.Length) : std::string("null");
    row = creator.FillLiteral(row, static_cast<std::int32_t>(i), value);
  }
  return row;
}

// One literal statement per row in the open transaction. A row error undoes that statement only;
// an error that ends the transaction (a deadlock) is raised as TTransactionLost.
void TBatchOperateExecutor::Replay(const TBatchRows& rows, std::int32_t from, std::int32_t count,
                                   std::vector<TFailure>& failures) {
  TUniConnection& connection = Connection();
  connection.StartWork();
  for (std::int32_t k = from; k < from + count; ++k) {
    const std::string row = LiteralRow(FTemplate, rows, k);
    const std::string statement = FPrefix + row + FSuffix;
    const auto values = [&] {
      return ValueListOfRow(FValuesTemplate == FTemplate ? row : LiteralRow(FValuesTemplate, rows, k));
    };
    // A statement beyond the server's packet limit would cost the connection.
    if (FPacketLimit > 0 && statement.size() > FPacketLimit) {
      failures.push_back({rows.Start + k, PacketLimitText(statement.size(), FPacketLimit), {}, values()});
      continue;
    }
    try {
      FRangeUnmatched += Unmatched(1, connection.ExecSQL(statement));
    } catch (const TDBError& e) {
      if (e.ConnectionLost() || e.QueryKilled()) throw;
      if (e.LockConflict() || !TransactionStillOpen(connection)) throw TTransactionLost(e.what(), e.LockConflict());
      failures.push_back({rows.Start + k, e.what(), statement, values()});
    }
  }
}

}  // namespace corvina
