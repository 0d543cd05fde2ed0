/*
 * Qt adapters for three parts of the wizard's summary page: a preview grid that marks rejected
 * rows, the controls that pick which rows to convert, and the error-count and log-file controls.
 * Each UI package's Attach looks up the page's controls by object name and keeps the pointers, and
 * CreateView hands them to a new view, so Attach must come first. A view sends each Qt signal
 * through Fire under a control's name to the handler it registered with RegisterEvent, and that
 * handler updates the view and reports the change with Changed. Getters and setters read and write
 * the widgets directly.
 */
#include "ui/wizard/SummaryWidgets.h"

#include <algorithm>

#include <QBrush>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "ui/wizard/PageControls.h"
#include "ui/workspace/logic/FileChooser.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

// Passed to SaveFile in Choose as a "description|pattern" filter.
constexpr const char* kLogFileFilter = "Log File(*.log)|*.log";
constexpr const char* kRejectedColumnTitle = "Rejected because";
// Background for every cell of a rejected row.
const QColor kRejectedColour(0xFF, 0xD6, 0xD6);

// ---- preview ----

class TQtGridPreviewView final : public TGridPreviewView {
 public:
  // The grid is required. The notice label may be null: Attach looks it up as not required.
  TQtGridPreviewView(QTableWidget* grid, QLabel* notice) : FGrid(grid), FNotice(notice) {}

  // Leaves two columns and one row: the row-number column and one data column at the default
  // width.
  void ResetGrid() override {
    if (FNotice != nullptr) FNotice->hide();
    FGrid->clear();
    FGrid->setColumnCount(2);
    FGrid->setRowCount(1);
    FGrid->setColumnWidth(1, kPreviewDefaultWidth);
  }

  // Column 0 holds the 1-based row number, columns 1..n hold the source cells, and column n+1
  // holds the reason when any row is rejected. With 3 headers and one rejected row, the grid has 5
  // columns. Reasons is indexed by row, so it needs one entry per row of Cells, and each row of
  // Cells needs n entries.
  void ShowGrid(const TPreviewGrid& grid) override {
    const int n = static_cast<int>(grid.Headers.size());
    const bool anyRejected = std::any_of(grid.Reasons.begin(), grid.Reasons.end(),
                                         [](const std::string& reason) { return !reason.empty(); });
    // A rejected row's reason gets a column of its own after the source columns.
    FGrid->setColumnCount(n + 1 + (anyRejected ? 1 : 0));
    FGrid->setRowCount(static_cast<int>(grid.Cells.size()));
    // The blank first label sits over the row-number column.
    QStringList headers{""};
    for (const std::string& header : grid.Headers) headers.append(Qs(header));
    if (anyRejected) headers.append(kRejectedColumnTitle);
    FGrid->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < static_cast<int>(grid.Cells.size()); ++r) {
      const std::string& reason = grid.Reasons[static_cast<std::size_t>(r)];
      // Every cell of a rejected row gets the background and the tooltip, including its number and
      // reason cells.
      const auto put = [&](int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        if (!reason.empty()) {
          item->setBackground(kRejectedColour);
          item->setToolTip(Qs(RejectedRowText(reason)));
        }
        FGrid->setItem(r, column, item);
      };
      // Row r shows r + 1, so the first row reads 1.
      put(0, QString::number(r + 1));
      for (int c = 0; c < n; ++c) put(c + 1, Qs(grid.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
      if (anyRejected) put(n + 1, Qs(reason));
    }
    // Widths start at column 0, the row-number column. The reason column is then sized to its
    // text, which overrides any width given for it.
    for (int c = 0; c < static_cast<int>(grid.Widths.size()); ++c) FGrid->setColumnWidth(c, grid.Widths[static_cast<std::size_t>(c)]);
    if (anyRejected) FGrid->resizeColumnToContents(n + 1);
    if (FNotice != nullptr) {
      // An empty text hides the notice, so the notice shows only when RejectedRowsText reports
      // something.
      const std::string text = RejectedRowsText(grid.Reasons);
      FNotice->setText(Qs(text));
      FNotice->setVisible(!text.empty());
    }
  }

  // The old selection is cleared so that only this column stays selected. The grid scrolls to the
  // column's first cell, which needs at least one row.
  void SelectColumn(int column) override {
    FGrid->clearSelection();
    FGrid->selectColumn(column);
    if (FGrid->rowCount() > 0) FGrid->scrollTo(FGrid->model()->index(0, column));
  }

  // Qt's pointSize is -1 for a font set in pixels. In that case the size falls back to the average
  // character width in pixels.
  int FontSize() const override {
    const int points = FGrid->font().pointSize();
    return points > 0 ? points : FGrid->fontMetrics().averageCharWidth();
  }

 private:
  QTableWidget* FGrid;
  QLabel* FNotice;  // optional
};

// ---- row selection ----

class TQtConvertRowsSelectView final : public TConvertRowsSelectView {
 public:
  // Each control's change signal fires a named OnChange event. The connection's context is the
  // control, so the connection ends when the control is destroyed.
  explicit TQtConvertRowsSelectView(const TRowsSelectControls& controls) : FC(controls) {
    QObject::connect(FC.Choice, &QComboBox::currentIndexChanged, FC.Choice,
                     [this] { Guarded([this] { Fire("cbbConvertRows", "OnChange"); }); });
    QObject::connect(FC.RowCount, &QSpinBox::valueChanged, FC.RowCount,
                     [this] { Guarded([this] { Fire("edtConvertRows", "OnChange"); }); });
    QObject::connect(FC.SkipRows, &QSpinBox::valueChanged, FC.SkipRows,
                     [this] { Guarded([this] { Fire("edtSkipRows", "OnChange"); }); });
    // RowsPartShown decides from the choice text whether the count and skip controls apply. They
    // are shown or hidden before the change is reported.
    RegisterEvent("cbbConvertRows", "OnChange", [this] {
      SetPartShown(RowsPartShown(Ss(FC.Choice->currentText())));
      Changed(nullptr);
    });
    for (const char* name : {"edtConvertRows", "edtSkipRows"}) RegisterEvent(name, "OnChange", [this] { Changed(nullptr); });
  }

