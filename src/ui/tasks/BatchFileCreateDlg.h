#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;

namespace corvina {

class TLogonBatchFileCreator;
class TLogonBatchOptions;

// "Create Batch File": a shell script that replays a saved session with its logon.
class TLogonBatchFileCreateDlg final : public QDialog {
  Q_OBJECT

 public:
  TLogonBatchFileCreateDlg(const TLogonBatchFileCreator& creator, QWidget* parent = nullptr);
  ~TLogonBatchFileCreateDlg() override;

  // Fills the session field and proposes the log and script names beside it.
  void SetSessionFile(const std::string& sessionFile);
  TLogonBatchOptions& Options() const { return *FOptions; }

  // "Create && Schedule Task" hands the script to this (the task list's NewTaskFor, modal).
  using TScheduleTask = std::function<void(const std::string& batchFile, QWidget* parent)>;
  static void SetScheduleTask(TScheduleTask scheduleTask);

 private:
  // Checks and writes; false (with the message shown) when the check failed.
  bool CheckAndWrite();
  void Ok();
  void CreateAndSchedule();
  void Browse(QLineEdit* edit, const char* filter, const char* extension, bool save);

  std::unique_ptr<TLogonBatchOptions> FOptions;
  QLineEdit* FSessionFile;
  QLineEdit* FLogFile;
  QLineEdit* FBatchFile;
  QCheckBox* FSavePassword;
};

// The creator's operations for the main window ("Create Batch File") and the save dialog
// ("Save && Make Batch File"); true when a script was written.
bool ShowCreateDialog(const TLogonBatchFileCreator& creator, QWidget* parent);
bool ShowCreateDialogFor(const TLogonBatchFileCreator& creator, const std::string& sessionFile, QWidget* parent);
// Lets the session manager open the dialog after "Save && Make Batch File".
void InstallBatchFileDialogs();

}  // namespace corvina
