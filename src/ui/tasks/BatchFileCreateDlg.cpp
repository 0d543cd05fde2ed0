/*
 * Builds a modal dialog that shows the target logon and takes a session file, a log file, a script
 * name and a save-password choice, then writes a shell script through a TLogonBatchOptions. "OK"
 * and "Create && Schedule Task" both go through CheckAndWrite, which copies the fields into the
 * options, checks them and writes; only a successful write lets these buttons close the dialog.
 * "OK" then opens the script in a viewer, while the schedule button passes the script's path to a
 * hook shared by every dialog. InstallBatchFileDialogs sets that hook and the session manager's
 * callback; until then, scheduling reports that it is not available.
 */
#include "ui/tasks/BatchFileCreateDlg.h"

#include <QCheckBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "db/LogonOption.h"
#include "model/LogonBatchFileCreator.h"
#include "model/SessionManager.h"
#include "platform/UserPrompt.h"
#include "ui/sql/TextViewerForm.h"
#include "ui/tasks/TaskListForm.h"
#include "ui/tasks/logic/BatchOptions.h"
#include "ui/tasks/logic/BatchScript.h"
#include "ui/workspace/CreamBackground.h"
#include "ui/workspace/logic/FileChooser.h"
#include "ui/workspace/logic/MainFormCommands.h"

