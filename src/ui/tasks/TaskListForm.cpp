/*
 * Lists the scheduled tasks read from a borrowed TTaskScheduler in a tree and offers toolbar and
 * context-menu actions to create, run, delete, edit and re-read them. Each action ends in Refresh,
 * which re-reads every task into FTasks and rebuilds the rows; rows are tied back to FTasks by the
 * name in column 0. TTaskPropertyDlg edits one task through the shared field edits and trigger
 * panel and saves it through the same scheduler. The two free functions each build a command
 * runner and a scheduler that live only as long as the modal form.
 */
#include "ui/tasks/TaskListForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/UserPrompt.h"
#include "ui/tasks/TaskWizard.h"
#include "ui/tasks/TriggerPanel.h"
#include "ui/tasks/logic/TaskScheduler.h"

namespace corvina {

namespace {

// Widths of the six columns, in header order; the constructor's loop relies on there being exactly
// six.
constexpr int kColumnWidths[] = {148, 200, 123, 123, 80, 90};

QString TimeOrNever(const std::string& time) { return time.empty() ? "Never" : QString::fromStdString(time); }

// Path of the running executable: the default application of a new task and the program that
// TTaskFieldEdits::Read compares against.
std::string OwnProgram() { return QCoreApplication::applicationFilePath().toStdString(); }

}  // namespace

TTaskListForm::TTaskListForm(TTaskScheduler& scheduler, QWidget* parent) : QDialog(parent), FScheduler(scheduler) {
  setObjectName("TaskListForm");
  setWindowTitle("Task Scheduler");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  FStatus = new QStatusBar(this);
  const auto add = [&](QStyle::StandardPixmap icon, const char* text, const char* hint) {
    QAction* action = bar->addAction(style()->standardIcon(icon), text);
    action->setStatusTip(hint);
    connect(action, &QAction::hovered, this, [this, action] { FStatus->showMessage(action->statusTip()); });
    return action;
  };
  FNew = add(QStyle::SP_FileIcon, "New Task", "Create a new scheduled task");
  FRun = add(QStyle::SP_MediaPlay, "Run", "Run the selected tasks now");
  FDelete = add(QStyle::SP_TrashIcon, "Delete", "Delete the selected tasks");
  FProperties = add(QStyle::SP_FileDialogDetailedView, "Properties", "Show the properties of the selected task");
  FRefresh = add(QStyle::SP_BrowserReload, "Refresh", "Read the tasks again");
  layout->addWidget(bar);
  auto* caption = new QLabel(" Scheduled tasks on " + QString::fromStdString(scheduler.TargetComputerName()), this);
  caption->setObjectName("lblCaption");
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  layout->addWidget(caption);
  FList = new QTreeWidget(this);
  FList->setObjectName("lvTasks");
  FList->setRootIsDecorated(false);
  FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FList->setHeaderLabels({"Name", "Schedule", "Next Run Time", "Last Run Time", "Status", "Creator"});
  for (int i = 0; i < 6; ++i) FList->setColumnWidth(i, kColumnWidths[i]);
  FList->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(FList, 1);
  layout->addWidget(FStatus);
  connect(FNew, &QAction::triggered, this, [this] { NewTaskFor(OwnProgram()); });
  connect(FRun, &QAction::triggered, this, [this] { RunSelected(); });
  connect(FDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
  connect(FProperties, &QAction::triggered, this, [this] { ShowProperties(); });
  connect(FRefresh, &QAction::triggered, this, [this] { Refresh(); });
  connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { ShowProperties(); });
  connect(FList, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowMenu(at); });
  resize(800, 420);
  // The tasks are read already in the constructor, so a failing scheduler shows its error before
  // the form appears.
  Refresh();
}

void TTaskListForm::Refresh() {
  FList->clear();
  // A throwing Tasks() leaves FTasks empty and the list blank, so the rows and FTasks always match
  // after a refresh.
  try {
    FTasks = FScheduler.Tasks();
  } catch (const std::exception& e) {
    FTasks.clear();
    CurrentUserPrompt().ShowError(e.what());
  }
  const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const TTaskItem& task : FTasks) {
    auto* row = new QTreeWidgetItem(
        FList, {QString::fromStdString(task.Name), QString::fromStdString(ScheduleText(task.Trigger)),
                TimeOrNever(task.NextRunTime), TimeOrNever(task.LastRunTime),
                QString::fromStdString(TaskStatusText(task.Status)), QString::fromStdString(task.Creator)});
    row->setIcon(0, icon);
    // The columns keep their fixed widths: a cut-off text is read whole from its tooltip.
    for (int column = 0; column < row->columnCount(); ++column) row->setToolTip(column, row->text(column));
  }
  // clear() dropped the selection, so the actions are re-evaluated against the new rows.
  UpdateActions();
}

void TTaskListForm::UpdateActions() {
  // Properties needs exactly one selected row, Run and Delete at least one; for example, three
  // selected rows enable Run and Delete and disable Properties.
  const int selected = static_cast<int>(FList->selectedItems().size());
  FProperties->setEnabled(selected == 1);
  FRun->setEnabled(selected >= 1);
  FDelete->setEnabled(selected >= 1);
}

