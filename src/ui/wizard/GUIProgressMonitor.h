#pragma once

#include <cstdint>
#include <string>

#include "engine/Outputer.h"
#include "ui/wizard/logic/ProgressMonitorModel.h"

class QLabel;
class QProgressBar;

namespace corvina {

// Drives a progress bar and three labels. It only sets values and texts: the throttled event
// pump paints them, since a repaint per step is what makes a window import slow.
class TGUIProgressMonitor final : public TProgressMonitor {
 public:
  TGUIProgressMonitor(QProgressBar* bar, QLabel* progressLabel, QLabel* statusLabel, QLabel* percentLabel);

  void SetTotal(std::int32_t n) override;
  void Progress(std::int32_t n) override;
  void SetFinalPosition(std::int32_t n) override;
  void Reset() override;
  void SetStatusText(const std::string& text) override;
  void SetProgressText(const std::string& text) override;

  void Start() override;
  std::string UnitWord() const override { return FModel.UnitWord(); }
  void SetUnitWord(const std::string& word) { FModel.SetUnitWord(word); }
  TProgressMonitorModel& Model() { return FModel; }
  // Sets the bar alone (a download without an announced length).
  void ShowBar(std::int64_t maximum, std::int64_t position);
  // The labels of a count, leaving the bar to ShowBar.
  void ShowTexts(std::int32_t n);

 private:
  void ShowModel();

  TProgressMonitorModel FModel;
  QProgressBar* FBar;
  QLabel* FProgressLabel;
  QLabel* FStatusLabel;
  QLabel* FPercentLabel;
};

}  // namespace corvina