namespace corvina {

namespace {

constexpr const char* kPasswordNote =
    "Without the password in the session file the script takes it from the environment variable "
    "MYSQL_PWD of the job. corvina-cli also reads it from a file named by password_file= when the "
    "logon is given on its command line. A saved password is scrambled, not encrypted; the session "
    "file is readable by you only.";

// Function-local static, so the hook is built on first use and shared by every dialog; it stays
// empty until SetScheduleTask stores one.
TLogonBatchFileCreateDlg::TScheduleTask& ScheduleTaskHook() {
  static TLogonBatchFileCreateDlg::TScheduleTask hook;
  return hook;
}

QLabel* Named(QLabel* label, const char* name) {
  label->setObjectName(name);
  return label;
}

// The type label and the option string of one side's logon.
QFrame* LogonPanel(const TDBLogonOption& logon, const char* role, const char* name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(panel);
  auto* type = Named(new QLabel(QString::fromStdString(logon.DBTypeName()) + role, panel), "lblDBType");
  QFont bold = type->font();
  bold.setBold(true);
  type->setFont(bold);
  auto* options = Named(new QLabel(QString::fromStdString(HiddenOptionString(logon)), panel), "lblOptionString");
  options->setWordWrap(true);
  // Plain text, so markup-like characters in the option string show literally.
  options->setTextFormat(Qt::PlainText);
  layout->addWidget(type);
  layout->addWidget(options);
  return panel;
}

}  // namespace

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(const TLogonBatchFileCreator& creator, QWidget* parent)
    : QDialog(parent),
      FOptions(std::make_unique<TLogonBatchOptions>(creator.SourceLogonOption(), creator.DestLogonOption())) {
  setObjectName("LogonBatchFileCreateDlg");
  setWindowTitle("Create Batch File");
  setModal(true);
  SetCreamBackground(*this);

  auto* layout = new QVBoxLayout(this);
  // There is no source database in this program: only the target panel ever shows.
  if (const TDBLogonOption* dest = creator.DestLogonOption()) {
    layout->addWidget(LogonPanel(*dest, " (Target DB)", "pnlTargetDB", this));
  }
  FSavePassword = new QCheckBox("Save the password in the session file", this);
  FSavePassword->setObjectName("chkSavePassword");
  layout->addWidget(FSavePassword);
  auto* note = Named(new QLabel(kPasswordNote, this), "lblPasswordNote");
  note->setWordWrap(true);
  layout->addWidget(note);

  auto* grid = new QGridLayout;
  // Builds one grid row (caption, line edit, "..." button) and returns the edit; the filter and
  // extension arguments are string literals, so the click lambda can keep the pointers after the
  // constructor returns.
  const auto addFile = [&](int row, const char* caption, const char* name, const char* filter, const char* ext,
                           bool save) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    grid->addWidget(edit, row, 1);
    auto* browse = new QPushButton("...", this);
    browse->setObjectName(QString(name) + "Browse");
    // Without this, a focused browse button would become the default and Enter would open the
    // chooser instead of pressing OK.
    browse->setAutoDefault(false);
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance("...") + 24);
    connect(browse, &QPushButton::clicked, this, [this, edit, filter, ext, save] { Browse(edit, filter, ext, save); });
    grid->addWidget(browse, row, 2);
    return edit;
  };
  // The session file is picked with an open dialog; the log and script rows pass save=true and get
  // a save dialog prefilled with the field's current text.
  FSessionFile = addFile(0, "Session File", "edtSessionFile", "Session files (*.ldr)|*.ldr|All Files (*.*)|*.*",
                         "ldr", false);
  FLogFile = addFile(1, "Log File", "edtLogFile", "Log files (*.log)|*.log|All Files (*.*)|*.*", "log", true);
  FBatchFile = addFile(2, "Batch File", "edtBatchFile", "Shell scripts (*.sh)|*.sh", "sh", true);
  layout->addLayout(grid);

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* schedule = buttons->addButton("Create && Schedule Task", QDialogButtonBox::ActionRole);
  schedule->setObjectName("btnSchedule");
  auto* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("btnCancel");
  // The box's accepted signal is not connected, so an AcceptRole click alone does not close the
  // dialog; Ok() calls accept itself only after a successful write.
  connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
  connect(schedule, &QPushButton::clicked, this, [this] { CreateAndSchedule(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(560, sizeHint().height());
}

TLogonBatchFileCreateDlg::~TLogonBatchFileCreateDlg() = default;

void TLogonBatchFileCreateDlg::SetScheduleTask(TScheduleTask scheduleTask) { ScheduleTaskHook() = std::move(scheduleTask); }

void TLogonBatchFileCreateDlg::SetSessionFile(const std::string& sessionFile) {
  FSessionFile->setText(QString::fromStdString(sessionFile));
  // The log and script names are derived from the session path through ChangeFileExtension with
  // ".log" and ".sh", overwriting whatever those fields held.
  FLogFile->setText(QString::fromStdString(ChangeFileExtension(sessionFile, ".log")));
  FBatchFile->setText(QString::fromStdString(ChangeFileExtension(sessionFile, ".sh")));
}

void TLogonBatchFileCreateDlg::Browse(QLineEdit* edit, const char* filter, const char* extension, bool save) {
  TFileChooser* chooser = CurrentFileChooser();
  if (chooser == nullptr) return;
  const std::optional<std::string> file =
      save ? chooser->SaveFile("", filter, extension, edit->text().toStdString()) : chooser->OpenFile("", filter, extension);
  // An empty result, as from a cancelled chooser, leaves the field as it was.
  if (file) edit->setText(QString::fromStdString(*file));
}

bool TLogonBatchFileCreateDlg::CheckAndWrite() {
  // The fields are copied into FOptions on every call, so the options, also reachable through
  // Options(), reflect the dialog at the moment of the click even when the check then fails.
  FOptions->SessionFile = FSessionFile->text().toStdString();
  FOptions->LogFile = FLogFile->text().toStdString();
  FOptions->BatchFile = FBatchFile->text().toStdString();
  FOptions->SavePassword = FSavePassword->isChecked();
  if (!FOptions->CheckOptions()) {
    // The failed check leaves its text in FOptions->Message; the dialog stays open for correction.
    CurrentUserPrompt().ShowMessage(FOptions->Message);
    return false;
  }
  FOptions->WriteBatch(BatchProgram(QCoreApplication::applicationFilePath().toStdString()));
  return true;
}

void TLogonBatchFileCreateDlg::Ok() {
  if (!CheckAndWrite()) return;
  CurrentUserPrompt().ShowMessage("File " + FOptions->BatchFile + " Created.");
  // Our own viewer, never the desktop's "open": that may run an executable script.
  auto* viewer = new TFileViewerForm(parentWidget());
  // The viewer is parented to the dialog's parent, not the dialog, so it survives accept() and the
  // dialog's destruction; closing it deletes it.
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  viewer->setModal(false);
  viewer->LoadFile(FOptions->BatchFile);
  viewer->show();
  accept();
}

void TLogonBatchFileCreateDlg::CreateAndSchedule() {
  // The hook is tested before anything is written, so no script is created when scheduling is not
  // available.
  if (!ScheduleTaskHook()) {
    CurrentUserPrompt().ShowMessage(TMainFormCommands::kNotAvailableYet);
    return;
  }
  if (!CheckAndWrite()) return;
  // Runs the hook with the script path and this dialog as parent; the dialog is accepted only
  // after the hook returns.
  ScheduleTaskHook()(FOptions->BatchFile, this);
  accept();
}

bool ShowCreateDialog(const TLogonBatchFileCreator& creator, QWidget* parent) {
  // Lives on the stack for the modal run; returns true only when a script was written, since that
  // is the only path to accept().
  TLogonBatchFileCreateDlg dialog(creator, parent);
  return dialog.exec() == QDialog::Accepted;
}

bool ShowCreateDialogFor(const TLogonBatchFileCreator& creator, const std::string& sessionFile, QWidget* parent) {
  TLogonBatchFileCreateDlg dialog(creator, parent);
  dialog.SetSessionFile(sessionFile);
  return dialog.exec() == QDialog::Accepted;
}

void InstallBatchFileDialogs() {
  // Sets both the scheduling hook and the session manager's MakeBatchFile callback; a null creator
  // makes the callback do nothing, and the active window becomes the dialog's parent.
  TLogonBatchFileCreateDlg::SetScheduleTask(ScheduleBatchFile);
  TSessionManager::Dialogs().MakeBatchFile = [](const std::string& sessionFile, TLogonBatchFileCreator* creator) {
    if (creator != nullptr) ShowCreateDialogFor(*creator, sessionFile, QApplication::activeWindow());
  };
}

}  // namespace corvina