std::vector<std::string> TTaskListForm::SelectedNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < FList->topLevelItemCount(); ++i) {
    if (FList->topLevelItem(i)->isSelected()) names.push_back(FList->topLevelItem(i)->text(0).toStdString());
  }
  return names;
}

void TTaskListForm::NewTaskFor(const std::string& application) {
  // The wizard also gets this program's path, and the list is refreshed whether the wizard was
  // finished or cancelled.
  TTaskWizard wizard(FScheduler, application, OwnProgram(), this);
  wizard.exec();
  Refresh();
}

void TTaskListForm::RunSelected() {
  for (const std::string& name : SelectedNames()) {
    try {
      // Each task runs separately: a failure is shown at once and the loop goes on with the next
      // name.
      FScheduler.RunTask(name);
    } catch (const std::exception& e) {
      CurrentUserPrompt().ShowError(e.what());
    }
  }
  Refresh();
}

void TTaskListForm::DeleteSelected() {
  const std::vector<std::string> names = SelectedNames();
  if (names.empty()) return;
  if (!CurrentUserPrompt().Confirm("Are you sure you want to delete the selected task(s)?", false,
                                   TConfirmKind::Warning)) {
    return;
  }
  // From the last to the first; one that fails does not stop the others.
  std::string failures;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    try {
      FScheduler.DeleteTask(*it);
    } catch (const std::exception& e) {
      // Messages are collected one per line, so two failures give the first message, a newline and
      // the second, reported in one error after the list is refreshed.
      failures += std::string(failures.empty() ? "" : "\n") + e.what();
    }
  }
  Refresh();
  if (!failures.empty()) CurrentUserPrompt().ShowError(failures);
}

void TTaskListForm::ShowProperties() {
  const std::vector<std::string> names = SelectedNames();
  // Acts only on exactly one selected row; the task is looked up in FTasks by name, and if none
  // matches no dialog opens, but the list is still refreshed.
  if (names.size() != 1) return;
  for (const TTaskItem& task : FTasks) {
    if (task.Name != names[0]) continue;
    TTaskPropertyDlg dialog(FScheduler, task, this);
    dialog.exec();
    break;
  }
  Refresh();
}

void TTaskListForm::ShowMenu(const QPoint& at) {
  QMenu menu(this);
  // With nothing selected the menu offers New and Refresh, otherwise the actions on the selection.
  if (FList->selectedItems().isEmpty()) {
    menu.addAction(FNew);
    menu.addAction(FRefresh);
  } else {
    menu.addAction(FRun);
    menu.addAction(FDelete);
    menu.addAction(FProperties);
  }
  menu.exec(FList->viewport()->mapToGlobal(at));
}

TTaskPropertyDlg::TTaskPropertyDlg(TTaskScheduler& scheduler, const TTaskItem& task, QWidget* parent)
    : QDialog(parent), FScheduler(scheduler), FTask(task) {
  setObjectName("TaskPropertyDlg");
  setWindowTitle(QString::fromStdString(task.Name) + " Properties");
  auto* layout = new QVBoxLayout(this);
  // Make appends its grid to this dialog's layout, so the QVBoxLayout must be set first; true
  // makes the application field read-only.
  FFields = std::make_unique<TTaskFieldEdits>(TTaskFieldEdits::Make(this, true));
  FFields->Show(task);
  FTrigger = new TTriggerPanel(this);
  FTrigger->setObjectName("pnlTrigger");
  FTrigger->SetTrigger(task.Trigger);
  // Startup and logon triggers have no details to edit, so the trigger panel is hidden for them.
  FTrigger->setVisible(task.Trigger.Kind != TTriggerKind::AtStartup && task.Trigger.Kind != TTriggerKind::AtLogon);
  layout->addWidget(FTrigger);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  // Save accepts only after the scheduler stored the task; a failure keeps the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Save(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(520, 480);
}

TTaskPropertyDlg::~TTaskPropertyDlg() = default;

void TTaskPropertyDlg::Save() {
  // Starts from a copy of the shown task, so members not covered by the edits keep their values; a
  // hidden trigger panel leaves the original trigger in place.
  TTaskItem task = FTask;
  FFields->Read(task, OwnProgram());
  if (FTrigger->isVisibleTo(this)) task.Trigger = FTrigger->Trigger();
  try {
    FScheduler.SaveTask(task);
  } catch (const std::exception& e) {
    CurrentUserPrompt().ShowError(e.what());
    return;
  }
  accept();
}

void ShowTaskList(QWidget* parent) {
  TProcessCommandRunner runner;
  // Locals are destroyed in reverse order: the form, which borrows the scheduler, goes first, then
  // the scheduler, then the runner.
  const std::unique_ptr<TTaskScheduler> scheduler = MakeTaskScheduler(runner);
  TTaskListForm form(*scheduler, parent);
  form.exec();
}

void ScheduleBatchFile(const std::string& batchFile, QWidget* parent) {
  TProcessCommandRunner runner;
  const std::unique_ptr<TTaskScheduler> scheduler = MakeTaskScheduler(runner);
  TTaskListForm form(*scheduler, parent);
  // The wizard for the script opens before the list window; once it closes, the list shows,
  // already refreshed by NewTaskFor.
  form.NewTaskFor(batchFile);
  form.exec();
}

}  // namespace corvina
