// TBatchOperateExecutor, second part: settling the open batches, the literal replay of a failed
// batch and the report of its failed rows.
#include <algorithm>

#include "app/Errors.h"
#include "app/Log.h"
#include "db/UniConnection.h"
#include "load/BatchOperateExecutor.h"
#include "load/BatchWorker.h"
#include "load/ExecutorSupport.h"
#include "load/SqlCreator.h"
#include "load/SqlText.h"

namespace corvina {

// The server ended the open transaction: nothing since the last commit is in the table.
class TBatchOperateExecutor::TTransactionLost : public Error {
 public:
  using Error::Error;
};

void TBatchOperateExecutor::SettleAll() {
  const std::int32_t base = FSettled;
  std::vector<TFailure> failures;
  std::string replayError;
  try {
    bool lost = false;
    try {
      SettleBatches(failures);
    } catch (const TTransactionLost&) {
      lost = true;
    }
    if (lost) {
      if (Filling().Rows.Count > 0) KeepRows(Filling());
      try {
        RunOpenBatchesAgain(failures);
      } catch (const TTransactionLost& e) {
        FailOpenRows(failures, std::string(e.what()) + " (rolled back with the transaction)");
        Connection().Rollback();
      }
    }
    Connection().Commit();
  } catch (const std::exception& e) {
    // Nothing since the last commit is certain: each row not failed already fails with the error.
    replayError = e.what();
    if (Filling().Rows.Count > 0) KeepRows(Filling());
    FailOpenRows(failures, replayError);
    TUniConnection& connection = Connection();
    try {
      if (connection.Connected()) connection.Rollback();
    } catch (const std::exception&) {  // the first error is the one to report
    }
  }
  FRunning = nullptr;
  ForgetExecuted();
  NextBuffer(FBuffers[0]);
  NextBuffer(FBuffers[1]);
  FSettled = FPosted;
  FBatchesSinceWait = 0;
  ResetFailures();
  if (failures.empty() && replayError.empty()) return;
  Report(failures, replayError, base);
}

// The running batch, then the filling one; a failed batch is replayed in the open transaction.
void TBatchOperateExecutor::SettleBatches(std::vector<TFailure>& failures) {
  if (FRunning != nullptr) {
    WaitRunning();
    TBuffer& running = *FRunning;
    FRunning = nullptr;
    const std::exception_ptr error = running.Error;
    const bool lost = running.TransactionLost;
    KeepRows(running);
    CheckBatch(error, lost, FExecuted.back(), failures);
  }
  TBuffer& filling = Filling();
  if (filling.Rows.Count > 0) {
    RunBatch(filling);
    const std::exception_ptr error = filling.Error;
    const bool lost = filling.TransactionLost;
    KeepRows(filling);
    CheckBatch(error, lost, FExecuted.back(), failures);
  }
}

void TBatchOperateExecutor::CheckBatch(const std::exception_ptr& error, bool transactionLost,
                                       const TBatchRows& rows, std::vector<TFailure>& failures) {
  if (error == nullptr) return;
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = e.what();
  }
  TLog::GetGlobal().Debug("TBatchOperateExecutor.ExecureBatch \r\n" + message);
  if (transactionLost) throw TTransactionLost(message);
  Replay(rows, failures);
}

// Every batch since the last commit runs once more, row by row, in a new transaction. The row
// errors found before belonged to the rolled-back work and are found again.
void TBatchOperateExecutor::RunOpenBatchesAgain(std::vector<TFailure>& failures) {
  failures.clear();
  Connection().Rollback();
  for (const TBatchRows& rows : FExecuted) Replay(rows, failures);
}

void TBatchOperateExecutor::FailOpenRows(std::vector<TFailure>& failures, const std::string& message) const {
  std::vector<std::int32_t> known;
  known.reserve(failures.size());
  for (const TFailure& failure : failures) known.push_back(failure.RunRow);
  std::sort(known.begin(), known.end());
  for (std::int32_t runRow = FSettled; runRow < FPosted; ++runRow) {
    if (!std::binary_search(known.begin(), known.end(), runRow)) failures.push_back({runRow, message, {}, {}});
  }
}

std::string TBatchOperateExecutor::LiteralRow(const TBatchRows& rows, std::int32_t index) {
  TSqlCreator& creator = Creator();
  std::string row = FTemplate;
  for (std::size_t i = 0; i < FFieldCount; ++i) {
    const TCell& cell = Cell(rows, index, static_cast<std::int32_t>(i));
    const std::string value = cell.Set ? rows.RawArena.substr(cell.Offset, cell.Length) : std::string("null");
    row = creator.FillLiteral(row, static_cast<std::int32_t>(i), value);
  }
  return row;
}

// One literal statement per row in the open transaction. A row error undoes that statement only;
// an error that ends the transaction (a deadlock) is raised as TTransactionLost.
void TBatchOperateExecutor::Replay(const TBatchRows& rows, std::vector<TFailure>& failures) {
  TUniConnection& connection = Connection();
  for (std::int32_t k = 0; k < rows.Count; ++k) {
    const std::string row = LiteralRow(rows, k);
    const std::string statement = FPrefix + row;
    try {
      connection.ExecSQL(statement);
    } catch (const TDBError& e) {
      if (e.ConnectionLost()) throw;
      if (!TransactionStillOpen(connection)) throw TTransactionLost(e.what());
      failures.push_back({rows.Start + k, e.what(), statement, ValueListOfRow(row)});
    }
  }
}

void TBatchOperateExecutor::Report(std::vector<TFailure> failures, const std::string& replayError,
                                   std::int32_t base) {
  std::sort(failures.begin(), failures.end(),
            [](const TFailure& a, const TFailure& b) { return a.RunRow < b.RunRow; });
  std::string numbers;
  for (const TFailure& failure : failures) {
    AddFailure(failure.RunRow - base, failure.ValueList);
    RecordError(failure.RunRow + 1, failure.Message, failure.Statement);
    numbers += " " + std::to_string(failure.RunRow + 1);
  }
  if (!replayError.empty()) throw Error(replayError);
  throw Error("Write error at index: " + numbers);
}

}  // namespace corvina
