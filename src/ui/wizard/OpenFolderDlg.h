#pragma once

#include <memory>

#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/logic/SourceViews.h"

namespace corvina {

// The folder page: folder, filter, subfolders, the scan's count and first file, the file-name
// column and moving imported files. It has no "Back".
class TOpenFolderDlg final : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TOpenFolderDlg(TObject* owner = nullptr);
  std::string ClassName() const override { return "TOpenFolderDlg"; }
  void SetFileMask(const std::string& mask) override;
};

class TQtFolderChoiceUIPackage final : public TFolderChoiceUIPackage {
 public:
  void Attach(TObject* page) override;
  std::unique_ptr<TFolderChoiceView> CreateView() override;

 private:
  TObject* FPage = nullptr;  // borrowed; the view finds its controls there
};

}  // namespace corvina
