/*
 * Two outputers feed a TProgressMonitor. The convert outputer reads the shared conversion status
 * on each event: OnStart sets total and step and shows zero, OnProgress shows the last whole step
 * reached, and OnEnd puts the final count and an end line on the monitor and into the memo and
 * base outputer. The batch outputer counts items of a folder run; Start resets its counters,
 * SetSourceName begins an item, and the monitor only advances once that item's destination name is
 * known.
 */
#include "ui/wizard/logic/ProgressOutputers.h"

#include "engine/ConvertStatus.h"

namespace corvina {

TProgressConvertOutputer::TProgressConvertOutputer(std::unique_ptr<TProgressMonitor> monitor, TOutputMemo* memo)
    : FMonitor(std::move(monitor)), FOutputMemo(memo) {}

void TProgressConvertOutputer::Reset() {
  if (FOutputMemo != nullptr) FOutputMemo->Clear();
  FMonitor->Reset();
}

void TProgressConvertOutputer::WriteLine(const std::string& text) {
  if (FOutputMemo != nullptr) FOutputMemo->AppendLine(text);
  // The memo is optional; the base outputer always receives the line.
  TOutputer::WriteLine(text);
}

// Errors go through WriteLine so they reach the memo as well.
void TProgressConvertOutputer::OnError() { WriteLine(Status()->LastError); }

void TProgressConvertOutputer::OnStart() {
  const TConvertStatus& status = *Status();
  FMonitor->Start();
  FMonitor->SetTotal(status.TotalRows);
  FMonitor->SetStep(status.ProgressStep);
  // Shows the zero point; 0 passes any step.
  FMonitor->Progress(0);
}

// Progress events are throttled by time, so their counts fall between steps: the display shows
// the last step reached.
void TProgressConvertOutputer::OnProgress() {
  const std::int32_t rows = Status()->ConvertedRows;
  // Rounds down to a step: with step 500 and 1234 rows the monitor gets 1000.
  FMonitor->Progress(rows - rows % FMonitor->Step());
}

void TProgressConvertOutputer::OnEnd() {
  const TConvertStatus& status = *Status();
  // The total is set again from the status before the final position is placed.
  FMonitor->SetTotal(status.TotalRows);
  FMonitor->SetFinalPosition(status.ConvertedRows);
  const std::string line = ProgressEndLine(status, FMonitor->UnitWord());
  FMonitor->SetProgressText(line);
  WriteLine(line);
  const std::string statusText = ProgressStatusText(status);
  // An empty status text leaves the monitor's current one as it is.
  if (!statusText.empty()) FMonitor->SetStatusText(statusText);
}

std::string ProgressEndLine(const TConvertStatus& status, const std::string& unitWord) {
  std::string line = std::to_string(status.ConvertedRows) + " " + unitWord + ",    Elapsed: " +
                     FormatElapsedMilliseconds(status.EndTick - status.StartTick);
  if (!status.SourceDescription.empty() && !status.DestDescription.empty()) {
    line += ".    " + status.SourceDescription + ",    " + status.DestDescription;
  }
  line += ".    ";
  // A line reads, for example, "1200 records,    Elapsed: ..." with the rejected count added only
  // when above 0.
  if (status.ErrorRows > 0) line += std::to_string(status.ErrorRows) + " rows can not convert.";
  return line;
}

std::string ProgressStatusText(const TConvertStatus& status) {
  // The prefix appears only when LastError is non-empty; the stop message follows either way.
  return (status.LastError.empty() ? std::string() : "Error, please see log.    ") + status.StopMessage;
}

// ---- TProgressBatchOutputer ----

TProgressBatchOutputer::TProgressBatchOutputer(std::unique_ptr<TProgressMonitor> monitor)
    : FMonitor(std::move(monitor)) {}

void TProgressBatchOutputer::Start() {
  FMonitor->Reset();
  FMonitor->Start();
  FSourceName.clear();
  FDestName.clear();
  FDoneCount = 0;
  FRowCount = 0;
}

void TProgressBatchOutputer::SetItemCount(std::int32_t n) {
  FMonitor->SetTotal(n);
  FItemTotal = n;
  // Above 1000 items the step is the total divided by 100, rounded up: 1500 items give a step of
  // 15.
  if (n > kItemsStepFrom) FMonitor->SetStep((n + 99) / 100);
}

void TProgressBatchOutputer::SetSourceName(const std::string& text) {
  FSourceName = text;
  // A new item clears the destination name, so Update waits for this item's destination.
  FDestName.clear();
  FRowCount = 0;
}

void TProgressBatchOutputer::SetResult(const std::string& text) {
  // Any result text other than "Failed" counts as done.
  if (text != "Failed") ++FDoneCount;
  Update();
}

void TProgressBatchOutputer::SetRowCount(std::int32_t n) {
  FRowCount = n;
  Update();
}

void TProgressBatchOutputer::SetDestName(const std::string& text) {
  FDestName = text;
  Update();
}

void TProgressBatchOutputer::Update() {
  // The monitor receives the done count, so its step filter still decides whether anything
  // changes.
  if (!FSourceName.empty() && !FDestName.empty()) FMonitor->Progress(FDoneCount);
}

void TProgressBatchOutputer::Finish(std::int32_t totalRows) {
  // Appended to what the monitor already shows.
  FMonitor->AppendProgressText("Total Records: " + std::to_string(totalRows));
}

void TProgressBatchOutputer::SetStatusText(const std::string& text) { FMonitor->SetStatusText(text); }

}  // namespace corvina
