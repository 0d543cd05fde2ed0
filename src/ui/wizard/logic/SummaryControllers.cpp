/*
 * Drives three summary-page parts. The grid preview rebuilds its grid from the source options'
 * sample rows. Once the mapping is known and the destination is connected, it runs the sample
 * check, so mapped cells show stored values and rejected rows show their reasons. The rows-select
 * and misc controllers copy values between their views and the session options; the misc part also
 * proposes a dated log file and refuses one that cannot be opened.
 */
#include "ui/wizard/logic/SummaryControllers.h"

#include <exception>

#include "base/Clock.h"
#include "base/Log.h"
#include "db/UniConnection.h"
#include "load/SampleCheck.h"
#include "model/ConvertOptions.h"
#include "model/SourceOptions.h"
#include "model/TableDestOptions.h"
#include "platform/Paths.h"
#include "platform/UserPrompt.h"
#include "ui/wizard/logic/SummaryViews.h"

namespace corvina {

namespace {

// The source columns the items load from, in item order; every column when none is chosen.
std::vector<std::int32_t> SelectedColumnsOf(const TSourceOptions& source, std::size_t columnCount) {
  std::vector<std::int32_t> selected;
  for (const std::string& index : source.SelectedColumns) {
    try {
      // An index stoi cannot parse becomes -1, keeping item positions aligned with the mapped
      // fields; later code skips out-of-range columns.
      selected.push_back(std::stoi(index));
    } catch (const std::exception&) {
      selected.push_back(-1);
    }
  }
  if (selected.empty()) {
    for (std::size_t c = 0; c < columnCount; ++c) selected.push_back(static_cast<std::int32_t>(c));
  }
  return selected;
}

std::size_t ColumnCountOf(const TSourceOptions& source) {
  // Declared source columns win; without them the widest sample row sets the count, 0 when there
  // are no rows.
  std::size_t count = source.SourceColumns.size();
  if (count == 0) {
    for (const auto& row : source.SampleRows()) count = std::max(count, row.size());
  }
  return count;
}

}  // namespace

// ---- TGridPreviewController ----

TGridPreviewView* TGridPreviewController::PreviewView() const { return static_cast<TGridPreviewView*>(View()); }

// Options of another type leave FSource null, so Refresh shows an empty grid.
void TGridPreviewController::SetSourceSetOptions(TObject* options) { FSource = dynamic_cast<TSourceOptions*>(options); }

TTableDestOptions* TGridPreviewController::Dest() const { return dynamic_cast<TTableDestOptions*>(Options()); }

void TGridPreviewController::InitUI() {
  SetView(PackageAs<TGridPreviewUIPackage>(Package(), "TPartUIPackage", "TGridPreviewUIPackage").CreateView());
  PreviewView()->ResetGrid();
}

// A source change shows raw values; a mapping change and a session load also run the sample check.
void TGridPreviewController::SourceChanged() { Refresh(false); }
void TGridPreviewController::MappingChanged() { Refresh(true); }
void TGridPreviewController::DoLoadSessionOptions() { Refresh(true); }

void TGridPreviewController::Refresh(bool check) {
  TGridPreviewView* view = PreviewView();
  if (view == nullptr) return;
  // Clearing first means every early return leaves an empty grid and no stale problem.
  view->ResetGrid();
  FCheckProblem.clear();
  if (FSource == nullptr) return;
  const std::size_t n = ColumnCountOf(*FSource);
  if (n == 0) return;
  const TSampleRows& sample = FSource->SampleRows();
  const std::vector<std::int32_t> selected = SelectedColumnsOf(*FSource, n);
  TTableDestOptions* dest = Dest();
  const std::vector<std::string> fields = dest != nullptr ? dest->MappedFields : std::vector<std::string>{};
  std::vector<std::vector<std::string>> converted;
  std::vector<std::string> reasons;
  // The check needs a destination with at least one mapped field; without it, cells show raw
  // sample values.
  if (check && dest != nullptr && !fields.empty()) {
    try {
      TUniConnection* connection = dest->DestConnection();
      if (connection == nullptr || !connection->Connected()) {
        FCheckProblem = "Not connected to the destination database";
      } else {
        dest->Changed();
        for (const TSampleRowCheck& row :
             TSampleCheck::Check(dest->TableStruct(), *connection, TSampleCheck::MappedRows(sample, selected))) {
          converted.push_back(row.Values);
          reasons.push_back(row.Reason);
        }
      }
    } catch (const std::exception& e) {
      // A failed check drops partial results, so the grid falls back to raw values; the problem is
      // only logged.
      FCheckProblem = e.what();
      converted.clear();
      reasons.clear();
    }
    if (!FCheckProblem.empty()) TLog::GetGlobal().Info("Preview without the sample check: " + FCheckProblem);
  }
  FGridShown = BuildPreviewGrid(sample, n, selected, fields, converted, reasons, view->FontSize());
  view->ShowGrid(FGridShown);
}

void TGridPreviewController::SelectColumn(int sourceColumn) {
  if (PreviewView() != nullptr) PreviewView()->SelectColumn(sourceColumn + 1);  // column 0 holds the numbers
}

// ---- TConvertRowsSelectController ----

TConvertRowsSelectView* TConvertRowsSelectController::RowsView() const {
  return static_cast<TConvertRowsSelectView*>(View());
}

void TConvertRowsSelectController::InitUI() {
  SetView(PackageAs<TConvertRowsSelectUIPackage>(Package(), "TPartUIPackage", "TConvertRowsSelectUIPackage")
              .CreateView());
  // Defaults go in under the mute guard, with the part controls hidden.
  const TMutedEvents muted(View());
  RowsView()->SetValues({});
  RowsView()->SetPartShown(false);
}

void TConvertRowsSelectController::DoSaveSessionOptions() {
  auto& options = OptionsAs<TConvertRowsSelectOptions>(Options(), "TConvertRowsSelectOptions");
  const TRowsSelectValues values = RowsView()->Values();
  options.LoadRowsType = values.Choice;
  // SavedRowCount drops the typed count unless the choice shows the part controls.
  options.LoadRows = SavedRowCount(values.Choice, values.RowCount);
  options.SkipRows = values.SkipRows;
}

void TConvertRowsSelectController::DoLoadSessionOptions() {
  const auto& options = OptionsAs<TConvertRowsSelectOptions>(Options(), "TConvertRowsSelectOptions");
  const TMutedEvents muted(View());
  RowsView()->SetValues({options.LoadRowsType, options.LoadRows, options.SkipRows});
  RowsView()->SetPartShown(RowsPartShown(options.LoadRowsType));
}

// ---- TConvertMiscController ----

TConvertMiscView* TConvertMiscController::MiscView() const { return static_cast<TConvertMiscView*>(View()); }

void TConvertMiscController::InitUI() {
  SetView(PackageAs<TConvertMiscUIPackage>(Package(), "TPartUIPackage", "TConvertMiscUIPackage").CreateView());
  const TMutedEvents muted(View());
  MiscView()->SetLogFileReadOnly();
  MiscView()->OnLogFileChanged = [this] { LogFileChosen(); };
  std::string folder;
  // If the user data folder cannot be found, the error is logged and the default name has no
  // folder part.
  try {
    folder = TPaths::UserDataFolder();
  } catch (const std::exception& e) {
    TLog::GetGlobal().Error(e.what());
  }
  const TLocalTime now = TClock::LocalNow();
  MiscView()->SetLogFile(DefaultLogFileName(folder, now.Year, now.Month, now.Day));
  // The default is set while muted, so LogFileChosen is called directly to test that it can be
  // opened.
  LogFileChosen();
}

void TConvertMiscController::LogFileChosen() {
  TConvertMiscView* view = MiscView();
  const std::string name = view->LogFile();
  // An empty name is never checked, including the one this method sets on refusal.
  if (name.empty()) return;
  const auto problem = CheckLogFile(name);
  if (!problem) return;
  CurrentUserPrompt().ShowMessage(*problem);
  // Clearing while muted keeps OnLogFileChanged from re-entering this method.
  const TMutedEvents muted(view);
  view->SetLogFile("");
  view->FocusLogFile();
}

void TConvertMiscController::DoSaveSessionOptions() {
  auto& options = OptionsAs<TConvertMiscOptions>(Options(), "TConvertMiscOptions");
  options.ErrorsToAllow = MiscView()->ErrorsToAllow();
  options.LogFile = MiscView()->LogFile();
}

void TConvertMiscController::DoLoadSessionOptions() {
  const auto& options = OptionsAs<TConvertMiscOptions>(Options(), "TConvertMiscOptions");
  // Loaded values go in muted, so a loaded log file name is not re-checked here.
  const TMutedEvents muted(View());
  MiscView()->SetErrorsToAllow(options.ErrorsToAllow);
  MiscView()->SetLogFile(options.LogFile);
}

}  // namespace corvina
