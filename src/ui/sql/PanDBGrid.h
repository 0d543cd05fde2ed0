#pragma once

#include <QTableView>
#include <functional>

#include "ui/sql/logic/GridCopy.h"

class QAction;
class QMenu;

namespace corvina {

class TResultModel;

// The result grid: record numbers in the row header, a selection mode for copying (column title,
// row header, cell, corner), pop-up "Font", "Copy", "Paste". No widget per cell.
class TPanDBGrid final : public QTableView {
  Q_OBJECT

 public:
  explicit TPanDBGrid(QWidget* parent = nullptr);

  void SetResultModel(TResultModel* model);  // borrowed
  TResultModel* ResultModel() const { return FModel; }
  const TDBGridSelectOptions& SelectOptions() const { return FSelect; }

  // The selection as text, put on the clipboard (wait cursor meanwhile).
  void Copy();
  // The clipboard's text becomes the value of the selected cell.
  void Paste();
  // Columns wider than 200 pixels are cut to 200.
  void ClipColumnWidths();
  // The row header is wide enough for the largest record number.
  void FitIndicator();

  QMenu* PopupMenu() const { return FMenu; }
  QAction* CopyAction() const { return FCopy; }
  QAction* PasteAction() const { return FPaste; }

  // A cell of a long text or bytes column was clicked: the window shows it in the "Text" window.
  std::function<void(const QModelIndex& index)> OnShowText;

 public slots:
  void selectAll() override;

 private:
  void SelectColumn(int column);
  void SelectRow(int row);
  void ChooseFont();

  TResultModel* FModel = nullptr;
  TDBGridSelectOptions FSelect;
  QMenu* FMenu;
  QAction* FCopy;
  QAction* FPaste;
};

}  // namespace corvina
