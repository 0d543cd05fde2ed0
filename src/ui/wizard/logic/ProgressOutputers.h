#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Outputer.h"

namespace corvina {

// The run page's output memo as the outputer writes it.
class TOutputMemo {
 public:
  virtual ~TOutputMemo() = default;
  virtual void Clear() = 0;
  virtual void AppendLine(const std::string& line) = 0;
};

// The wizard's outputer: protocol lines into the memo and the log file, progress and the end of
// each item on the monitor.
class TProgressConvertOutputer final : public TConvertOutputer {
 public:
  // The memo is borrowed and may be absent.
  TProgressConvertOutputer(std::unique_ptr<TProgressMonitor> monitor, TOutputMemo* memo);

  void Reset() override;
  void WriteLine(const std::string& text) override;
  void OnError() override;
  void OnStopMessage() override {}  // shown at the end, in the status text
  void OnStart() override;
  void OnEnd() override;
  void OnProgress() override;

  TProgressMonitor& Monitor() const { return *FMonitor; }

 private:
  std::unique_ptr<TProgressMonitor> FMonitor;
  TOutputMemo* FOutputMemo;  // borrowed
};

// The end line of an item: counts, elapsed time, descriptions, rejected rows.
std::string ProgressEndLine(const TConvertStatus& status, const std::string& unitWord);
// "Error, please see log.    " when an error was reported, then the stop message.
std::string ProgressStatusText(const TConvertStatus& status);

// The item bar of a folder run: it advances once per item that did not fail, when the item's
// destination name arrives.
class TProgressBatchOutputer final : public TBatchOutputer {
 public:
  // Items beyond which the bar's step is a hundredth of the total.
  static constexpr std::int32_t kItemsStepFrom = 1000;

  explicit TProgressBatchOutputer(std::unique_ptr<TProgressMonitor> monitor);

  void SetSourceName(const std::string& text) override;
  void SetResult(const std::string& text) override;
  void SetRowCount(std::int32_t n) override;
  void SetDestName(const std::string& text) override;
  void Start() override;
  void SetItemCount(std::int32_t n) override;
  void Finish(std::int32_t totalRows) override;
  void SetStatusText(const std::string& text) override;

  TProgressMonitor& Monitor() const { return *FMonitor; }
  std::int32_t DoneCount() const { return FDoneCount; }
  std::int32_t RowCount() const { return FRowCount; }
  std::int32_t ItemTotal() const { return FItemTotal; }

 private:
  void Update();

  std::string FSourceName;
  std::string FDestName;
  std::int32_t FRowCount = 0;
  std::int32_t FDoneCount = 0;
  std::int32_t FItemTotal = 0;
  std::unique_ptr<TProgressMonitor> FMonitor;
};

}  // namespace corvina
