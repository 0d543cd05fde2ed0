#pragma once

#include <string>
#include <vector>

#include <QDialog>

#include "ui/wizard/logic/ConvertWizard.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace corvina {

// A wizard page: the step list on the left, the work area, and "Back", "Next", "Cancel". Pages
// are application-modal top-level windows; closing one for any reason tells the wizard.
class TWizardDlg : public QDialog, public TWizardPage {
  Q_OBJECT

 public:
  static constexpr int kStepListWidth = 137;

  explicit TWizardDlg(TObject* owner = nullptr);
  std::string ClassName() const override { return "TWizardDlg"; }

  void ShowPage(TWizardPage* replaced) override;
  void HidePage() override { hide(); }
  void ClosePage() override { close(); }
  bool PageVisible() const override { return isVisible(); }
  void SetBackVisible(bool visible) override;
  void SetSteps(const std::vector<TWizardStep>& steps, int index) override;

  QWidget* WorkArea() const { return FWorkArea; }
  QPushButton* BackButton() const { return FBack; }
  QPushButton* NextButton() const { return FNext; }
  QPushButton* CancelButton() const { return FCancel; }
  // A page's own button, placed before "Cancel".
  void AddButton(QPushButton* button);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override { close(); }

 private:
  QWidget* FSteps = nullptr;
  QVBoxLayout* FStepLayout = nullptr;
  QWidget* FWorkArea = nullptr;
  QPushButton* FBack = nullptr;
  QPushButton* FNext = nullptr;
  QPushButton* FCancel = nullptr;
  QHBoxLayout* FButtons = nullptr;
};

// The wizard's own event loop: Qt events until the wizard says it is done.
class TQtWizardEventLoop final : public TWizardEventLoop {
 public:
  void RunUntil(const std::function<bool()>& done) override;
};

}  // namespace corvina
