/*
 * Runs a convert session one item at a time and reports the results. Execute clears any earlier
 * stop, attaches the convert outputer to the converter's status and calls RunItems. RunItems
 * prepares each item, runs the owned grid converter for items that import rows, records an outcome
 * per item and finally ends any writer still started. Stop can arrive at any point of a run: it
 * flags the item loop, stops the row loop and kills the destination statement then running.
 * Messages go to the outputer when there is one and always to the debug log.
 */
#include "run/SessionExecutor.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "engine/Outputer.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/TableDestOptions.h"
#include "platform/EventPump.h"
#include "platform/Paths.h"
#include "run/IterativeConverter.h"

namespace corvina {

namespace {

TLogger& Global() { return TLog::GetGlobal(); }

}  // namespace

// Writes to the outputer when one is set, and always to the debug log.
void TSessionExecutor::Say(const std::string& text) {
  if (FOutputer != nullptr) FOutputer->WriteLine(text);
  Global().Debug(text);
}

TConvertSessionExecutor::TConvertSessionExecutor() : FConverter(std::make_unique<TGridDataConverter>()) {
  // The outputer is looked up on every line, so one set after construction is still used.
  FConverter->SetLineWriter([this](const std::string& text) {
    if (Outputer() != nullptr) Outputer()->WriteLine(text);
  });
}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TConvertSession* session) {
  TSessionExecutor::SetSession(session);
  FConvertSession = session;
  // The item is borrowed from the session; a null session clears it.
  FConverter->SetItem(session != nullptr ? &session->Item() : nullptr);
}

void TConvertSessionExecutor::Stop() {
  // FStopped ends the item loop and the converter's stop ends its row loop, so no new item or row
  // starts after this.
  FStopped = true;
  FConverter->Stop();
  SetRunStopRequested(true);
  if (Outputer() != nullptr) Outputer()->WriteLine("Stopped");
  // A statement running now (a batch, a lock wait, "Replace"'s delete) ends too; the writer
  // rolls its transaction back. The destination connection itself is the worker's meanwhile.
  if (FRunning) FKiller.Kill();
}

void TConvertSessionExecutor::ArmKiller() {
  const TDestSetOptions& dest = FConvertSession->DestSetOptions();
  // Only table destinations have a connection to kill; for any other destination the killer is
  // armed with null.
  const auto* table = dest.HasDestOptions() ? dynamic_cast<const TTableDestOptions*>(&dest.DestOptions()) : nullptr;
  FKiller.Arm(table != nullptr ? table->DestConnection() : nullptr);
}

// The windowed program keeps a copy of the session it runs, for error reports.
void TConvertSessionExecutor::DumpSession() {
  const std::string path = TPaths::UserDataFolder() + "recent." + FConvertSession->DefaultExt();
  {
    // Opening with truncation first checks the file can be written, so an unwritable folder gives
    // one debug line instead of an exception from SaveOptions.
    std::ofstream probe(path, std::ios::trunc);
    if (!probe) {
      Global().Debug("Cannot create template session file \"" + path + "\": cannot open for writing");
      return;
    }
  }
  try {
    FConvertSession->SaveOptions(path);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Global().Debug(text.str());
  } catch (const std::exception& e) {
    Global().Debug(std::string("Cannot dump session file: ") + e.what());
  }
}

bool TConvertSessionExecutor::Execute() {
  // A run starts: a stop of the last one no longer counts. Stops from here on end this one.
  FStopped = false;
  FConverter->ResetStop();
  if (FWindowed) DumpSession();
  bool result = false;
  // The guard clears FRunning and the run-stop flag on every way out, including exceptions this
  // catch does not handle.
  struct TRunning {
    bool& Flag;
    ~TRunning() {
      Flag = false;
      SetRunStopRequested(false);
    }
  } running{FRunning};
  FRunning = true;
  SetRunStopRequested(false);
  try {
    FItemCount = FConvertSession->ItemCount();
    if (FBatchOutputer != nullptr) {
      FBatchOutputer->Start();
      FBatchOutputer->SetItemCount(FItemCount);
    }
    FConvertOutputer = dynamic_cast<TConvertOutputer*>(Outputer());
    // A convert outputer is required because the converter's status is attached to it.
    if (FConvertOutputer == nullptr) throw Error("The outputer of a session run must be a convert outputer.");
    FConvertOutputer->SetStatus(&FConverter->Status());
    FConvertOutputer->Attach();
    RunItems();
    result = true;
  } catch (const std::exception& e) {
    if (Outputer() != nullptr) Outputer()->WriteLine(e.what());
    Global().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
    // RunItems did not reach its own EndWriter, so an open writer is ended here.
    EndWriter();
  }
  // The reporter is called after every run, whether it succeeded or failed.
  if (FPendingErrorsReporter) FPendingErrorsReporter("Convert Has Exception.");
  return result;
}

