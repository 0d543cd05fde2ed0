#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ConvertStatus.h"

namespace corvina {

class TBadFileCreator;
class TConvertItem;
class TDataReader;
class TDataWriter;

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
  const std::string& Step() const { return FStep; }
  std::int32_t RowsProcessed() const { return FRowsProcessed; }
  std::int32_t MaxErrors() const { return FMaxErrors; }
  void SetMaxErrors(std::int32_t value) { FMaxErrors = value; }

 protected:
  bool ShouldStop();
  void UpdateProgress(bool afterFlush);
  void ReportRowError(const std::string& message, const std::string& error);
  void ReportException(const std::string& error);

 private:
  void RowLoop();

  std::atomic<bool> FStopped{false};
  std::int32_t FProgressStepCap = kDefaultProgressStepCap;
  std::int32_t FMaxErrors = 0;
  TConvertStatus FStatus;
  std::int32_t FLoggedErrors = 0;
  std::int32_t FRowsProcessed = 0;
  std::string FStep;
  bool FStopMessageRaised = false;
};

// Binds the loop to the reader and the writer of a prepared item.
class TGridDataConverter final : public TIterativeConverter {
 public:
  static constexpr std::int32_t kWriteErrorDebugLimit = 20;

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

  void SetItem(TConvertItem* item) { FItem = item; }  // borrowed
  // Completes a writer whose work was begun and not yet ended: an N-to-1 run ends it after its
  // last item, so a run stopped before it, or whose last items failed, ends it here.
  void EndStartedWriter();
  TConvertItem* Item() const { return FItem; }

 private:
  bool RejectsSurplusValues();
  void HandleReadError(const std::string& error);
  void HandleValueError(std::int32_t column, const std::string& value, const std::string& error);
  void HandleWriteError(const std::string& error);
  void HandleBatchFailure(const std::string& error);
  void KeepPendingSourceRow();
  void SettleOpenRows();

  TConvertItem* FItem = nullptr;  // borrowed
  std::int32_t FColumnCount = 0;
  std::int32_t FRowLimit = -1;
  TDataReader* FReader = nullptr;              // borrowed from the item
  TDataWriter* FWriter = nullptr;              // borrowed from the item
  TDataWriter* FStartedWriter = nullptr;       // its BeforeWork ran, its AfterWork not yet
  TBadFileCreator* FBadFileCreator = nullptr;  // borrowed from the item
  // Source texts of the rows in the writer's pending batch, reused between batches.
  std::vector<std::vector<std::string>> FPendingRows;
  std::size_t FPendingCount = 0;
  std::string FValue;  // reused for every value read
};

}  // namespace corvina
