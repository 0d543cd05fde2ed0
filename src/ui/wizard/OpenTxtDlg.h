#pragma once

#include "ui/wizard/WizardDlg.h"

namespace corvina {

// The file page and the first-source page: file edit, character set, start row, preview and
// the delimiter, quote, header and multi-line settings, found by name by the packages.
class TOpenTxtDlg final : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TOpenTxtDlg(TObject* owner = nullptr);
  std::string ClassName() const override { return "TOpenTxtDlg"; }
};

}  // namespace corvina
