#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/UniQuery.h"
#include "load/DBWriteExecutor.h"

namespace corvina {

class TBatchWorker;
class TUniConnection;

// "batch_operate": rows go to the server in parameter arrays, in one transaction committed at
// each settling point. A failed batch is split in halves that run again as arrays until the bad
// rows are found, which are replayed as literal statements, so good rows are written exactly
// once and bad rows are counted and listed with their statements.
//
// A savepoint before each batch costs a round trip and server work, so a run starts without
// them: its first failed batch rolls the transaction back and the batches since the last commit
// run again (an array each). From then on the file is known to hold bad rows, and each batch runs
// behind a savepoint, so a failed one is rolled back to it and replayed alone.
//
// Two parameter buffers take turns: while the server inserts one batch (on a worker thread that
// touches nothing but the connection and that batch's query), the rows of the next are converted
// into the other. Every kBatchesBetweenWaits batches, at Flush, and whenever a batch fails, the
// executor waits for the server, settles every open row and commits. So PendingRowCount counts
// the rows posted since the last commit (the rows whose outcome is open), and FailedRowIndexes
// are positions within those rows; PendingRowCount returns to 0 at each commit.
class TBatchOperateExecutor final : public TDBWriteExecutor {
 public:
  // Batches that may run ahead before the executor waits for the server and commits.
  static constexpr std::int32_t kBatchesBetweenWaits = 32;
  // Runs of the open batches after a lock conflict before the load gives up.
  static constexpr std::int32_t kLockConflictRuns = 3;

  TBatchOperateExecutor();
  ~TBatchOperateExecutor() override;
  std::string ClassName() const override { return "TBatchOperateExecutor"; }

  void Flush() override;
  void Begin() override;
  void End() override;
  void PostRow(std::int32_t row) override;
  void SetValue(std::int32_t row, std::int32_t fieldIndex, std::string_view text) override;
  void BeginRow() override;
  std::int32_t PendingRowCount() const override { return FPosted - FSettled; }

  // Rows per batch for the summed field weights (date/time 2, large object 5, others 1).
  static std::int32_t BatchSizeForWeight(std::int32_t weight);
  // How the parameter arrays travel (tests pin the portable multi-row path).
  void SetArrayBinding(TArrayBinding binding) { FArrayBinding = binding; }
  // Off: every batch runs, and is committed, on the calling thread before PostRow returns.
  void SetOverlap(bool overlap) { FOverlap = overlap; }
  // The literal form of a statement: prefix + one row of the template + suffix.
  const std::string& LiteralPrefix() const { return FPrefix; }

  // One of several connections of a load (TParallelBatchExecutor): the rows posted carry the
  // load's row numbers, a batch that would settle only asks for it (SettleWanted), and the owner
  // settles with SettleOpen, commits, and ForgetOpenRows.
  using TFailure = TRowFailure;
  void SetLane(bool lane) { FLane = lane; }
  bool SettleWanted() const { return FSettleWanted; }
  // The batch being filled holds no row: the last one was handed to the server.
  bool FillingEmpty() const { return FBuffers[FFill].Rows.Count == 0; }
  // No batch is running on the server.
  bool Idle() const;
  // Settles every open row up to the commit, which commit runs (nothing: the caller commits).
  // Failures get their run row numbers; when the transaction failed whole, replayError holds why
  // and it is rolled back. An interruption abandons the open rows and raises TWriteInterrupted.
  // With runAgainAfter (a lock conflict's message) every open batch runs again at once.
  void SettleOpen(std::vector<TFailure>& failures, std::string& replayError, const std::function<void()>& commit,
                  const std::string& runAgainAfter = {});
  // A lane's lock conflict from its last SettleOpen (empty: none): another connection of the load
  // may hold the lock until their common commit, so the lane does not run its batches again.
  const std::string& Conflict() const { return FConflict; }
  // Takes over the open rows of another lane, whose transaction is rolled back, to run them with
  // its own in the load's order (SettleOpen with runAgainAfter).
  void TakeOpenRows(TBatchOperateExecutor& other);
  // The run row numbers of the open rows after SettleOpen, appended in order.
  void AppendOpenRunRows(std::vector<std::int32_t>& rows) const;
  // The open rows are rolled back and forgotten, neither written nor failed.
  void AbandonOpenRows();
  // Nothing is open any more: buffers emptied, the posted rows all settled (the failure lists
  // stay for the caller).
  void ForgetOpenRows();
  // Rows written since the last commit that the server did not find (see UnmatchedRows): the
  // owner of a lane counts them once it has committed.
  std::int64_t OpenUnmatchedRows() const;

 private:
  struct TCell {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
    bool Set = false;
  };
  // The raw texts of a batch's rows, kept until their transaction is committed.
  struct TBatchRows {
    std::int32_t Start = 0;  // run row number (from 0) of its first row
    std::int32_t Count = 0;
    bool Failed = false;         // its array execution failed: replayed row by row
    std::int64_t Unmatched = 0;  // of its rows written in the open transaction, those found by none
    std::string RawArena;
    std::vector<TCell> Cells;
  };
  // One batch being filled or executed: its query with the parameter arrays, and its rows.
  struct TBuffer {
    std::unique_ptr<TUniQuery> OwnQuery;
    TUniQuery* Query = nullptr;
    std::vector<TUniParam*> Params;
    std::vector<TUniParam*> FormatParams;  // per field; null unless its format is detected per record
    TBatchRows Rows;
    std::exception_ptr Error;
    bool Savepoint = false;        // it runs behind a savepoint
    bool TransactionLost = false;  // its error ended the transaction (or it had no savepoint)
  };
  class TTransactionLost;

