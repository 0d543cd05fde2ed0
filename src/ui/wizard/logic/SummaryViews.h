#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/wizard/logic/DataConvertController.h"
#include "ui/wizard/logic/DataConvertView.h"
#include "ui/wizard/logic/SummaryRules.h"

namespace corvina {

// The preview grid of the summary page.
class TGridPreviewView : public TDataConvertView {
 public:
  std::string ClassName() const override { return "TGridPreviewView"; }
  // 2 columns and 2 rows, column 1 64 pixels wide.
  virtual void ResetGrid() = 0;
  virtual void ShowGrid(const TPreviewGrid& grid) = 0;
  // Highlights the column (1..n) and scrolls it into view.
  virtual void SelectColumn(int column) = 0;
  // The font size the column widths are measured in.
  virtual int FontSize() const = 0;
};

struct TRowsSelectValues {
  std::string Choice = kConvertRowsAll;
  std::int32_t RowCount = 0;
  std::int32_t SkipRows = 0;
  bool operator==(const TRowsSelectValues&) const = default;
};

// "Convert Rows ", the row count, "Skip Rows".
class TConvertRowsSelectView : public TDataConvertView {
 public:
  std::string ClassName() const override { return "TConvertRowsSelectView"; }
  virtual TRowsSelectValues Values() const = 0;
  // Selects the choice when the list has it and fills both numbers.
  virtual void SetValues(const TRowsSelectValues& values) = 0;
  // The row count box, "Skip Rows" and its box.
  virtual void SetPartShown(bool shown) = 0;
};

// "Errors to allow" and "Log File".
class TConvertMiscView : public TDataConvertView {
 public:
  std::string ClassName() const override { return "TConvertMiscView"; }
  virtual std::int32_t ErrorsToAllow() const = 0;
  virtual void SetErrorsToAllow(std::int32_t count) = 0;
  virtual std::string LogFile() const = 0;
  virtual void SetLogFile(const std::string& fileName) = 0;
  // The edit refuses typing; its button chooses the file.
  virtual void SetLogFileReadOnly() = 0;
  virtual void FocusLogFile() = 0;

  // Set by the controller: a new log file name was chosen.
  std::function<void()> OnLogFileChanged;
};

class TGridPreviewUIPackage : public TPartUIPackage {
 public:
  std::string ClassName() const override { return "TGridPreviewUIPackage"; }
  virtual std::unique_ptr<TGridPreviewView> CreateView() = 0;
};

class TConvertRowsSelectUIPackage : public TPartUIPackage {
 public:
  std::string ClassName() const override { return "TConvertRowsSelectUIPackage"; }
  virtual std::unique_ptr<TConvertRowsSelectView> CreateView() = 0;
};

class TConvertMiscUIPackage : public TPartUIPackage {
 public:
  std::string ClassName() const override { return "TConvertMiscUIPackage"; }
  virtual std::unique_ptr<TConvertMiscView> CreateView() = 0;
};

}  // namespace corvina
