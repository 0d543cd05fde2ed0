#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/CommitJournal.h"
#include "engine/ConvertStatus.h"
#include "engine/DataReader.h"
#include "run/LoadCheckpoint.h"

namespace corvina {

class TBadFileCreator;
class TConvertItem;
class TDataWriter;
class TLoadCheckpoint;
class TWriteInterrupted;

// The generic row loop with its stop rules.
class TIterativeConverter {
 public:
  static constexpr std::int32_t kMaxLoggedRowErrors = 5;
  static constexpr std::int32_t kDefaultProgressStepCap = 1000;

  TIterativeConverter() = default;
  virtual ~TIterativeConverter() = default;
  TIterativeConverter(const TIterativeConverter&) = delete;
  TIterativeConverter& operator=(const TIterativeConverter&) = delete;

  virtual void Init() {}
  virtual void StartConvert();
  virtual void AfterLoop() {}
  virtual void EndConvert();
  virtual void Finish() {}
  virtual bool SkipConvert() { return false; }
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool TotalRowsNotKnown() { return FStatus.TotalRows == -1; }
  virtual void CalcTotalRows() = 0;
  virtual std::int32_t RowNo() = 0;
  // The last row the loop may read, -1 for none (only the source's end stops it).
  virtual std::int32_t RowLimit() { return TotalRowsNotKnown() ? -1 : FStatus.TotalRows; }
  // After AfterLoop: whether rows are to be read again (a write was interrupted and the reader
  // went back to the last commit); the row to convert next is then current.
  virtual bool ReadsAgain() { return false; }

  bool Execute();
  // Stop may come at any moment, from an event handler run by the pump or from another thread,
  // and holds until the owner starts the next run with ResetStop: a stop that arrives while
  // the source opens ends the run before its first row.
  void Stop() { FStopped.store(true, std::memory_order_relaxed); }
  bool IsStopped() const { return FStopped.load(std::memory_order_relaxed); }
  void ResetStop() { FStopped.store(false, std::memory_order_relaxed); }
  // Caps the rows between two progress events (the application's setting).
  void SetProgressStepCap(std::int32_t cap) { FProgressStepCap = cap; }

  TConvertStatus& Status() { return FStatus; }
  std::string Step() const { return std::string(FStep); }
  std::int32_t RowsProcessed() const { return FRowsProcessed; }
  std::int32_t MaxErrors() const { return FMaxErrors; }
  void SetMaxErrors(std::int32_t value) { FMaxErrors = value; }

 protected:
  bool ShouldStop();
  void UpdateProgress(bool afterFlush);
  void ReportRowError(const std::string& message, const std::string& error);
  void ReportException(const std::string& error);
  // Rows of an earlier run before this one's first row (a resumed load): not this run's.
  void SetRowsBefore(std::int32_t rows) { FRowsBefore = rows; }
  std::int32_t RowsBefore() const { return FRowsBefore; }

 private:
  void RowLoop();

  std::atomic<bool> FStopped{false};
  std::int32_t FProgressStepCap = kDefaultProgressStepCap;
  std::int32_t FMaxErrors = 0;
  TConvertStatus FStatus;
  std::int32_t FLoggedErrors = 0;
  std::int32_t FRowsProcessed = 0;
  std::int32_t FRowsBefore = 0;
  std::string_view FStep;  // a literal: set four times a row
  bool FStopMessageRaised = false;
};

// Binds the loop to the reader and the writer of a prepared item.
class TGridDataConverter final : public TIterativeConverter, private TCommitJournal {
 public:
  static constexpr std::int32_t kWriteErrorDebugLimit = 20;
  // Tries to connect again after a lost connection, and the seconds waited before each.
  static constexpr std::int32_t kReconnectTries = 3;
  static constexpr std::int32_t kReconnectDelaySeconds[kReconnectTries] = {1, 2, 4};
  // Interruptions met again before the next commit after which the load gives up.
  static constexpr std::int32_t kMaxRestartsPerCommit = 3;

  void Init() override;
  void StartConvert() override;
  void AfterLoop() override;
  void EndConvert() override;
  void Finish() override;
  bool SkipConvert() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool TotalRowsNotKnown() override;
  void CalcTotalRows() override;
  std::int32_t RowNo() override;
  std::int32_t RowLimit() override;
  bool ReadsAgain() override;

