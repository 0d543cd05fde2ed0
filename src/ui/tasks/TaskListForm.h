#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "ui/tasks/logic/TaskTypes.h"

class QAction;
class QStatusBar;
class QTreeWidget;

namespace corvina {

class TTaskScheduler;
class TTriggerPanel;
struct TTaskFieldEdits;

// "Task Scheduler": the user's scheduled tasks of this program.
class TTaskListForm final : public QDialog {
  Q_OBJECT

 public:
  TTaskListForm(TTaskScheduler& scheduler, QWidget* parent = nullptr);

  void Refresh();
  // The wizard with the application preset, then the list anew.
  void NewTaskFor(const std::string& application);
  void RunSelected();
  void DeleteSelected();
  void ShowProperties();
  QTreeWidget* List() const { return FList; }

 private:
  void UpdateActions();
  void ShowMenu(const QPoint& at);
  std::vector<std::string> SelectedNames() const;

  TTaskScheduler& FScheduler;  // borrowed
  std::vector<TTaskItem> FTasks;
  QTreeWidget* FList;
  QStatusBar* FStatus;
  QAction* FNew;
  QAction* FRun;
  QAction* FDelete;
  QAction* FProperties;
  QAction* FRefresh;
};

// The task's own property dialog: program, parameters, working folder, creator, comment and
// trigger; "OK" saves through the scheduler.
class TTaskPropertyDlg final : public QDialog {
  Q_OBJECT

 public:
  TTaskPropertyDlg(TTaskScheduler& scheduler, const TTaskItem& task, QWidget* parent = nullptr);
  ~TTaskPropertyDlg() override;

 private:
  void Save();

  TTaskScheduler& FScheduler;  // borrowed
  TTaskItem FTask;
  std::unique_ptr<TTaskFieldEdits> FFields;
  TTriggerPanel* FTrigger;
};

// The list window over the back end this machine has.
void ShowTaskList(QWidget* parent);
// "Create && Schedule Task" of the batch file dialog: the wizard for the script, modal.
void ScheduleBatchFile(const std::string& batchFile, QWidget* parent);

}  // namespace corvina
