#pragma once

#include <string>
#include <vector>

#include "ui/wizard/logic/DataConvertController.h"
#include "ui/wizard/logic/SummaryRules.h"

namespace corvina {

class TConvertMiscView;
class TConvertRowsSelectView;
class TGridPreviewView;
class TSourceOptions;
class TTableDestOptions;

// The preview grid over the single source's sample rows, under the table fields they load into;
// each mapped value as the load will store it, a rejected row marked with its reason.
class TGridPreviewController final : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TGridPreviewController"; }
  TGridPreviewView* PreviewView() const;
  void SetSourceSetOptions(TObject* options) override;
  // The rows change; the values are checked once the mapping is known.
  void SourceChanged() override;
  void MappingChanged() override;
  // Shows the grid again, checking the sample against the destination when it is connected.
  void Refresh(bool check);
  // Highlights the preview column of a source column (0-based) and scrolls it into view.
  void SelectColumn(int sourceColumn);
  const TPreviewGrid& Grid() const { return FGridShown; }
  // Why the last check could not run (no connection, no table); empty when it ran.
  const std::string& CheckProblem() const { return FCheckProblem; }

 protected:
  void DoLoadSessionOptions() override;
  void InitUI() override;

 private:
  TTableDestOptions* Dest() const;

  TSourceOptions* FSource = nullptr;  // borrowed
  std::string FCheckProblem;
  TPreviewGrid FGridShown;
};

// "Convert Rows " All/Part with the row count and the rows to skip.
class TConvertRowsSelectController final : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TConvertRowsSelectController"; }
  TConvertRowsSelectView* RowsView() const;

 protected:
  void DoSaveSessionOptions() override;
  void DoLoadSessionOptions() override;
  void InitUI() override;
};

// "Errors to allow" and the log file of the run.
class TConvertMiscController final : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TConvertMiscController"; }
  TConvertMiscView* MiscView() const;
  // A new name: the file is opened for appending (never emptied); a file that cannot be written
  // is refused with the message and the name cleared.
  void LogFileChosen();

 protected:
  void DoSaveSessionOptions() override;
  void DoLoadSessionOptions() override;
  void InitUI() override;
};

}  // namespace corvina