  void SetItem(TConvertItem* item) { FItem = item; }  // borrowed
  // Completes a writer whose work was begun and not yet ended: an N-to-1 run ends it after its
  // last item, so a run stopped before it, or whose last items failed, ends it here.
  void EndStartedWriter();
  TConvertItem* Item() const { return FItem; }
  // Lines for the run's protocol (the job log).
  void SetLineWriter(std::function<void(const std::string&)> writer) { FSay = std::move(writer); }
  // Records a checkpoint at each commit of the next runs (borrowed; nullptr: none). `earlier` is
  // the checkpoint an interrupted run left: with resume, the next run goes on from it instead of
  // the first row; either way what it left prepared on the server is ended.
  void SetCheckpoint(const TLoadCheckpoint* checkpoint, std::optional<TCheckpointData> earlier, bool resume) {
    FCheckpoint = checkpoint;
    FDecidedXid = earlier ? earlier->Prepared : std::string();
    FResume = resume ? std::move(earlier) : std::nullopt;
  }
  // Data rows before which every row of the last run is committed or rejected.
  std::int32_t CommittedRowNo() const { return FCommittedRowNo; }
  // Rows committed by this run and, when it resumed, the runs before it.
  std::int64_t CommittedTotal() const;
  // Rows of the transaction a stop rolled back (the killed statement's and those before it).
  std::int64_t RolledBackRows() const { return FRolledBackRows; }
  // The line after "Stopped": what is in the table and what is not.
  std::string StopCountsText() const;

 private:
  // Rows past the row to resume from that are committed too (empty: none).
  std::string WrittenPastResumeText() const;
  bool RejectsSurplusValues();
  void HandleReadError(const std::string& error);
  void HandleValueError(std::int32_t column, std::string_view value, const std::string& error);
  void HandleWriteError(const std::string& error);
  void HandleBatchFailure(const std::string& error);
  // The failed rows of a batch: counted and written to the bad-record file.
  void RecordBatchFailures();
  void KeepPendingSourceRow();
  void SettleOpenRows();
  void Say(const std::string& text) const;
  void ReadNext();
  void ResumeFromCheckpoint();
  // Every row so far is committed or rejected; the current one too when it was converted (not
  // when the loop ended before it).
  void Committed(bool currentSettled = true) { MarkCommitted(currentSettled, {}); }
  // The same, with the checkpoint naming the transaction prepared to commit them.
  void MarkCommitted(bool currentSettled, const std::string& preparedXid);
  // The commit journal: each commit of the load, prepared, is recorded in the checkpoint before
  // it is committed, so a load killed at any moment resumes with each row once.
  std::string TransactionPrefix() const override;
  std::string DecidedTransaction() const override { return FDecidedXid; }
  std::string NextTransactionId() override;
  void Prepared(const std::string& transactionId) override;
  // A row of the open window is rejected; after going back to the last commit it is not read again.
  void Rejected();
  // The current row was rejected, or written by a connection that committed, before going back.
  bool WasSettledBefore();
  void Recover(const TWriteInterrupted& interruption);
  // The source cannot be read on: the rows read so far are written, so that the rows committed
  // are all of them.
  void SettleBeforeSourceFailure();
  bool Reconnect(std::string& lastError);
  std::string ResumeText() const;

  TConvertItem* FItem = nullptr;  // borrowed
  std::int32_t FColumnCount = 0;
  std::int32_t FRowLimit = -1;
  TDataReader* FReader = nullptr;              // borrowed from the item
  TDataWriter* FWriter = nullptr;              // borrowed from the item
  TDataWriter* FStartedWriter = nullptr;       // its BeforeWork ran, its AfterWork not yet
  TBadFileCreator* FBadFileCreator = nullptr;  // borrowed from the item
  // A row in the writer's pending batch (RowNo its row number): its source texts lie one after another in
  // FPendingTexts, and FPendingEnds from FirstEnd holds where each of its Count values ends. Both
  // buffers fill from the start again once no row is pending, so keeping a row costs one copy.
  struct TPendingRow {
    std::int32_t RowNo = 0;
    std::size_t FirstEnd = 0;
    std::size_t Count = 0;
  };
  std::vector<TPendingRow> FPendingRows;
  std::string FPendingTexts;
  std::vector<std::size_t> FPendingEnds;
  std::vector<std::string> PendingValues(std::size_t index) const;
  std::size_t FPendingCount = 0;
  std::string FValue;  // room for a value the reader builds rather than holds; reused
  std::function<void(const std::string&)> FSay;
  const TLoadCheckpoint* FCheckpoint = nullptr;  // borrowed
  std::optional<TCheckpointData> FResume;
  TCheckpointData FCheckpointData;
  // The record after the last commit (Offset -1: the first row) and the data rows before it.
  TDataReader::TReadPosition FCommitted;
  std::int32_t FCommittedRowNo = 0;
  std::int64_t FCommittedRows = 0;  // rows committed by this run
  std::vector<std::int32_t> FRejectedSinceCommit;
  // Rows after the last commit that one of several connections committed before another failed.
  std::vector<std::int32_t> FWrittenSinceCommit;
  std::vector<std::int32_t> FSettledBefore;  // sorted; rows rejected or written before going back
  std::int32_t FRestarts = 0;
  bool FReadAgain = false;
  bool FInRowWrite = false;        // the writer has the current row: a commit now settles it
  bool FFailuresRecorded = false;  // the failed rows of the batch being reported are recorded
  std::string FDecidedXid;
  std::string FXidRunTag;
  std::uint32_t FXidCount = 0;
  std::int64_t FRolledBackRows = 0;
};

}  // namespace corvina