  void PrepareBuffer(TBuffer& buffer, TUniQuery& query);
  TBuffer& Filling() { return FBuffers[FFill]; }
  TCell& Cell(TBatchRows& rows, std::int32_t slot, std::int32_t fieldIndex) {
    return rows.Cells[static_cast<std::size_t>(slot) * FFieldCount + static_cast<std::size_t>(fieldIndex)];
  }
  const TCell& Cell(const TBatchRows& rows, std::int32_t slot, std::int32_t fieldIndex) const {
    return rows.Cells[static_cast<std::size_t>(slot) * FFieldCount + static_cast<std::size_t>(fieldIndex)];
  }
  void BatchFull();
  void RunBatch(TBuffer& buffer);
  void WaitRunning();
  // Settles every open row (the running batch, then the filling one), commits, raises failures.
  void SettleAll();
  // Keeps the running and the filling batch; failed batches behind savepoints are replayed at
  // once. Whether the transaction must run again.
  bool SettleBatches(std::vector<TFailure>& failures, std::string& conflict);
  // Keeps a settled batch; whether its failure needs the transaction run again (conflict then
  // holds the server's message). A lost connection raises TWriteInterrupted.
  bool KeepSettled(TBuffer& buffer, std::vector<TFailure>& failures, std::string& conflict);
  void RunOpenBatchesAgain(std::vector<TFailure>& failures);
  // Waits for the running batch and rolls the transaction back; a failure is only logged.
  void RollBackOpenWork();
  // The open rows were rolled back: none of them is written.
  void ForgetUnmatched();
  // Raises TWriteInterrupted when the batches still meet lock conflicts after kLockConflictRuns.
  void RunOpenBatchesAgainOrGiveUp(std::vector<TFailure>& failures, std::string conflict);
  // Lists the failures and commits; a commit refused as a lock conflict runs the open batches
  // again, kLockConflictRuns times at most.
  void CommitOrRunAgain(std::vector<TFailure>& failures, std::int32_t base);
  // These two bind into a buffer whose own rows are kept already.
  bool RunKeptRange(TBuffer& buffer, const TBatchRows& rows, std::int32_t from, std::int32_t count);
  void Rebind(TBuffer& buffer, const TBatchRows& rows, std::int32_t from, std::int32_t count);
  // Writes the good rows of a failed range and lists its bad ones.
  void SettleFailedRange(TBuffer& buffer, const TBatchRows& rows, std::int32_t from, std::int32_t count,
                         std::vector<TFailure>& failures);
  void Replay(const TBatchRows& rows, std::int32_t from, std::int32_t count, std::vector<TFailure>& failures);
  void FailOpenRows(std::vector<TFailure>& failures, const std::string& message) const;
  void KeepRows(TBuffer& buffer);
  void ForgetExecuted();
  void NextBuffer(TBuffer& buffer);
  // A row's template filled with its literals (the value list for the failed-values text with
  // the insert's value template).
  std::string LiteralRow(const std::string& rowTemplate, const TBatchRows& rows, std::int32_t index);
  TUniConnection& Connection() const;
  void RestoreAutocommit();

  TArrayBinding FArrayBinding = TArrayBinding::Auto;
  bool FOverlap = true;
  bool FLane = false;
  bool FSettleWanted = false;
  std::string FConflict;
  bool FDeferConflicts = false;  // a lane's lock conflict is its owner's to resolve
  bool FUseSavepoints = false;   // a batch of the run has failed, or the transaction is not ours alone
  // The session runs with autocommit off while loading; the setting is restored at the end.
  bool FRestoreAutocommit = false;
  std::size_t FFieldCount = 0;
  std::string FPrefix;
  std::string FTemplate;
  std::string FSuffix;
  std::string FValuesTemplate;  // the value list of an insert, for the failed-values text
  std::size_t FByteBudget = 0;
  std::size_t FPacketLimit = 0;  // the server's max_allowed_packet, 0 when unknown
  std::size_t FRowStart = 0;     // where the row being filled begins in its batch's texts
  TBuffer FBuffers[2];
  int FFill = 0;
  TBuffer* FRunning = nullptr;
  std::vector<TBatchRows> FExecuted;   // batches executed since the last commit
  std::size_t FExecutedBytes = 0;      // their raw texts
  std::vector<TBatchRows> FSpareRows;  // emptied ones, reused so no batch allocates afresh
  std::int32_t FPosted = 0;            // rows posted in the run
  std::int32_t FSettled = 0;           // rows before this one are committed or failed
  std::int32_t FBatchesSinceWait = 0;
  std::int64_t FRangeUnmatched = 0;  // rows of the ranges and replays of one batch found by none
  std::string FScratch;
  std::string FRebindText;
  std::unique_ptr<TBatchWorker> FWorker;
};

}  // namespace corvina
