#pragma once

#include <memory>
#include <string>

#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/logic/ConvertExecute.h"
#include "ui/wizard/logic/ProgressOutputers.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace corvina {

// The memo of the convert page, line by line.
class TQtOutputMemo final : public TOutputMemo {
 public:
  explicit TQtOutputMemo(QPlainTextEdit* memo) : FMemo(memo) {}
  void Clear() override;
  void AppendLine(const std::string& line) override;

 private:
  QPlainTextEdit* FMemo;
};

// The convert page of a one-file wizard: progress, the run's lines, and the buttons of a run.
class TOutputDlg : public TWizardDlg, public TConvertPage {
  Q_OBJECT

 public:
  explicit TOutputDlg(TObject* owner = nullptr);
  std::string ClassName() const override { return "TOutputDlg"; }

  std::unique_ptr<TProgressMonitor> NewMonitor() override;
  TOutputMemo* Memo() override { return &FOutputMemo; }
  void SetRunButtons(const TRunButtons& buttons) override;
  void SetAppTitle(const std::string& title) override;
  void ShowResult(const TRunResultView& view) override;

  QPushButton* StopButton() const { return FStop; }
  QPushButton* CloseButton() const { return FClose; }
  QPushButton* SaveSessionButton() const { return FSaveSession; }
  QPushButton* ViewButton() const { return FView; }
  QPlainTextEdit* OutputMemo() const { return FMemo; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The folder page puts its item bar here.
  QWidget* BatchArea() const { return FBatchArea; }

 private:
  QLabel* FNotify = nullptr;
  QProgressBar* FBar = nullptr;
  QLabel* FPercent = nullptr;
  QLabel* FMessage = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  QWidget* FBatchArea = nullptr;
  QPushButton* FStop = nullptr;
  QPushButton* FClose = nullptr;
  QPushButton* FSaveSession = nullptr;
  QPushButton* FView = nullptr;
  TQtOutputMemo FOutputMemo{nullptr};
  QString FAppTitle;  // the application's name before a stop changed it
};

// The folder wizard's convert page adds the bar over the files.
class TOutputAllDlg final : public TOutputDlg {
  Q_OBJECT

 public:
  explicit TOutputAllDlg(TObject* owner = nullptr);
  std::string ClassName() const override { return "TOutputAllDlg"; }
  std::unique_ptr<TProgressMonitor> NewBatchMonitor() override;

 private:
  QProgressBar* FBatchBar = nullptr;
  QLabel* FBatchPercent = nullptr;
  QLabel* FBatchMessage = nullptr;
  QLabel* FBatchNotify = nullptr;
};

}  // namespace corvina
