/*
 * Runs a five-page wizard on a QStackedWidget that collects a task's program, parameters, folder,
 * creator, comment, name and trigger, then saves the task through a borrowed TTaskScheduler.
 * TTaskFieldEdits builds and fills the edit rows shared with the property dialog. Page order and
 * whether Next is enabled come from TTaskWizardRules. GoNext does each page's work before moving
 * on: on the name page it checks once for an existing task and seeds the trigger panel with today,
 * on the account page it fills the summary, and on the last page it saves. FTaskStarted, FExisted
 * and FKind carry state between these steps.
 */
#include "ui/tasks/TaskWizard.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/UserPrompt.h"
#include "ui/tasks/TriggerPanel.h"
#include "ui/tasks/logic/TaskScheduler.h"
#include "ui/workspace/logic/FileChooser.h"

namespace corvina {

namespace {

// Put in as real text, not as a placeholder, so it is saved as the comment unless the user
// replaces it.
constexpr const char* kCommentsPreset = "Type your comments here...";
constexpr const char* kLingerNote =
    "The task runs as you, with your rights; no account or password is stored. A systemd user timer "
    "runs while you have a login session unless lingering is switched on for your account "
    "(loginctl enable-linger); this program never switches it on.";

// Login name of the real user id; an id without a password entry gives an empty name.
std::string UserName() {
  if (const passwd* entry = getpwuid(getuid())) return entry->pw_name;
  return {};
}

QLabel* Title(const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont bold = label->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 2);
  label->setFont(bold);
  return label;
}

QLabel* Wrapped(const QString& text, QWidget* parent, const char* name = "") {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  if (*name != '\0') label->setObjectName(name);
  return label;
}

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

// Builds the five edit rows plus a browse button and adds them to the page's layout, which must
// already exist and be a QBoxLayout because it is cast without a check; each caption is its edit's
// buddy, so the caption's & key focuses that edit.
TTaskFieldEdits TTaskFieldEdits::Make(QWidget* page, bool applicationReadOnly) {
  TTaskFieldEdits edits;
  auto* grid = new QGridLayout;
  const auto row = [&](int at, const char* caption, QWidget* edit) {
    auto* label = new QLabel(caption, page);
    label->setBuddy(edit);
    grid->addWidget(label, at, 0);
    grid->addWidget(edit, at, 1);
  };
  edits.Application = Named(new QLineEdit(page), "edtApplication");
  edits.Application->setReadOnly(applicationReadOnly);
  row(0, "&Application:", edits.Application);
  auto* browse = Named(new QPushButton("&Browse...", page), "btnBrowse");
  browse->setAutoDefault(false);
  grid->addWidget(browse, 0, 2);
  edits.Parameters = Named(new QLineEdit(page), "edtParameters");
  row(1, "&Parameters:", edits.Parameters);
  edits.WorkDir = Named(new QLineEdit(page), "edtWorkDir");
  row(2, "&Work Dir:", edits.WorkDir);
  edits.Creator = Named(new QLineEdit(page), "edtCreator");
  row(3, "&Creator:", edits.Creator);
  edits.Comments = Named(new QPlainTextEdit(page), "memComments");
  row(4, "C&omments:", edits.Comments);
  grid->setRowStretch(4, 1);
  // Captures the two edit pointers rather than the returned struct, which is copied out; with the
  // page as context, the connection goes away with the page. Picking /home/u/job.sh sets the work
  // dir to /home/u.
  QObject::connect(browse, &QPushButton::clicked, page, [app = edits.Application, dir = edits.WorkDir] {
    TFileChooser* chooser = CurrentFileChooser();
    if (chooser == nullptr) return;
    const auto file = chooser->OpenFile("", "Shell scripts (*.sh)|*.sh|All Files (*.*)|*.*", "sh");
    if (!file) return;
    app->setText(QString::fromStdString(*file));
    dir->setText(QFileInfo(QString::fromStdString(*file)).absolutePath());
  });
  static_cast<QBoxLayout*>(page->layout())->addLayout(grid, 1);
  return edits;
}

void TTaskFieldEdits::Show(const TTaskItem& task) const {
  Application->setText(QString::fromStdString(task.Application));
  Parameters->setText(QString::fromStdString(task.Parameters));
  WorkDir->setText(QString::fromStdString(task.WorkingDirectory));
  Creator->setText(QString::fromStdString(task.Creator));
  Comments->setPlainText(QString::fromStdString(task.Comment));
}

void TTaskFieldEdits::Read(TTaskItem& task, const std::string& ownProgram) const {
  task.Application = Application->text().toStdString();
  task.Parameters = Parameters->text().toStdString();
  task.WorkingDirectory = WorkDir->text().toStdString();
  task.Creator = Creator->text().toStdString();
  task.Comment = Comments->toPlainText().toStdString();
  // AppendName is set only when the application is exactly this program's path and that path is
  // known; a script or any other program clears it.
  task.AppendName = !ownProgram.empty() && task.Application == ownProgram;
}

TTaskWizard::TTaskWizard(TTaskScheduler& scheduler, const std::string& application, const std::string& ownProgram,
                         QWidget* parent)
    : QDialog(parent), FScheduler(scheduler), FOwnProgram(ownProgram) {
  setObjectName("TaskWizard");
  setWindowTitle("Scheduled task wizard");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  FPages = new QStackedWidget(this);
  layout->addWidget(FPages, 1);

  auto* custom = Named(new QWidget(FPages), "pgCustomData");
  new QVBoxLayout(custom);
  custom->layout()->addWidget(Title("Custom Data", custom));
  FFields = TTaskFieldEdits::Make(custom, false);
  FFields.Application->setText(QString::fromStdString(application.empty() ? ownProgram : application));
  FFields.Creator->setText(QString::fromStdString(UserName()));
  FFields.Comments->setPlainText(kCommentsPreset);
  FPages->addWidget(custom);

  auto* naming = Named(new QWidget(FPages), "pgTaskName");
  auto* namingLayout = new QVBoxLayout(naming);
  namingLayout->addWidget(Title("Task Name", naming));
  auto* prompt = Wrapped("&Type a name for this task.  The task name can be the same name as the program name.", naming);
  // Wrapped made the label plain text; AutoText restores QLabel's default format for this label,
  // whose "&Type" is meant as the mnemonic for FName.
  prompt->setTextFormat(Qt::AutoText);
  namingLayout->addWidget(prompt);
  FName = Named(new QLineEdit(naming), "edtName");
  prompt->setBuddy(FName);
  namingLayout->addWidget(FName);
  namingLayout->addWidget(new QLabel("Perform this task:", naming));
  FTriggers = Named(new QListWidget(naming), "lstTriggers");
  // List rows follow kTriggerNames order; GoNext maps the current row to a trigger kind through
  // KindOf.
  for (const char* trigger : TTaskWizardRules::kTriggerNames) FTriggers->addItem(trigger);
  namingLayout->addWidget(FTriggers, 1);
  FPages->addWidget(naming);

  auto* details = Named(new QWidget(FPages), "pgTriggerDetails");
  auto* detailsLayout = new QVBoxLayout(details);
  detailsLayout->addWidget(Title("Trigger Details", details));
  FTriggerPanel = Named(new TTriggerPanel(details), "pnlTrigger");
  detailsLayout->addWidget(FTriggerPanel, 1);
  FPages->addWidget(details);

  auto* account = Named(new QWidget(FPages), "pgAccountInfo");
  auto* accountLayout = new QVBoxLayout(account);
  accountLayout->addWidget(Title("Account Info", account));
  accountLayout->addWidget(Wrapped("User: " + QString::fromStdString(UserName()), account, "lblUser"));
  accountLayout->addWidget(Wrapped(kLingerNote, account, "lblLinger"));
  accountLayout->addStretch();
  FPages->addWidget(account);

  auto* finish = Named(new QWidget(FPages), "pgFinish");
  auto* finishLayout = new QVBoxLayout(finish);
  finishLayout->addWidget(Title("Finish", finish));
  finishLayout->addWidget(new QLabel("You have successfully scheduled the following task:", finish));
  FFinishName = Wrapped("", finish, "lblFinishName");
  finishLayout->addWidget(FFinishName);
  finishLayout->addWidget(new QLabel("This computer will perform this task:", finish));
  FFinishSchedule = Wrapped("", finish, "lblFinishSchedule");
  finishLayout->addWidget(FFinishSchedule);
  finishLayout->addStretch();
  finishLayout->addWidget(new QLabel("Click Finish to add this task to your schedule.", finish));
  FPages->addWidget(finish);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  FBack = Named(new QPushButton("< &Back", this), "btnBack");
  FNext = Named(new QPushButton("&Next >", this), "btnNext");
  auto* cancel = Named(new QPushButton("Cancel", this), "btnCancel");
  FNext->setDefault(true);
  buttons->addWidget(FBack);
  buttons->addWidget(FNext);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(FBack, &QPushButton::clicked, this, [this] { GoBack(); });
  connect(FNext, &QPushButton::clicked, this, [this] { GoNext(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Next is re-evaluated whenever the name, the trigger row or the trigger details change.
  connect(FName, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(FTriggers, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(FTriggerPanel, &TTriggerPanel::Changed, this, [this] { UpdateButtons(); });
  resize(520, 400);
  ShowPage(TTaskWizardPage::CustomData);
}

void TTaskWizard::ShowPage(TTaskWizardPage page) {
  FPage = page;
  // The page enum is used as the stack index, so its values must follow the order in which the
  // constructor added the pages.
  FPages->setCurrentIndex(static_cast<int>(page));
  FNext->setText(page == TTaskWizardPage::Finish ? "&Finish" : "&Next >");
  FBack->setEnabled(page != TTaskWizardPage::CustomData);
  UpdateButtons();
}

void TTaskWizard::UpdateButtons() {
  FNext->setEnabled(TTaskWizardRules::CanGoNext(FPage, FName->text().toStdString(), FTriggers->currentRow(),
                                                FTriggerPanel->Trigger()));
}

TTaskItem TTaskWizard::TaskOfPages() const {
  TTaskItem task;
  task.Name = FName->text().toStdString();
  FFields.Read(task, FOwnProgram);
  // Startup and logon tasks take only the kind and leave the rest of the trigger at its defaults;
  // other kinds take the whole trigger from the panel.
  if (FKind == TTriggerKind::AtStartup || FKind == TTriggerKind::AtLogon) {
    task.Trigger.Kind = FKind;
  } else {
    task.Trigger = FTriggerPanel->Trigger();
  }
  return task;
}

void TTaskWizard::GoNext() {
  // A call while Next is disabled does nothing, so the page rules cannot be bypassed.
  if (!FNext->isEnabled()) return;
  switch (FPage) {
    case TTaskWizardPage::TaskName: {
      const std::string name = FName->text().toStdString();
      // The existence check and the replace question happen once per started task; declining keeps
      // the wizard on the name page.
      if (!FTaskStarted) {
        FExisted = FScheduler.Exists(name);
        if (FExisted && !CurrentUserPrompt().Confirm(TTaskWizardRules::ReplaceQuestion(name), false)) return;
        FTaskStarted = true;
      }
      FKind = TTaskWizardRules::KindOf(FTriggers->currentRow(), false);
      TTrigger trigger;
      trigger.Kind = FKind;
      const QDate today = QDate::currentDate();
      trigger.Year = today.year();
      trigger.Month = today.month();
      trigger.Day = today.day();
      // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), so % 7 puts Sunday in bit 0: a Wednesday
      // gives 3 and a mask of 8, a Sunday a mask of 1.
      trigger.WeekdayMask = 1u << (today.dayOfWeek() % 7);
      trigger.MonthMask = 0xFFF;
      trigger.MonthDay = today.day();
      // The panel is reseeded each time Next leaves the name page, replacing details entered
      // before.
      FTriggerPanel->SetTrigger(trigger);
      break;
    }
    case TTaskWizardPage::AccountInfo: {
      const TTaskItem task = TaskOfPages();
      FFinishName->setText(QString::fromStdString(task.Name));
      FFinishSchedule->setText(QString::fromStdString(ScheduleText(task.Trigger)));
      break;
    }
    case TTaskWizardPage::Finish:
      // A failed save leaves the wizard on the Finish page.
      if (Save()) accept();
      return;
    default:
      break;
  }
  ShowPage(TTaskWizardRules::Next(FPage, FKind));
}

void TTaskWizard::GoBack() {
  // Leaving "Trigger Details" backwards discards the task: "&Next >" makes it anew.
  if (FPage == TTaskWizardPage::TriggerDetails) FTaskStarted = false;
  ShowPage(TTaskWizardRules::Back(FPage, FKind));
}

bool TTaskWizard::Save() {
  const TTaskItem task = TaskOfPages();
  try {
    // On success the function returns here; only a thrown error reaches the cleanup below.
    FScheduler.SaveTask(task);
    return true;
  } catch (const std::exception& e) {
    CurrentUserPrompt().ShowError(e.what());
  }
  // No half-made task stays behind.
  try {
    // Only a task that did not exist before the wizard started is removed, so a replaced task is
    // never deleted here; a failing cleanup is reported as well.
    if (!FExisted && FScheduler.Exists(task.Name)) FScheduler.DeleteTask(task.Name);
  } catch (const std::exception& e) {
    CurrentUserPrompt().ShowError(e.what());
  }
  return false;
}

// Returns true only when the wizard was finished, which happens only after a successful save.
bool RunNewTaskWizard(TTaskScheduler& scheduler, const std::string& application, QWidget* parent) {
  TTaskWizard wizard(scheduler, application, QCoreApplication::applicationFilePath().toStdString(), parent);
  return wizard.exec() == QDialog::Accepted;
}

}  // namespace corvina
