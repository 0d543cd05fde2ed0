/*
 * Declares the Qt packages for the summary page's preview, row-selection and error and log-file
 * parts. Each package fills its control pointers in Attach and passes them to every view it
 * creates. All pointers start null. A field marked optional may still be null after Attach.
 */
#pragma once

#include <memory>

#include "ui/wizard/logic/SummaryViews.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace corvina {

class TQtGridPreviewUIPackage final : public TGridPreviewUIPackage {
 public:
  void Attach(TObject* page) override;
  std::unique_ptr<TGridPreviewView> CreateView() override;

 private:
  QTableWidget* FGrid = nullptr;
  QLabel* FNotice = nullptr;  // optional
};

// Copied by value into each row-selection view. The widgets belong to the page.
struct TRowsSelectControls {
  QComboBox* Choice = nullptr;
  QSpinBox* RowCount = nullptr;
  QSpinBox* SkipRows = nullptr;
  QLabel* SkipLabel = nullptr;
};

class TQtConvertRowsSelectUIPackage final : public TConvertRowsSelectUIPackage {
 public:
  void Attach(TObject* page) override;
  std::unique_ptr<TConvertRowsSelectView> CreateView() override;

 private:
  TRowsSelectControls FControls;
};

struct TMiscControls {
  QSpinBox* ErrorsToAllow = nullptr;
  QLineEdit* LogFile = nullptr;
  QPushButton* LogFileButton = nullptr;  // optional
};

class TQtConvertMiscUIPackage final : public TConvertMiscUIPackage {
 public:
  void Attach(TObject* page) override;
  std::unique_ptr<TConvertMiscView> CreateView() override;

 private:
  TMiscControls FControls;
};

}  // namespace corvina
