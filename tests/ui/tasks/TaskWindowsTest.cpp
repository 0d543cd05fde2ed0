/*
 * Exercises the task wizard, the task list form and the property dialog over TMemoryTaskScheduler,
 * whose Items map holds saved tasks, whose Runs list records run requests and whose FailOn set
 * makes chosen names fail. A scripted prompt stands in for message boxes: it answers each question
 * with ConfirmAnswer and records questions, their kinds and error texts. Pages are stepped with
 * GoNext and GoBack instead of clicks. The last test runs wizard and list on the systemd back end
 * with the fake tools, covering the road from wizard to unit files to the listed next run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "FakeSchedulerTools.h"
#include "support/ScriptedPrompt.h"
#include "ui/tasks/TaskListForm.h"
#include "ui/tasks/TaskWizard.h"
#include "ui/tasks/logic/BatchScript.h"
#include "ui/tasks/logic/SystemdTaskScheduler.h"
#include "ui/tasks/logic/TaskScheduler.h"

namespace corvina {
namespace {

using testing::ElementsAre;

class TaskWindowsTest : public ::testing::Test {
 protected:
  // Looks a child up by object name and reports a miss as a failed expectation naming the widget.
  template <typename T>
  static T* Find(QWidget& w, const char* name) {
    T* found = w.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Steps from the first page to the name page, fills in the name and trigger row, then advances;
  // where that lands depends on the trigger, as the logon test shows.
  static void ToDetails(TTaskWizard& wizard, const char* name, int trigger) {
    wizard.GoNext();
    Find<QLineEdit>(wizard, "edtName")->setText(name);
    Find<QListWidget>(wizard, "lstTriggers")->setCurrentRow(trigger);
    wizard.GoNext();
  }
  // Finds a toolbar action by its visible text, or nullptr when none matches.
  static QAction* Tool(TTaskListForm& form, const char* text) {
    for (QAction* action : form.findChild<QToolBar*>()->actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }

  test::TScriptedPrompt Prompt;
  // Members are built in declaration order, so Prompt exists before Scope is given it.
  test::TPromptScope Scope{Prompt};
  TMemoryTaskScheduler Scheduler;
};

TEST_F(TaskWindowsTest, WizardMakesARepeatingDailyTaskForThisProgram) {
  // The third argument fills edtApplication, as the next check shows.
  TTaskWizard wizard(Scheduler, "", "/opt/corvina/corvina");
  EXPECT_EQ(wizard.windowTitle(), "Scheduled task wizard");
  EXPECT_EQ(Find<QLineEdit>(wizard, "edtApplication")->text(), "/opt/corvina/corvina");
  Find<QLineEdit>(wizard, "edtParameters")->setText("x");
  wizard.GoNext();
  EXPECT_EQ(wizard.Page(), TTaskWizardPage::TaskName);
  auto* next = Find<QPushButton>(wizard, "btnNext");
  // Next stays disabled until both a name and a trigger row are chosen.
  EXPECT_FALSE(next->isEnabled()) << "no name, no trigger";
  Find<QLineEdit>(wizard, "edtName")->setText("t");
  EXPECT_FALSE(next->isEnabled()) << "no trigger";
  Find<QListWidget>(wizard, "lstTriggers")->setCurrentRow(1);
  ASSERT_TRUE(next->isEnabled());
  wizard.GoNext();
  EXPECT_EQ(wizard.Page(), TTaskWizardPage::TriggerDetails);
  Find<QCheckBox>(wizard, "chkRepeat")->setChecked(true);
  Find<QSpinBox>(wizard, "speRepeat")->setValue(90);
  // The spin box stops at 60, so 90 is clamped.
  EXPECT_EQ(Find<QSpinBox>(wizard, "speRepeat")->value(), 60) << "1 to 60";
  Find<QSpinBox>(wizard, "speRepeat")->setValue(45);
  wizard.GoNext();
  EXPECT_EQ(wizard.Page(), TTaskWizardPage::AccountInfo);
  wizard.GoNext();
  EXPECT_EQ(wizard.Page(), TTaskWizardPage::Finish);
  // On the Finish page Next is relabelled, and pressing it saves the task and accepts the dialog.
  EXPECT_EQ(next->text(), "&Finish");
  EXPECT_THAT(Find<QLabel>(wizard, "lblFinishSchedule")->text().toStdString(), testing::EndsWith(" every 45 minutes"));
  wizard.GoNext();
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  ASSERT_EQ(Scheduler.Items.count("t"), 1u);
  const TTaskItem& task = Scheduler.Items["t"];
  EXPECT_EQ(task.Trigger.RepeatMinutes, 45);
  // The wizard sets the task name to be appended, so the arguments are the parameter then the
  // name.
  EXPECT_THAT(TaskArguments(task), ElementsAre("x", "t"));
}

TEST_F(TaskWindowsTest, NextNeedsAWeekdayOrAMonth) {
  struct Case {
    int Trigger;
    const char* Box;  // unchecking all of these disables Next
    const char* Prefix;
  };
  // Row 2 shows weekday boxes and row 3 month boxes; unchecking every box with the prefix leaves
  // no day or month, which must disable Next.
  for (const Case& c : {Case{2, "chkDay", "chkDay"}, Case{3, "chkMonth", "chkMonth"}}) {
    TTaskWizard wizard(Scheduler, "/bin/true", "");
    ToDetails(wizard, "w", c.Trigger);
    auto* next = Find<QPushButton>(wizard, "btnNext");
    EXPECT_TRUE(next->isEnabled()) << c.Box;
    for (QCheckBox* box : wizard.findChildren<QCheckBox*>()) {
      if (box->objectName().startsWith(c.Prefix)) box->setChecked(false);
    }
    EXPECT_FALSE(next->isEnabled()) << c.Box;
  }
}

TEST_F(TaskWindowsTest, ExistingNameAsksAndBackFromDetailsDiscardsTheTask) {
  Scheduler.Items["t"].Name = "t";
  Scheduler.Items["t"].Application = "/bin/old";
  TTaskWizard wizard(Scheduler, "/bin/true", "");
  // Answering No to the replace question keeps the wizard on the name page.
  Prompt.ConfirmAnswer = false;
  ToDetails(wizard, "t", 1);
  EXPECT_EQ(wizard.Page(), TTaskWizardPage::TaskName) << "No stays";
  EXPECT_THAT(Prompt.Questions, ElementsAre("A task with the name t already exists.  Do you want to replace it?"));
  Prompt.ConfirmAnswer = true;
  wizard.GoNext();
  EXPECT_EQ(wizard.Page(), TTaskWizardPage::TriggerDetails);
  // Going back from details discards the task in progress, so going forward asks the replace
  // question a third time.
  wizard.GoBack();
  wizard.GoNext();
  EXPECT_EQ(Prompt.Questions.size(), 3u) << "the task was discarded and is made anew";
  // Items still hold the old task because nothing is saved before Finish.
  EXPECT_EQ(Scheduler.Items["t"].Application, "/bin/old") << "nothing is saved before Finish";
}

TEST_F(TaskWindowsTest, LogonTaskSkipsTriggerDetailsAndAFailedFinishLeavesNothing) {
  TTaskWizard wizard(Scheduler, "/bin/true", "");
  // Row 5 has no details page, so ToDetails ends on AccountInfo, and back from there returns
  // straight to the name page.
  ToDetails(wizard, "boot", 5);
  EXPECT_EQ(wizard.Page(), TTaskWizardPage::AccountInfo);
  EXPECT_THAT(Find<QLabel>(wizard, "lblLinger")->text().toStdString(), testing::HasSubstr("never switches it on"));
  wizard.GoBack();
  EXPECT_EQ(wizard.Page(), TTaskWizardPage::TaskName);
  wizard.GoNext();
  wizard.GoNext();
  // With saving "boot" set to fail, the wizard stays on Finish, shows the error and stores
  // nothing.
  Scheduler.FailOn = {"boot"};
  wizard.GoNext();
  EXPECT_EQ(wizard.Page(), TTaskWizardPage::Finish);
  EXPECT_THAT(Prompt.Errors, ElementsAre("Cannot save boot"));
  EXPECT_TRUE(Scheduler.Items.empty());
}

TEST_F(TaskWindowsTest, ListShowsTasksEnablesBySelectionRunsAndDeletesPastAFailure) {
  for (const char* name : {"alpha", "beta", "gamma"}) {
    TTaskItem task;
    task.Name = name;
    task.Application = "/bin/true";
    task.Creator = "ann";
    // Only beta has a next run; the others show "Never".
    task.NextRunTime = std::string(name) == "beta" ? "Mon 2026-12-14 09:00:00 UTC" : "";
    Scheduler.Items[name] = task;
  }
  TTaskListForm form(Scheduler);
  EXPECT_EQ(form.windowTitle(), "Task Scheduler");
  QTreeWidget* list = form.List();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->columnWidth(1), 200);
  EXPECT_EQ(list->topLevelItem(0)->text(2), "Never");
  EXPECT_EQ(list->topLevelItem(1)->text(2), "Mon 2026-12-14 09:00:00 UTC");
  EXPECT_EQ(list->topLevelItem(1)->text(4), "Has not run");
  // The fixed widths cut long schedules and times: each cell's tooltip holds its whole text.
  EXPECT_EQ(list->topLevelItem(1)->toolTip(1), list->topLevelItem(1)->text(1));
  EXPECT_EQ(list->topLevelItem(1)->toolTip(2), "Mon 2026-12-14 09:00:00 UTC");
  struct Case {
    std::vector<int> Rows;
    bool Properties, RunDelete;
  };
  // No selection disables all three tools; one row enables all; two rows keep Run and Delete, but
  // Properties needs exactly one.
  for (const Case& c : {Case{{}, false, false}, Case{{0}, true, true}, Case{{0, 2}, false, true}}) {
    list->clearSelection();
    for (int row : c.Rows) list->topLevelItem(row)->setSelected(true);
    EXPECT_EQ(Tool(form, "Properties")->isEnabled(), c.Properties) << c.Rows.size();
    EXPECT_EQ(Tool(form, "Run")->isEnabled(), c.RunDelete) << c.Rows.size();
    EXPECT_EQ(Tool(form, "Delete")->isEnabled(), c.RunDelete) << c.Rows.size();
  }
  // The last case left rows 0 and 2 selected, so alpha and gamma run.
  form.RunSelected();
  EXPECT_THAT(Scheduler.Runs, ElementsAre("alpha", "gamma"));

  for (int row = 0; row < 3; ++row) list->topLevelItem(row)->setSelected(true);
  // Refusing the warning question deletes nothing.
  Prompt.ConfirmAnswer = false;
  form.DeleteSelected();
  EXPECT_EQ(Scheduler.Items.size(), 3u);
  EXPECT_THAT(Prompt.QuestionKinds, ElementsAre(TConfirmKind::Warning));
  for (int row = 0; row < 3; ++row) list->topLevelItem(row)->setSelected(true);
  Prompt.ConfirmAnswer = true;
  // With beta failing, the others are still deleted, the error names beta, and the list is
  // refreshed to the one remaining row.
  Scheduler.FailOn = {"beta"};
  form.DeleteSelected();
  EXPECT_EQ(Scheduler.Items.size(), 1u);
  EXPECT_EQ(Scheduler.Items.count("beta"), 1u);
  EXPECT_THAT(Prompt.Errors, ElementsAre("Cannot delete beta"));
  EXPECT_EQ(list->topLevelItemCount(), 1);
}

TEST_F(TaskWindowsTest, PropertyDialogSavesTheChangedFields) {
  TTaskItem task;
  task.Name = "nightly";
  task.Application = "/bin/true";
  task.Trigger.Kind = TTriggerKind::Weekly;
  task.Trigger.WeekdayMask = 2;
  Scheduler.Items["nightly"] = task;
  TTaskPropertyDlg dialog(Scheduler, task);
  // Application is read-only; mask bit 1 shows as Monday checked, and adding Friday must give 2 |
  // 32.
  EXPECT_TRUE(Find<QLineEdit>(dialog, "edtApplication")->isReadOnly());
  EXPECT_TRUE(Find<QCheckBox>(dialog, "chkDayMon")->isChecked());
  Find<QLineEdit>(dialog, "edtParameters")->setText("session=\"/d/a b.ldr\"");
  Find<QCheckBox>(dialog, "chkDayFri")->setChecked(true);
  // Clicking OK saves the changed fields into the scheduler and accepts the dialog.
  Find<QPushButton>(dialog, "btnOK")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Scheduler.Items["nightly"].Parameters, "session=\"/d/a b.ldr\"");
  EXPECT_EQ(Scheduler.Items["nightly"].Trigger.WeekdayMask, 2u | 32u);
}

// The whole road on the systemd back end: the wizard writes units that systemd accepts, enables
// the timer, and the list shows the next run systemd reports.
TEST_F(TaskWindowsTest, WizardOnSystemdWritesVerifiedUnitsAndTheListShowsTheNextRun) {
  // This test builds its own fake tools, which set PATH until the test ends.
  test::TFakeSchedulerTools tools;
  TProcessCommandRunner runner;
  TSystemdTaskScheduler systemd(runner, tools.Units);
  TTaskWizard wizard(systemd, "/bin/true", "");
  // A quoted parameter with a space and a % checks escaping in the written unit.
  Find<QLineEdit>(wizard, "edtParameters")->setText("\"a b\" 100%");
  ToDetails(wizard, "month end", 3);
  // rbThe picks the week-of-month form; week index 4 and weekday index 5 give the last Friday, as
  // the finish text shows, and all months stay checked.
  Find<QRadioButton>(wizard, "rbThe")->setChecked(true);
  Find<QComboBox>(wizard, "cbbWhichWeek")->setCurrentIndex(4);
  Find<QComboBox>(wizard, "cbbWeekday")->setCurrentIndex(5);
  wizard.GoNext();
  wizard.GoNext();
  EXPECT_EQ(Find<QLabel>(wizard, "lblFinishSchedule")->text().toStdString(),
            "At 09:00 on the last Friday of Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dec");
  wizard.GoNext();
  // On failure the first error text is printed.
  ASSERT_EQ(wizard.result(), QDialog::Accepted) << (Prompt.Errors.empty() ? "" : Prompt.Errors[0]);
  const std::string unit = tools.Units + "/" + TSystemdTaskScheduler::UnitName("month end");
  EXPECT_THAT(test::TempDir::Read(unit + ".timer"), testing::HasSubstr("\nOnCalendar=Fri *-*~07/1 09:00:00\n"));
  std::string report;
  EXPECT_TRUE(tools.Verify(ShellQuoted(unit + ".service") + " " + ShellQuoted(unit + ".timer"), report)) << report;
  EXPECT_THAT(tools.CallLog(), testing::HasSubstr("--user enable --now corvina-task-month\\x20end.timer\n"));

  // Only the timer block is given; an empty LastTriggerUSec shows as "Never" and the next run as
  // systemd reports it.
  tools.Dir.Write("show",
                  "Id=corvina-task-month\\x20end.timer\nLoadState=loaded\nUnitFileState=enabled\n"
                  "NextElapseUSecRealtime=Fri 2026-12-25 09:00:00 UTC\nLastTriggerUSec=\n");
  TTaskListForm form(systemd);
  ASSERT_EQ(form.List()->topLevelItemCount(), 1);
  EXPECT_EQ(form.List()->topLevelItem(0)->text(2), "Fri 2026-12-25 09:00:00 UTC");
  EXPECT_EQ(form.List()->topLevelItem(0)->text(3), "Never");
  EXPECT_EQ(form.List()->topLevelItem(0)->text(4), "Has not run");
}

}  // namespace
}  // namespace corvina
