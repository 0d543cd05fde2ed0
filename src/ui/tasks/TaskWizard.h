#pragma once

#include <QDialog>
#include <string>

#include "ui/tasks/logic/TaskTypes.h"
#include "ui/tasks/logic/TaskWizardRules.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace corvina {

class TTaskScheduler;
class TTriggerPanel;

// The fields of the "Custom Data" page, shared with the property dialog.
struct TTaskFieldEdits {
  QLineEdit* Application = nullptr;
  QLineEdit* Parameters = nullptr;
  QLineEdit* WorkDir = nullptr;
  QLineEdit* Creator = nullptr;
  QPlainTextEdit* Comments = nullptr;
  // Builds the edits and their labels on the page.
  static TTaskFieldEdits Make(QWidget* page, bool applicationReadOnly);
  void Show(const TTaskItem& task) const;
  // Takes the typed fields into the task; AppendName when the application is this program.
  void Read(TTaskItem& task, const std::string& ownProgram) const;
};

// "Scheduled task wizard": creates one task, saved only at "&Finish".
class TTaskWizard final : public QDialog {
  Q_OBJECT

 public:
  TTaskWizard(TTaskScheduler& scheduler, const std::string& application, const std::string& ownProgram,
              QWidget* parent = nullptr);
  TTaskWizardPage Page() const { return FPage; }
  void GoNext();
  void GoBack();

 private:
  void ShowPage(TTaskWizardPage page);
  void UpdateButtons();
  TTaskItem TaskOfPages() const;
  bool Save();

  TTaskScheduler& FScheduler;  // borrowed
  std::string FOwnProgram;
  TTaskWizardPage FPage = TTaskWizardPage::CustomData;
  bool FTaskStarted = false;  // "Task Name" was left forwards: the task is being made
  bool FExisted = false;      // it replaces a task of its name
  TTriggerKind FKind = TTriggerKind::Daily;
  QStackedWidget* FPages;
  TTaskFieldEdits FFields;
  QLineEdit* FName;
  QListWidget* FTriggers;
  TTriggerPanel* FTriggerPanel;
  QLabel* FFinishName;
  QLabel* FFinishSchedule;
  QPushButton* FBack;
  QPushButton* FNext;
};

// True when a task was created.
bool RunNewTaskWizard(TTaskScheduler& scheduler, const std::string& application, QWidget* parent);

}  // namespace corvina
