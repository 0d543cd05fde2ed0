#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace corvina {

// Counters and texts of the current conversion; its events feed the outputers.
class TConvertStatus {
 public:
  using TEvent = std::function<void(TConvertStatus&)>;

  TEvent OnStart;
  TEvent OnEnd;
  TEvent OnError;
  TEvent OnStopMessage;
  TEvent OnProgress;

  std::int32_t TotalRows = 0;  // -1: the source cannot tell
  std::int32_t ConvertedRows = 0;
  std::int32_t ErrorRows = 0;
  double StartTick = 0;
  double EndTick = 0;
  std::string StopMessage;
  std::string LastError;
  std::string SourceDescription;
  std::string DestDescription;

  // Rows that must pass between two progress events of ReportProgress (at least one).
  std::int32_t ProgressStep = 1;
  static constexpr std::uint64_t kProgressIntervalMs = 100;

  void Start();
  void Finish();
  void FixTotal();
  void RaiseError() { Raise(OnError); }
  void RaiseStopMessage() { Raise(OnStopMessage); }
  void RaiseProgress() { Raise(OnProgress); }
  // Called after every row: raises progress only when ProgressStep rows and kProgressIntervalMs
  // have passed since the last event, so that drawing it never slows a fast import. The row loop
  // raises a last one when it ends.
  void ReportProgress();
  void ReportProgress(std::uint64_t nowMs);
  double ElapsedMs() const;

 private:
  void Raise(const TEvent& event) {
    if (event) event(*this);
  }

  std::int64_t FLastProgressRows = 0;
  std::uint64_t FLastProgressMs = 0;
};

}  // namespace corvina
