#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "db/UniQuery.h"
#include "engine/DataWriter.h"
#include "load/DBWriteExecutor.h"

namespace corvina {

class TBatchOperateExecutor;
class TUniConnection;

// Batches over several connections at once, each in its own transaction: a full batch goes to
// its connection's server, and the next rows fill a batch of whichever connection is free. The
// rows stay in one sequence: batches hold rows that follow each other, their failures are
// numbered in the load's order, and every settling point settles all connections together and
// commits them as one (with a commit journal: all prepared, recorded, then committed), so what
// is committed is always every row before one position.
//
// Rows of different connections may meet on a unique key (a key repeated in an Upsert, a
// duplicate in an Append), and one connection then waits for another's lock, held until their
// common commit: the connections do not wait for locks, and a lock conflict runs the open rows of
// all of them again on one connection, batch after batch in the load's order, with the session's
// own lock wait. Rows that meet on a key are so always written in the order of the source, and
// the result is that of one connection.
class TParallelBatchExecutor final : public TDBWriteExecutor {
 public:
  // The first connection is the query's; the others write beside it (borrowed).
  TParallelBatchExecutor(std::vector<TUniConnection*> helpers, TArrayBinding binding);
  ~TParallelBatchExecutor() override;
  std::string ClassName() const override { return "TParallelBatchExecutor"; }

  void Flush() override;
  void Begin() override;
  void End() override;
  void PostRow(std::int32_t row) override;
  void SetValue(std::int32_t row, std::int32_t fieldIndex, std::string_view text) override;
  void BeginRow() override;
  std::int32_t PendingRowCount() const override { return FPosted - FSettled; }

  std::int32_t ConnectionCount() const { return static_cast<std::int32_t>(FLanes.size()); }

 private:
  struct TLane {
    TUniConnection* Connection = nullptr;
    std::unique_ptr<TUniQuery> OwnQuery;  // before the executor, which uses it to the end
    std::unique_ptr<TBatchOperateExecutor> Executor;
  };

  TBatchOperateExecutor& Current() { return *FLanes[FCurrent].Executor; }
  void NextLane();
  void SettleAll();
  // Commits every connection's transaction as one; raises TWriteInterrupted when that fails,
  // all rolled back but for the rows it names as written. Whether a connection ran its rows again,
  // which changed the failures.
  bool CommitAll(std::vector<TRowFailure>& failures, std::string& replayError);
  bool CommitOneAfterAnother(std::vector<TRowFailure>& failures, std::string& replayError);
  bool CommitLane(TLane& lane, std::vector<TRowFailure>& failures, std::string& replayError);
  static TWriteInterrupted Interruption(const std::exception& e);
  void AbandonAll();
  // A lock conflict: the open rows of every connection run again, in order, on the first one.
  void RunAgainOnOne(const std::string& conflict, std::vector<TRowFailure>& failures, std::string& replayError);
  void SetLockWait(TUniConnection& connection, const std::string& seconds);

  std::vector<TUniConnection*> FHelpers;
  TArrayBinding FArrayBinding = TArrayBinding::Auto;
  std::vector<TLane> FLanes;
  std::size_t FCurrent = 0;
  std::int32_t FPosted = 0;   // rows posted in the run
  std::int32_t FSettled = 0;  // rows before this one are committed or failed
  std::string FLockWait;      // the session's lock wait timeout (empty: not changed)
};

}  // namespace corvina
