#pragma once

#include "ui/wizard/WizardDlg.h"

class QPlainTextEdit;

namespace corvina {

// The summary page: the session in words, the preview of the first source rows as they will be
// loaded, which rows to convert, the error limit and the log file.
class TPreviewSummaryDlg final : public TWizardDlg, public TSummaryPage {
  Q_OBJECT

 public:
  static constexpr int kPreviewHeight = 160;

  explicit TPreviewSummaryDlg(TObject* owner = nullptr);
  std::string ClassName() const override { return "TPreviewSummaryDlg"; }

  void ShowSession(TConvertSession& session) override;
  QPlainTextEdit* SummaryMemo() const { return FSummary; }

 private:
  QPlainTextEdit* FSummary = nullptr;
};

}  // namespace corvina
