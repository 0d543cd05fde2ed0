#pragma once

#include <cstdint>
#include <string>

namespace corvina {

// What the GUI progress monitor shows, computed without widgets: the bar's maximum and position,
// the percent text and the progress text. Times are milliseconds of a steady clock.
class TProgressMonitorModel {
 public:
  void SetStep(std::int32_t step) { FStep = step < 1 ? 1 : step; }
  void SetUnitWord(const std::string& word) { FUnitWord = word; }
  const std::string& UnitWord() const { return FUnitWord; }
  void SetStartTick(double ms) { FStartTick = ms; }

  void SetTotal(std::int32_t n);
  // False when n is not a multiple of the step: nothing changes.
  bool Progress(std::int32_t n, double nowMs);
  void SetFinalPosition(std::int32_t n);
  void Reset();

  std::int32_t Total() const { return FTotal; }
  bool TotalNotKnown() const { return FTotalNotKnown; }
  std::int32_t Maximum() const { return FMaximum; }
  std::int32_t Position() const { return FPosition; }
  const std::string& PercentText() const { return FPercentText; }
  const std::string& ProgressText() const { return FProgressText; }

 private:
  void MoveTo(std::int32_t n);
  void UpdatePercent(std::int32_t n);

  double FStartTick = 0;
  std::int32_t FStep = 1;
  std::string FUnitWord = "records";
  std::int32_t FTotal = 0;
  bool FTotalNotKnown = false;
  std::int32_t FMaximum = 0;
  std::int32_t FPosition = 0;
  std::string FPercentText;
  std::string FProgressText;
};

}  // namespace corvina
