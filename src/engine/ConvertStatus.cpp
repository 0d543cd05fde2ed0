/*
 * Start resets the counters and clock and raises OnStart; Finish stamps EndTick and raises OnEnd.
 * ReportProgress limits OnProgress by both a row step and a time interval.
 */
#include "engine/ConvertStatus.h"

#include "base/Clock.h"

namespace corvina {

void TConvertStatus::Start() {
  ConvertedRows = 0;
  ErrorRows = 0;
  StopMessage.clear();
  LastError.clear();
  const std::uint64_t now = TClock::TickCount();
  StartTick = static_cast<double>(now);
  FLastProgressRows = 0;
  FLastProgressMs = now;
  Raise(OnStart);
}

void TConvertStatus::Finish() {
  EndTick = static_cast<double>(TClock::TickCount());
  Raise(OnEnd);
}

void TConvertStatus::ReportProgress() {
  const std::int64_t rows = static_cast<std::int64_t>(ConvertedRows) + ErrorRows;
  if (rows - FLastProgressRows < ProgressStep) return;  // cheap test first: no clock read
  ReportProgress(TClock::TickCount());
}

void TConvertStatus::ReportProgress(std::uint64_t nowMs) {
  const std::int64_t rows = static_cast<std::int64_t>(ConvertedRows) + ErrorRows;
  // Both must hold: with ProgressStep 1000, 1500 new rows after only 50 ms raise nothing, and the
  // marks stay so the next call tries again.
  if (rows - FLastProgressRows < ProgressStep || nowMs - FLastProgressMs < kProgressIntervalMs) return;
  FLastProgressRows = rows;
  FLastProgressMs = nowMs;
  RaiseProgress();
}

void TConvertStatus::FixTotal() {
  // Without errors the total becomes the converted count, so an estimate of 1000 with 987
  // converted ends at 987.
  if (ConvertedRows != TotalRows && ErrorRows == 0) TotalRows = ConvertedRows;
}

double TConvertStatus::ElapsedMs() const { return static_cast<double>(TClock::TickCount()) - StartTick; }

}  // namespace corvina