  TRowsSelectValues Values() const override {
    return {Ss(FC.Choice->currentText()), FC.RowCount->value(), FC.SkipRows->value()};
  }
  // A choice that is not in the combo's list leaves the current item. No events are muted here, so
  // a value that changes fires its OnChange event, and Changed, as a user edit would.
  void SetValues(const TRowsSelectValues& values) override {
    const int index = FC.Choice->findText(Qs(values.Choice));
    if (index >= 0) FC.Choice->setCurrentIndex(index);
    FC.RowCount->setValue(values.RowCount);
    FC.SkipRows->setValue(values.SkipRows);
  }
  // The count box, the skip label and the skip box are shown or hidden together. The choice combo
  // is always left visible.
  void SetPartShown(bool shown) override {
    FC.RowCount->setVisible(shown);
    FC.SkipLabel->setVisible(shown);
    FC.SkipRows->setVisible(shown);
  }

 private:
  TRowsSelectControls FC;
};

// ---- errors and log file ----

class TQtConvertMiscView final : public TConvertMiscView {
 public:
  // textChanged fires on every keystroke and on SetLogFile, so OnLogFileChanged runs for each
  // change. The browse button is optional.
  explicit TQtConvertMiscView(const TMiscControls& controls) : FC(controls) {
    QObject::connect(FC.ErrorsToAllow, &QSpinBox::valueChanged, FC.ErrorsToAllow,
                     [this] { Guarded([this] { Fire("edtErrorsToAllow", "OnChange"); }); });
    QObject::connect(FC.LogFile, &QLineEdit::textChanged, FC.LogFile,
                     [this] { Guarded([this] { Fire("edtLogFile", "OnChange"); }); });
    if (FC.LogFileButton != nullptr) {
      QObject::connect(FC.LogFileButton, &QPushButton::clicked, FC.LogFileButton, [this] { Guarded([this] { Choose(); }); });
    }
    RegisterEvent("edtErrorsToAllow", "OnChange", [this] { Changed(nullptr); });
    // OnLogFileChanged is optional. It runs before the change is reported.
    RegisterEvent("edtLogFile", "OnChange", [this] {
      if (OnLogFileChanged) OnLogFileChanged();
      Changed(nullptr);
    });
  }

  std::int32_t ErrorsToAllow() const override { return FC.ErrorsToAllow->value(); }
  void SetErrorsToAllow(std::int32_t count) override { FC.ErrorsToAllow->setValue(count); }
  std::string LogFile() const override { return Ss(FC.LogFile->text()); }
  void SetLogFile(const std::string& fileName) override { FC.LogFile->setText(Qs(fileName)); }
  void SetLogFileReadOnly() override { FC.LogFile->setReadOnly(true); }
  void FocusLogFile() override { FC.LogFile->setFocus(); }

 private:
  // Nothing happens without a file chooser or when the dialog is cancelled. The current name is
  // the starting point and "log" is the default extension. SetLogFile then fires the field's
  // OnChange through textChanged.
  void Choose() {
    TFileChooser* chooser = CurrentFileChooser();
    if (chooser == nullptr) return;
    if (const auto file = chooser->SaveFile("Log File", kLogFileFilter, "log", LogFile())) SetLogFile(*file);
  }

  TMiscControls FC;
};

}  // namespace

// The notice is looked up as not required and may stay null.
void TQtGridPreviewUIPackage::Attach(TObject* page) {
  FGrid = FindControl<QTableWidget>(page, "grdPreview");
  FNotice = FindControl<QLabel>(page, "lblPreviewNotice", false);
}

// The view keeps raw pointers, so the page's widgets must outlive it.
std::unique_ptr<TGridPreviewView> TQtGridPreviewUIPackage::CreateView() {
  return std::make_unique<TQtGridPreviewView>(FGrid, FNotice);
}

// All four controls are required.
void TQtConvertRowsSelectUIPackage::Attach(TObject* page) {
  FControls.Choice = FindControl<QComboBox>(page, "cbbConvertRows");
  FControls.RowCount = FindControl<QSpinBox>(page, "edtConvertRows");
  FControls.SkipRows = FindControl<QSpinBox>(page, "edtSkipRows");
  FControls.SkipLabel = FindControl<QLabel>(page, "lblSkipRows");
}

std::unique_ptr<TConvertRowsSelectView> TQtConvertRowsSelectUIPackage::CreateView() {
  return std::make_unique<TQtConvertRowsSelectView>(FControls);
}

// Only the browse button is optional.
void TQtConvertMiscUIPackage::Attach(TObject* page) {
  FControls.ErrorsToAllow = FindControl<QSpinBox>(page, "edtErrorsToAllow");
  FControls.LogFile = FindControl<QLineEdit>(page, "edtLogFile");
  FControls.LogFileButton = FindControl<QPushButton>(page, "btnLogFile", false);
}

std::unique_ptr<TConvertMiscView> TQtConvertMiscUIPackage::CreateView() {
  return std::make_unique<TQtConvertMiscView>(FControls);
}

}  // namespace corvina
