/*
 * Declares the Qt packages for the text-source page's file-choice and parse parts, together with
 * the control structs that Attach fills and each view copies. All pointers start null. In reduced
 * mode the file-choice controls may stay null, and the browse button is always optional.
 */
#pragma once

#include <memory>

#include "ui/wizard/logic/SourceViews.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace corvina {

struct TFileChoiceControls {
  QLineEdit* DataFile = nullptr;
  QLabel* FileSize = nullptr;
  QPushButton* Browse = nullptr;
};

// Attach looks up every field as required.
struct TParseControls {
  QPlainTextEdit* FileData = nullptr;
  QComboBox* Delimiter = nullptr;
  QComboBox* Quote = nullptr;
  QComboBox* Encoding = nullptr;
  QSpinBox* StartRow = nullptr;
  QCheckBox* Header = nullptr;
  QCheckBox* MultiLine = nullptr;
  QLabel* FieldCountLabel = nullptr;
  QSpinBox* FieldCount = nullptr;
  QPushButton* DelimiterCustom = nullptr;
  QPushButton* QuoteCustom = nullptr;
};

class TQtTxtFileChoiceUIPackage final : public TTxtFileChoiceUIPackage {
 public:
  void Attach(TObject* page) override;
  std::unique_ptr<TTxtFileChoiceView> CreateView() override;

 private:
  TFileChoiceControls FControls;
};

class TQtTxtParseUIPackage final : public TTxtParseUIPackage {
 public:
  void Attach(TObject* page) override;
  void HideMultiLine() override;
  std::unique_ptr<TTxtParseView> CreateView() override;

 private:
  TParseControls FControls;
};

}  // namespace corvina
