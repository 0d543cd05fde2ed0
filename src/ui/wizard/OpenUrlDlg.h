#pragma once

#include <memory>
#include <string>

#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/logic/SourcePageRules.h"

class QLabel;
class QLineEdit;
class QProgressBar;

namespace corvina {

class TGUIProgressMonitor;

// The URL page: downloads a file into "Save To: " before the file page. "Stop" ends the
// download through its progress callback; the partial file is removed.
class TOpenUrlDlg final : public TWizardDlg, public TUrlSourcePage {
  Q_OBJECT

 public:
  explicit TOpenUrlDlg(TObject* owner = nullptr);
  ~TOpenUrlDlg() override;
  std::string ClassName() const override { return "TOpenUrlDlg"; }

  void SetSourceType(const std::string& sourceType) override { FSourceType = sourceType; }
  bool FileReady() override;
  std::string Url() const override;
  std::string LocalFile() const override;
  void SetUrlAndFile(const std::string& url, const std::string& file) override;

  // "Save File".
  void SaveFile();
  const TDownloadBar& Bar() const { return FBar; }

 private:
  void ProposeTarget();
  bool Download(const std::string& url, const std::string& target);

  std::string FSourceType = "Txt";
  QLineEdit* FUrl = nullptr;
  QLineEdit* FSaveTo = nullptr;
  QPushButton* FSaveFile = nullptr;
  QPushButton* FStop = nullptr;
  QProgressBar* FProgress = nullptr;
  QLabel* FPercent = nullptr;
  QLabel* FMessage = nullptr;
  QLabel* FNotice = nullptr;
  std::unique_ptr<TGUIProgressMonitor> FMonitor;
  TDownloadBar FBar;
  bool FStopRequested = false;
  bool FDownloading = false;
};

}  // namespace corvina
