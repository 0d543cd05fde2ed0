/*
 * Result grid for SQL output: a table view on a TResultModel with a context menu for font, copy
 * and paste. Header and cell clicks record FSelect, the mode plus column and row that GridCopyText
 * turns into clipboard text, so Copy follows the last click rather than Qt's own selection. Copy,
 * Paste, ClipColumnWidths and FitIndicator all return at once until SetResultModel has given the
 * grid a model.
 */
#include "ui/sql/PanDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QHeaderView>
#include <QMenu>

#include "ui/logon/WaitCursor.h"
#include "ui/sql/ResultModel.h"
#include "ui/sql/logic/SqlRunRules.h"

namespace corvina {

TPanDBGrid::TPanDBGrid(QWidget* parent) : QTableView(parent) {
  setObjectName("grdResult");
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Editing starts on a double click, the edit key or any typed key.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  // Rows are a fixed font height plus 6 pixels, and users cannot resize them.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsClickable(true);
  // Column widths are measured on the first rows only: a wide result must not stall.
  horizontalHeader()->setResizeContentsPrecision(100);
  FMenu = new QMenu(this);
  QAction* font = FMenu->addAction("Font");
  FCopy = FMenu->addAction("Copy");
  FCopy->setToolTip("Copy From Grid");
  FPaste = FMenu->addAction("Paste");
  FPaste->setToolTip("Paste To Grid");
  FMenu->setToolTipsVisible(true);
  connect(font, &QAction::triggered, this, [this] { ChooseFont(); });
  connect(FCopy, &QAction::triggered, this, [this] { Copy(); });
  connect(FPaste, &QAction::triggered, this, [this] { Paste(); });
  // The custom policy makes right clicks emit customContextMenuRequested with a viewport position,
  // which is mapped to the screen for the pop-up.
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { FMenu->popup(viewport()->mapToGlobal(at)); });
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { SelectColumn(column); });
  connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) { SelectRow(row); });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    // The cell selection is recorded before the model check, so FSelect follows clicks even
    // without a model.
    FSelect = {TGridSelectMode::Cell, index.column(), index.row()};
    if (FModel == nullptr || !index.isValid()) return;
    const TUniColumn& column = FModel->Columns()[static_cast<std::size_t>(index.column())];
    // The index comes from the model, so its column is within Columns; binary and blob cells go to
    // OnShowText when it is set.
    if ((column.Blob || column.Binary) && OnShowText) OnShowText(index);
  });
}

void TPanDBGrid::SetResultModel(TResultModel* model) {
  FModel = model;
  setModel(model);
  // The row indicator is refitted each time rows are added, so its width keeps up with the row
  // count.
  connect(model, &QAbstractItemModel::rowsInserted, this, [this] { FitIndicator(); });
}

// Overrides Qt's select-all, used by the keyboard shortcut, so that a copy afterwards takes the
// whole result.
void TPanDBGrid::selectAll() {
  QTableView::selectAll();
  FSelect = {TGridSelectMode::All, -1, -1};
}

// A column header click keeps the current row; a row header click keeps the current column.
void TPanDBGrid::SelectColumn(int column) { FSelect = {TGridSelectMode::Column, column, currentIndex().row()}; }

void TPanDBGrid::SelectRow(int row) { FSelect = {TGridSelectMode::Row, currentIndex().column(), row}; }

void TPanDBGrid::Copy() {
  if (FModel == nullptr) return;
  // The wait cursor stays up while the text is built, since a large result can take a while.
  const TWaitCursor wait;
  const std::string text = GridCopyText(*FModel, FSelect);
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

void TPanDBGrid::Paste() {
  const QModelIndex index = currentIndex();
  if (FModel == nullptr || !index.isValid()) return;
  // The whole clipboard text goes into the current cell through the model's edit role.
  FModel->setData(index, QApplication::clipboard()->text(), Qt::EditRole);
}

void TPanDBGrid::ClipColumnWidths() {
  if (FModel == nullptr) return;
  // Widths are measured from the first rows only, as set in the constructor, then each is capped
  // at kMaxColumnWidth.
  resizeColumnsToContents();
  for (int c = 0; c < FModel->columnCount(); ++c) {
    if (columnWidth(c) > TSqlRunRules::kMaxColumnWidth) setColumnWidth(c, TSqlRunRules::kMaxColumnWidth);
  }
}

void TPanDBGrid::FitIndicator() {
  if (FModel == nullptr) return;
  // The size is floored at 8 points; a font sized in pixels reports -1 and so also uses 8.
  const int fontSize = std::max(font().pointSize(), 8);
  verticalHeader()->setMinimumWidth(TSqlRunRules::IndicatorWidth(FModel->RowCount(), fontSize));
}

void TPanDBGrid::ChooseFont() {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font(), this);
  // A cancelled dialog leaves the font unchanged.
  if (ok) setFont(chosen);
}

}  // namespace corvina
