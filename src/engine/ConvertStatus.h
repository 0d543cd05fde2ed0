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

  void Start();
  void Finish();
  void FixTotal();
  void RaiseError() { Raise(OnError); }
  void RaiseStopMessage() { Raise(OnStopMessage); }
  void RaiseProgress() { Raise(OnProgress); }
  double ElapsedMs() const;

 private:
  void Raise(const TEvent& event) {
    if (event) event(*this);
  }
};

}  // namespace corvina
