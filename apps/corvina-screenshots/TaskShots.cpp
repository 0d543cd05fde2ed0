/*
 * Builds the task-scheduling windows on in-memory data. The batch file dialog works over a MySQL
 * logon option. The task list and property dialog work over a scheduler holding four demo tasks.
 * The task wizard is advanced to each of its five pages. DemoScheduler fills its map only while it
 * is empty, so every shot sees the same tasks.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QWidget>

#include "Shots.h"
#include "db/LogonOption.h"
#include "model/LogonBatchFileCreator.h"
#include "ui/tasks/BatchFileCreateDlg.h"
#include "ui/tasks/TaskListForm.h"
#include "ui/tasks/TaskWizard.h"
#include "ui/tasks/logic/TaskScheduler.h"

namespace corvina::shots {

namespace {

// Both objects are static because the creator is given the logon's address; the fields are
// reassigned to the same values on each call.
TLogonBatchFileCreator& DemoCreator() {
  static TMysqlDBLogonOption logon;
  logon.Username = "loader";
  logon.Password = "secret";
  logon.Server = "db.example.com";
  logon.Database = "sales";
  static TLogonBatchFileCreator creator(nullptr, &logon);
  return creator;
}

constexpr const char* kScript = "/home/ann/imports/daily orders.sh";

TTaskItem DemoTask(const char* name, TTriggerKind kind, const char* next, TTaskStatus status) {
  TTaskItem task;
  task.Name = name;
  task.Application = kScript;
  task.WorkingDirectory = "/home/ann/imports";
  task.Creator = "ann";
  task.Comment = "Loads the day's orders into sales.";
  task.Trigger.Kind = kind;
  task.Trigger.Year = 2026;
  task.Trigger.Month = 12;
  task.Trigger.Day = 14;
  task.Trigger.Hour = 6;
  task.Trigger.Minute = 30;
  // Only daily tasks get a repeat interval; every other kind gets 0 minutes.
  task.Trigger.RepeatMinutes = kind == TTriggerKind::Daily ? 90 : 0;
  task.Trigger.WeekdayMask = kind == TTriggerKind::MonthlyDow ? 32 : 2 | 32;
  task.Trigger.WhichWeek = 5;
  task.Trigger.MonthMask = 0xFFF;
  task.NextRunTime = next;
  // Only ready tasks carry a last run time; other statuses get an empty string.
  task.LastRunTime = status == TTaskStatus::Ready ? "Sun 2026-12-13 22:00:00 CET" : "";
  task.Status = status;
  return task;
}

TMemoryTaskScheduler& DemoScheduler() {
  static TMemoryTaskScheduler scheduler;
  if (scheduler.Items.empty()) {
    for (const TTaskItem& task :
         {DemoTask("daily orders", TTriggerKind::Daily, "Mon 2026-12-14 07:30:00 CET", TTaskStatus::Ready),
          DemoTask("month-end stock", TTriggerKind::MonthlyDow, "Fri 2026-12-25 06:30:00 CET", TTaskStatus::HasNotRun),
          DemoTask("weekly returns", TTriggerKind::Weekly, "Mon 2026-12-14 06:30:00 CET", TTaskStatus::Ready),
          DemoTask("at logon", TTriggerKind::AtLogon, "", TTaskStatus::Disabled)}) {
      // Items is keyed by name, so a repeated name would replace the earlier task.
      scheduler.Items[task.Name] = task;
    }
  }
  return scheduler;
}

// The wizard for the demo script, moved on to a page.
QWidget* WizardAt(int steps) {
  auto* wizard = new TTaskWizard(DemoScheduler(), kScript, "/opt/corvina/bin/corvina");
  wizard->findChild<QLineEdit*>("edtWorkDir")->setText("/home/ann/imports");
  // Each page's fields are filled whether or not the wizard reached that page. steps 0 stays on
  // the first page, and every step past 2 presses Next once more.
  if (steps >= 1) wizard->GoNext();
  wizard->findChild<QLineEdit*>("edtName")->setText("nightly orders");
  wizard->findChild<QListWidget*>("lstTriggers")->setCurrentRow(1);
  if (steps >= 2) {
    wizard->GoNext();
    wizard->findChild<QCheckBox*>("chkRepeat")->setChecked(true);
    wizard->findChild<QSpinBox*>("speRepeat")->setValue(30);
  }
  for (int i = 3; i <= steps; ++i) wizard->GoNext();
  return wizard;
}

}  // namespace

void AddTaskShots(TShotList& shots) {
  shots.push_back({"batch_dialog", []() -> QWidget* {
                     auto* dialog = new TLogonBatchFileCreateDlg(DemoCreator());
                     dialog->SetSessionFile("/home/ann/imports/daily orders.ldr");
                     return dialog;
                   }});
  shots.push_back({"task_list", []() -> QWidget* { return new TTaskListForm(DemoScheduler()); }});
  const char* pages[] = {"task_wizard_custom_data", "task_wizard_task_name", "task_wizard_trigger_details",
                         "task_wizard_account_info", "task_wizard_finish"};
  // i is captured by value, so shot i opens the wizard i pages in; for example, task_wizard_finish
  // is reached after four Next presses.
  for (int i = 0; i < 5; ++i) shots.push_back({pages[i], [i] { return WizardAt(i); }});
  shots.push_back({"task_properties", []() -> QWidget* {
                     return new TTaskPropertyDlg(DemoScheduler(), DemoScheduler().Items["weekly returns"]);
                   }});
}

}  // namespace corvina::shots
