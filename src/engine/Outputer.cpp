/*
 * Turns converter status events into log lines and provides helpers for progress steps and
 * elapsed-time text. TOutputer::WriteLine appends each line to the file named by LogFileName.
 * TConvertOutputer::Attach points the status's callbacks at its own virtual handlers, so SetStatus
 * must come before Attach. TLogConvertOutputer answers errors, stop messages and the end of a run
 * with log lines.
 */
#include "engine/Outputer.h"

#include <cmath>
#include <cstdio>

#include "base/Log.h"
#include "engine/ConvertStatus.h"

namespace corvina {

void TOutputer::WriteLine(const std::string& text) { AppendLogLine(FLogFileName, text); }

void TConvertOutputer::Attach() {
  if (FStatus == nullptr) return;
  // Each callback captures this, so the outputer must outlive every later firing of these status
  // callbacks.
  FStatus->OnError = [this](TConvertStatus&) { OnError(); };
  FStatus->OnStopMessage = [this](TConvertStatus&) { OnStopMessage(); };
  FStatus->OnStart = [this](TConvertStatus&) { OnStart(); };
  FStatus->OnEnd = [this](TConvertStatus&) { OnEnd(); };
  FStatus->OnProgress = [this](TConvertStatus&) { OnProgress(); };
}

void TLogConvertOutputer::OnError() { WriteLine(Status()->LastError); }

void TLogConvertOutputer::OnStopMessage() { WriteLine(Status()->StopMessage); }

// The source and destination lines are written only when both descriptions are set; the summary
// line is always written.
void TLogConvertOutputer::OnEnd() {
  const TConvertStatus& s = *Status();
  if (!s.SourceDescription.empty() && !s.DestDescription.empty()) {
    WriteLine(s.SourceDescription);
    WriteLine(s.DestDescription);
  }
  std::string line = std::to_string(s.ConvertedRows) + " records" + "    Elapsed: " +
                     FormatElapsedMilliseconds(s.EndTick - s.StartTick);
  if (s.ErrorRows > 0) line += ".  " + std::to_string(s.ErrorRows) + " rows can not convert.";
  WriteLine(line);
}

// Example: a total of 250 gives 10, and 12345 gives (12345 + 99) / 100 = 124, then capped to
// stepCap. Totals below 100, including negative ones, give 1.
std::int32_t ProgressStepForTotal(std::int32_t total, std::int32_t stepCap) {
  std::int32_t step;
  if (total < 100) {
    step = 1;
  } else if (total < 1000) {
    step = 10;
  } else if (total <= 9999) {
    step = 100;
  } else {
    step = (total + 99) / 100;
  }
  return step < stepCap ? step : stepCap;
}

std::string FormatElapsedSeconds(double ms) {
  // Negative times count as 0, and seconds are rounded: 3723500 ms becomes 3724 s, shown as
  // 01:02:04.
  const long long seconds = std::llround(ms < 0 ? 0 : ms / 1000.0);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld:%.2lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buffer;
}

std::string FormatElapsedMilliseconds(double ms) {
  // The milliseconds are rounded first: 3723456.4 ms becomes 3723456, shown as 01:02:03.456.
  const long long total = std::llround(ms < 0 ? 0 : ms);
  const long long seconds = total / 1000;
  char buffer[56];
  std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld:%.2lld.%.3lld", seconds / 3600, seconds / 60 % 60, seconds % 60,
                total % 1000);
  return buffer;
}

}  // namespace corvina
