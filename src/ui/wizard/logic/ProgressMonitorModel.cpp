/*
 * Turns row counts into what the progress monitor shows: bar maximum and position, percent text
 * and progress text. SetTotal chooses between a known total and -1 for unknown, in which case the
 * maximum follows the position. Progress and SetFinalPosition both go through MoveTo, which clamps
 * the position into 0 to maximum.
 */
#include "ui/wizard/logic/ProgressMonitorModel.h"

#include <cstdio>

#include "engine/Outputer.h"

namespace corvina {

void TProgressMonitorModel::SetTotal(std::int32_t n) {
  FTotalNotKnown = n == -1;
  FMaximum = FTotalNotKnown ? 0 : n;
  FTotal = n;
}

void TProgressMonitorModel::MoveTo(std::int32_t n) {
  // With an unknown total the maximum stays one ahead: at n = 41 it becomes 42, so the bar is
  // never full mid-run.
  if (FTotalNotKnown) FMaximum = n + 1;
  if (n < 0) n = 0;
  if (n > FMaximum) n = FMaximum;
  FPosition = n;
}

void TProgressMonitorModel::UpdatePercent(std::int32_t n) {
  char buffer[32];
  // Callers only get here when FTotal > 0, so the division has a nonzero divisor.
  std::snprintf(buffer, sizeof buffer, "%.0f %%", static_cast<double>(n) * 100.0 / FTotal);
  FPercentText = buffer;
}

bool TProgressMonitorModel::Progress(std::int32_t n, double nowMs) {
  // A count that is not a multiple of the step changes nothing; 0 always passes.
  if (n % FStep != 0) return false;
  MoveTo(n);
  std::string totalText;
  if (FTotal > 0) {
    UpdatePercent(n);
    totalText = std::to_string(FTotal);
  } else {
    totalText = "> " + std::to_string(n);
  }
  const double elapsed = nowMs - FStartTick;
  const double remaining =
      n == 0 || FTotal == 0 ? 0 : elapsed / (static_cast<double>(n) / static_cast<double>(FTotal)) - elapsed;
  FProgressText = std::to_string(n) + " " + FUnitWord + " / " + totalText + " " + FUnitWord +
                  "    Elapsed: " + FormatElapsedSeconds(elapsed) + "    Remaining: " + FormatElapsedSeconds(remaining);
  return true;
}

void TProgressMonitorModel::SetFinalPosition(std::int32_t n) {
  MoveTo(n);
  // At the end an unknown total gives maximum = n, so the bar shows full.
  if (FTotalNotKnown) FMaximum = n;
  if (FTotal > 0) UpdatePercent(n);
}

void TProgressMonitorModel::Reset() {
  FPosition = 0;
  FPercentText.clear();
  FProgressText.clear();
}

}  // namespace corvina
