#pragma once

#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvina {

class TTaskSession;

// "Save Session": the session file name, checked and completed before the dialog closes.
class TSessionSaveDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit TSessionSaveDlg(TTaskSession& session, QWidget* parent = nullptr);

  // Shows the dialog; on OK the session is written to the chosen file (its errors propagate).
  // True when saved; makeBatch tells whether "Save && Make Batch File" was chosen.
  bool Execute(bool& makeBatch);

  QLineEdit* FileEdit() const { return FFile; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* BatchButton() const { return FBatch; }

 private:
  void Confirm(bool makeBatch);
  void Browse();

  TTaskSession& FSession;  // borrowed
  QLabel* FDescription = nullptr;
  QLineEdit* FFile = nullptr;
  QPushButton* FOk = nullptr;
  QPushButton* FBatch = nullptr;
  std::string FChosen;
  bool FMakeBatch = false;
};

// Installs the save dialog and, until the batch file dialog exists, a "Make Batch File" that says
// so, as the session manager's dialogs (each only when none is installed).
void InstallSessionDialogs();

}  // namespace corvina