void TConvertSessionExecutor::RunItems() {
  const std::string kindWord = TConvertTypeOptions::ItemKindWord(FConvertSession->TypeOptions().SourceType);
  FTotalConverted = 0;
  FOutcomes.clear();
  std::vector<std::string> failed;
  std::vector<std::string> succeeded;
  Say("Start Convert");
  FConvertSession->Item().BeginRun();
  std::int32_t i = 0;
  // After the loop i counts the items started: a stop before or during preparation leaves that
  // item out of "Converted".
  for (; i < FItemCount && !FStopped; ++i) {
    std::string itemName;
    try {
      ArmKiller();
      FConvertSession->PrepareItem(i);
      // Arming again after preparation makes a kill target the connection the item actually uses.
      ArmKiller();  // preparing may have opened the connection again
      itemName = FConvertSession->CurrentSourceName();
    } catch (const std::exception& e) {
      ReportItemFailure(e.what(), "ConvertSession.ConfigOne(" + std::to_string(i) + ")");
      // The name is empty when PrepareItem threw before the current source name was read.
      if (itemName.empty()) itemName = ItemNameBeforePrepare(i);
      failed.push_back(itemName);
      FOutcomes.push_back({itemName, "Failed", 0, 0});
      continue;
    }
    if (FStopped) break;  // stopped while the item was being prepared
    const bool importsRows = FConvertSession->ItemImportsRows();
    if (importsRows) {
      try {
        FConverter->Execute();
      } catch (const std::exception& e) {
        // The converter's step at the moment it threw is preferred to the exception's text.
        const std::string reason = FConverter->Step().empty() ? e.what() : FConverter->Step();
        char text[256];
        std::snprintf(text, sizeof text, "MaybeExceptReason: %s , DataIndex: %d. ", reason.c_str(),
                      FConverter->RowsProcessed());
        Global().Debug(text);
        ReportItemFailure(e.what(), "GridDataConverter.Execute");
        failed.push_back(itemName);
        // A failed item still reports the rows it converted and rejected before the failure.
        FOutcomes.push_back({itemName, "Failed", FConverter->Status().ConvertedRows, FConverter->Status().ErrorRows});
        continue;
      }
    }
    try {
      FConvertSession->AfterItem(i);
    } catch (const std::exception& e) {
      // A failure after the item is only logged; the item keeps the outcome its rows give it.
      Global().Debug("ConvertSession.AfterConvertOne(" + std::to_string(i) + "): " + e.what());
    }
    const TConvertStatus& status = FConverter->Status();
    FTotalConverted += status.ConvertedRows;
    // Stopped or any rejected row makes the item Partly, e.g. 100 converted and 2 error rows;
    // Partly items are listed with the failed ones.
    const bool partly = FConverter->IsStopped() || status.ErrorRows > 0;
    const std::string outcome = partly ? "Partly" : "Success";
    (partly ? failed : succeeded).push_back(itemName);
    FOutcomes.push_back({itemName, outcome, status.ConvertedRows, status.ErrorRows});
    BatchItemResult(outcome);
  }
  EndWriter();
  Say("Total Convert Records: " + std::to_string(FTotalConverted));
  Say("End Convert");
  if (FItemCount > 1) {
    const std::int32_t f = static_cast<std::int32_t>(failed.size());
    Say("Total " + std::to_string(FItemCount) + " " + kindWord);
    Say("Converted " + std::to_string(i) + " " + kindWord);
    // failed also holds Partly items, e.g. 5 items stopped after 3, one of them Partly, gives
    // Converted 3, Succeeded 2, Failed (partly) 1.
    Say("Succeeded " + std::to_string(i - f) + " " + kindWord);
    Say("Failed (partly) " + std::to_string(f) + " " + kindWord);
    if (f > 0) {
      Say("Failed (partly) " + kindWord + ":");
      for (const auto& name : failed) Say(name);
    }
  }
  if (FBatchOutputer != nullptr) FBatchOutputer->Finish(FTotalConverted);
  FConvertSession->ItemsSucceeded(succeeded);
}

// Rows counted as loaded are committed and the connection left as it was, also when the run
// ended before its last item; a failure to do so is reported like an item's.
void TConvertSessionExecutor::EndWriter() {
  try {
    FConverter->EndStartedWriter();
  } catch (const std::exception& e) {
    if (Outputer() != nullptr) Outputer()->WriteLine(e.what());
    Global().Error(std::string("In GridDataConverter.EndStartedWriter, ") + e.what());
  }
}

// An item that could not be prepared is still listed by its file when the source set can tell it.
std::string TConvertSessionExecutor::ItemNameBeforePrepare(std::int32_t index) const {
  try {
    const std::string name = FConvertSession->ItemSourceName(index);
    if (!name.empty()) return name;
  } catch (const std::exception& e) {
    Global().Debug("ConvertSession.ItemSourceName(" + std::to_string(index) + "): " + e.what());
  }
  return "Item on index: " + std::to_string(index);
}

void TConvertSessionExecutor::ReportItemFailure(const std::string& error, const std::string& where) {
  if (Outputer() != nullptr) {
    Outputer()->WriteLine("Convert Failed");
    Outputer()->WriteLine("ConvertSessionExecutor.Convert " + where + " Exception");
    Outputer()->WriteLine(error);
    // The error is trimmed before the comparison, so surrounding blanks do not hide the hint.
    if (Trimmed(error) == "I/O error 32") {
      Outputer()->WriteLine("Please close data file if it is opened in other application.");
    }
  }
  BatchItemResult("Failed");
  Global().Error("In " + where + ", " + error);
}

void TConvertSessionExecutor::BatchItemResult(const std::string& outcome) {
  if (FBatchOutputer == nullptr) return;
  FBatchOutputer->SetSourceName(FConvertSession->SourceItemName());
  FBatchOutputer->SetResult(outcome);
  // A failed item gets no row count, even if some of its rows were converted.
  if (outcome != "Failed") FBatchOutputer->SetRowCount(FConverter->Status().ConvertedRows);
  FBatchOutputer->SetDestName(FConvertSession->DestItemName());
}

}  // namespace corvina
