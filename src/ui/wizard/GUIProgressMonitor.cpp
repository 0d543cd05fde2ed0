/*
 * Keeps the progress numbers in a TProgressMonitorModel and copies them to a bar and three labels.
 * Progress and ShowTexts pass each count to the model along with the current tick, and they update
 * widgets only when the model returns true. SetTotal, SetFinalPosition and ShowBar set the bar
 * without that check.
 */
#include "ui/wizard/GUIProgressMonitor.h"

#include <QLabel>
#include <QProgressBar>

#include "base/Clock.h"

namespace corvina {

namespace {

// The clock's tick count as a double, which is the unit the model's start tick and Progress calls
// use.
double NowMs() { return static_cast<double>(TClock::TickCount()); }

}  // namespace

TGUIProgressMonitor::TGUIProgressMonitor(QProgressBar* bar, QLabel* progressLabel, QLabel* statusLabel,
                                         QLabel* percentLabel)
    : FBar(bar), FProgressLabel(progressLabel), FStatusLabel(statusLabel), FPercentLabel(percentLabel) {
  FStatusLabel->setStyleSheet("QLabel { color: blue; }");
  FModel.SetStartTick(NowMs());
}

// Restarts the model's timing, so it counts from this call rather than from construction.
void TGUIProgressMonitor::Start() { FModel.SetStartTick(NowMs()); }

void TGUIProgressMonitor::ShowModel() {
  FBar->setMaximum(FModel.Maximum());
  FBar->setValue(FModel.Position());
  FPercentLabel->setText(QString::fromStdString(FModel.PercentText()));
}

void TGUIProgressMonitor::SetTotal(std::int32_t n) {
  // Step() is read again on each call and given to the model before the total or count it applies
  // to.
  FModel.SetStep(Step());
  FModel.SetTotal(n);
  FBar->setMaximum(FModel.Maximum());
}

void TGUIProgressMonitor::Progress(std::int32_t n) {
  FModel.SetStep(Step());
  if (!FModel.Progress(n, NowMs())) return;
  ShowModel();
  SetProgressText(FModel.ProgressText());
}

void TGUIProgressMonitor::SetFinalPosition(std::int32_t n) {
  FModel.SetFinalPosition(n);
  ShowModel();
}

void TGUIProgressMonitor::Reset() {
  FModel.Reset();
  FBar->setValue(0);
  FPercentLabel->clear();
  FProgressLabel->clear();
  FStatusLabel->clear();
  // Also clears the cached FProgressText.
  FProgressText.clear();
}

void TGUIProgressMonitor::SetStatusText(const std::string& text) {
  FStatusLabel->setText(QString::fromStdString(text));
  // The tooltip repeats the text so that a clipped label can still be read in full.
  FStatusLabel->setToolTip(FStatusLabel->text());
}

void TGUIProgressMonitor::SetProgressText(const std::string& text) {
  FProgressText = text;
  FProgressLabel->setText(QString::fromStdString(text));
  FProgressLabel->setToolTip(FProgressLabel->text());
}

void TGUIProgressMonitor::ShowTexts(std::int32_t n) {
  if (!FModel.Progress(n, NowMs())) return;
  FPercentLabel->setText(QString::fromStdString(FModel.PercentText()));
  SetProgressText(FModel.ProgressText());
}

void TGUIProgressMonitor::ShowBar(std::int64_t maximum, std::int64_t position) {
  // The bar counts in int: a length beyond it is shown in KiB.
  const int shift = maximum > 0x7FFFFFFF ? 10 : 0;
  // Example: a maximum of 3221225472 is above 0x7FFFFFFF, so the shift is 10 and the bar maximum
  // becomes 3145728. The position is scaled the same way.
  FBar->setMaximum(static_cast<int>(maximum >> shift));
  FBar->setValue(static_cast<int>(position >> shift));
}

}  // namespace corvina
