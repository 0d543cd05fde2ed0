/*
 * Base logon dialog: Execute calls Prepare and then runs the modal loop, reporting whether the
 * logon's connection ended up open. Prepare finds the controls the derived form built by name,
 * wires its buttons once and lets InitControls fill the fields. A Connect click runs the derived
 * ValidateControls, ControlsToOption and AfterConnected hooks around the logon's Connect, then
 * saves the connection under its display name. FLogon is set by Prepare, and Logon() raises when
 * it is used before that.
 */
#include "ui/logon/DBLogonForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "db/LogonOption.h"
#include "db/UniConnection.h"
#include "ui/logon/WaitCursor.h"
#include "ui/workspace/ShellOpen.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

// findChild searches all descendants by object name; a missing control raises an Error naming both
// the control and the form.
template <class T>
T* FindNamed(const QDialog& form, const char* name) {
  T* control = form.findChild<T*>(name);
  if (control == nullptr)
    throw Error("Can not find '" + std::string(name) + "' in '" + form.objectName().toStdString() + "'");
  return control;
}

}  // namespace

// The owner is ignored and the dialog has no Qt parent; it is modal whenever shown.
TDBLogonForm::TDBLogonForm(TObject*) : QDialog(nullptr) { setModal(true); }

TDBLogonForm::~TDBLogonForm() = default;

TDBLogon& TDBLogonForm::Logon() const {
  // Reached when a button handler or hook runs before Prepare has stored a logon.
  if (FLogon == nullptr) throw Error("The logon dialog was shown without a logon.");
  return *FLogon;
}

void TDBLogonForm::FindControls() {
  // A set FBtnConnect means the controls were found and wired already; without this return, a
  // second Prepare would connect each button twice and run every click twice.
  if (FBtnConnect != nullptr) return;
  FLblConnect = FindNamed<QLabel>(*this, "lblConnect");
  FBtnConnect = FindNamed<QPushButton>(*this, "btnConnect");
  FBtnHelp = FindNamed<QPushButton>(*this, "btnHelp");
  // The application's handler shows an error that leaves a button; Qt must not see it.
  connect(FBtnConnect, &QPushButton::clicked, this, [this] { Guarded([this] { btnConnectClick(); }); });
  connect(FBtnHelp, &QPushButton::clicked, this, [this] { Guarded([this] { btnHelpClick(); }); });
}

void TDBLogonForm::Prepare(TDBLogon& logon, TFormUseMode mode) {
  // Must come first: SetStatus below writes to FLblConnect, which is only found here.
  FindControls();
  FLogon = &logon;
  FMode = mode;
  // The product has one logon road; every mode shows the single-logon texts.
  setWindowTitle("Logon - Corvina");
  FBtnConnect->setText("Connect");
  FBtnConnect->setDefault(true);
  // The status reflects a connection that is already open before the dialog shows.
  SetStatus(logon.Connection().Connected() ? kConnected : kNotConnected);
  InitControls();
}

bool TDBLogonForm::Execute(TDBLogon& logon, TFormUseMode mode) {
  Prepare(logon, mode);
  // The result is the connection state, not exec's dialog code, so closing the window after a
  // successful connect still returns true.
  exec();
  return logon.Connection().Connected();
}

void TDBLogonForm::SetStatus(const std::string& text, bool failed) {
  QPalette palette = FLblConnect->palette();
  palette.setColor(QPalette::WindowText,
                   failed ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText));
  FLblConnect->setPalette(palette);
  FLblConnect->setText(QString::fromStdString(text));
  // The connect step blocks the event loop; the status has to show before it starts.
  FLblConnect->repaint();
}

void TDBLogonForm::btnConnectClick() {
  // An invalid form stops before the status or connection is touched; ValidateControls has already
  // told the user.
  if (!ValidateControls()) return;
  SetStatus(kConnecting);
  try {
    const TWaitCursor wait;
    TDBLogon& logon = Logon();
    ControlsToOption();
    // Copies the option into the connection and tunnel, so the settings just read from the
    // controls are the ones Connect uses.
    logon.LogonOption().WriteConnectionAndTunnel(logon.Connection(), logon.Tunnel());
    logon.Connect();
    // Runs before SaveConnection so that anything it settles, such as a chosen database, is part
    // of what gets saved.
    AfterConnected();
    SaveConnection();
  } catch (...) {
    // Connect leaves nothing open; a failure after it must not leave a half-used connection.
    if (FLogon != nullptr) FLogon->Logoff();
    SetStatus(kCannotConnect, true);
    // Rethrown to the Guarded wrapper around the click, which reports it.
    throw;
  }
  SetStatus(kConnected);
  // Only the single-logon mode closes the dialog on success; other modes stay open showing
  // "Connected."
  if (FMode == TFormUseMode::fumSingleLogon) accept();
}

void TDBLogonForm::SaveConnection() {
  const TDBLogon& logon = Logon();
  const TDBLogonOption& option = logon.LogonOption();
  const std::string name = logon.DisplayName();
  // Saves under the display name and then records it as the last one used, which the MySQL form's
  // InitControls reads back to choose its first entry.
  option.SaveToRegistry(name);
  option.SetLastConnectionName(name);
  TLog::GetGlobal().Debug(option.Description());
}

std::string TDBLogonForm::HelpTopic() const {
  // E.g. provider "MySQL" gives "logon/mysql_logon.html".
  return "logon/" + LowerAscii(Logon().Connection().ProviderName()) + "_logon.html";
}

// The topic is joined to the help folder with "/" and opened through the shell.
void TDBLogonForm::btnHelpClick() { ShellOpen(HelpFolder() + "/" + HelpTopic()); }

}  // namespace corvina
