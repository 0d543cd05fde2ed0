/*
 * Keeps the column map grid in step with the source's columns and the destination table's fields,
 * and writes it back into both option objects. A source change refills the rows. A destination
 * change also refills the field list. Both are followed by an automatic match of fields and date
 * formats. Every write to the grid happens under TMutedEvents. Saving rebuilds the source's
 * selected columns and the destination's mapped fields, date formats and NULL texts from the
 * included rows, and loading rebuilds the rows from those lists.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "model/SourceOptions.h"
#include "model/TableDestOptions.h"
#include "platform/UserPrompt.h"
#include "ui/wizard/logic/DestControllers.h"
#include "ui/wizard/logic/DestViews.h"
#include "ui/wizard/logic/FieldMapRules.h"

namespace corvina {

TTableFieldMapView* TTableFieldMapController::MapView() const { return static_cast<TTableFieldMapView*>(View()); }

// nullptr when the options are not TTableDestOptions; every caller checks for that.
TTableDestOptions* TTableFieldMapController::Dest() const { return dynamic_cast<TTableDestOptions*>(Options()); }

void TTableFieldMapController::SetSourceSetOptions(TObject* options) {
  // nullptr when the options passed are not source options.
  FSource = dynamic_cast<TSourceOptions*>(options);
}

void TTableFieldMapController::InitUI() {
  SetView(PackageAs<TFieldMapUIPackage>(Package(), "TPartUIPackage", "TFieldMapUIPackage").CreateView());
  const TMutedEvents muted(View());
  // Without destination options the choice list is empty, which hides the format column.
  MapView()->SetFormatChoices(Dest() != nullptr ? Dest()->DateFormatMatcher().FormatChoices()
                                                : std::vector<std::string>{});
  MapView()->OnFieldChosen = [this](std::size_t row) { FieldChosen(row); };
}

void TTableFieldMapController::FillRows() {
  const TMutedEvents muted(View());
  // Rows come from the source's columns; with no source the grid is emptied.
  MapView()->SetRows(FieldMapRowsOf(FSource != nullptr ? FSource->SourceColumns : std::vector<std::string>{}));
}

void TTableFieldMapController::FillFieldList() {
  const TMutedEvents muted(View());
  MapView()->SetFieldList(Dest() != nullptr ? Dest()->TableStruct().AllFieldNames() : std::vector<std::string>{});
}

std::string TTableFieldMapController::ProposedFormat(const std::string& field, std::size_t row) const {
  if (FSource == nullptr || Dest() == nullptr) return {};
  return Dest()->DateFormatMatcher().Match(field, row, FSource->SampleRows());
}

void TTableFieldMapController::AutoMatch() {
  if (FSource == nullptr || Dest() == nullptr) return;
  // A copy is edited and written back only when AutoMatchRows reports a change, so a match that
  // finds nothing leaves the grid as it was.
  std::vector<TFieldMapRow> rows = MapView()->Rows();
  const auto proposal = [this](const std::string& field, std::size_t row) { return ProposedFormat(field, row); };
  if (!AutoMatchRows(rows, Dest()->TableStruct().AllFieldNames(), FSource->SourceColumns.size(), proposal)) return;
  const TMutedEvents muted(View());
  MapView()->SetRows(std::move(rows));
}

void TTableFieldMapController::FieldChosen(std::size_t row) {
  // A row index past the grid is ignored.
  if (row >= MapView()->Rows().size()) return;
  TFieldMapRow values = MapView()->Rows()[row];
  // Clearing the field clears its format; a chosen field gets the format proposed for it from the
  // source's sample rows.
  values.Format = values.TableField.empty() ? std::string() : ProposedFormat(values.TableField, row);
  const TMutedEvents muted(View());
  MapView()->SetRow(row, values);
}

void TTableFieldMapController::SourceChanged() {
  // Nothing is done before InitUI has made the view.
  if (View() == nullptr) return;
  FillRows();
  AutoMatch();
}

void TTableFieldMapController::DestChanged() {
  if (View() == nullptr) return;
  FillRows();
  // Only a destination change refreshes the field list, since the fields come from the table
  // structure.
  FillFieldList();
  AutoMatch();
}

bool TTableFieldMapController::DoValidate() {
  TTableFieldMapView* view = MapView();
  // An unchecked "cbMapColumns" means no map is used, so there is nothing to check.
  if (view->HasMapColumnsCheck() && !view->MapColumnsChecked()) return true;
  // Checked against the update key that the table part's DoValidate saved.
  const std::string key = Dest() != nullptr ? Dest()->TableOptions().UpdateKey : std::string();
  const auto problem = CheckFieldMap(view->Rows(), key);
  if (!problem) return true;
  CurrentUserPrompt().ShowMessage(problem->Message);
  // The grid selects the offending row when one is known; otherwise the grid takes focus.
  if (problem->Row) {
    view->SelectRow(*problem->Row);
  } else {
    view->FocusGrid();
  }
  return false;
}

void TTableFieldMapController::DoSaveSessionOptions() {
  TTableDestOptions* dest = Dest();
  if (FSource == nullptr || dest == nullptr) return;
  const TTableFieldMapView* view = MapView();
  // Without the check box, mapping is always on.
  const bool mapColumns = !view->HasMapColumnsCheck() || view->MapColumnsChecked();
  FSource->MapColumns = mapColumns;
  // An unmapped session keeps its previous lists untouched.
  if (!mapColumns) return;
  FSource->SelectedColumns.clear();
  FSource->SelectedColumnNames.clear();
  dest->MappedFields.clear();
  dest->DateFormats.Clear();
  dest->NullIfValues.Clear();
  const std::vector<TFieldMapRow>& rows = view->Rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TFieldMapRow& row = rows[i];
    if (!row.Include) continue;
    // The source index is stored as text; an included third row gives "2".
    FSource->SelectedColumns.push_back(std::to_string(i));
    FSource->SelectedColumnNames.push_back(row.SourceColumn);
    dest->MappedFields.push_back(row.TableField);
    // The loader reads a format only for date and time fields.
    if (!row.Format.empty() && dest->TableStruct().IsDateField(row.TableField)) {
      dest->DateFormats.Set(row.TableField, row.Format);
    }
    if (!row.NullIf.empty()) dest->NullIfValues.Set(row.TableField, row.NullIf);
  }
}

void TTableFieldMapController::DoLoadSessionOptions() {
  TTableDestOptions* dest = Dest();
  if (FSource == nullptr || dest == nullptr) return;
  TTableFieldMapView* view = MapView();
  if (view->HasMapColumnsCheck()) view->SetMapColumnsChecked(FSource->MapColumns);
  FillRows();
  FillFieldList();
  std::vector<int> selected;
  if (FSource->MapColumns) {
    FSource->SyncSelectedColumns();
    for (const std::string& index : FSource->SelectedColumns) selected.push_back(std::stoi(index));
  } else if (view->HasMapColumnsCheck() || dest->MappedFields.empty()) {
    AutoMatch();
    return;
  } else {
    // Unmapped sessions load their fields by position. This page saves what it shows, so a
    // proposal here would replace the session's own date formats and NULL texts.
    const std::size_t count = std::min(FSource->SourceColumns.size(), dest->MappedFields.size());
    // Fields pair with columns by position: 5 source columns and 3 mapped fields select columns 0,
    // 1 and 2.
    for (std::size_t i = 0; i < count; ++i) selected.push_back(static_cast<int>(i));
  }
  std::vector<TFieldMapItem> items;
  for (const std::string& field : dest->MappedFields) {
    // Each mapped field carries its saved date format and NULL text into the rows.
    items.push_back({field, dest->DateFormats.Value(field), dest->NullIfValues.Value(field)});
  }
  view->SetRows(LoadedFieldMapRows(FSource->SourceColumns, selected, items));
}

}  // namespace corvina
