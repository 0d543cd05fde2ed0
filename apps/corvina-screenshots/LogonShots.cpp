/*
 * Builds the MySQL logon dialog in two states for the screenshot list: a plain connection and one
 * over SSH. In each state the recent list, the fields and the front tab are set to match.
 * AddLogonShots registers both states under fixed names, and each Make call creates a new dialog.
 */
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include "Shots.h"
#include "ui/logon/MysqlLogonForm.h"

namespace corvina::shots {

namespace {

// The dialog as a user with two saved connections sees it; filled directly, so no registry of
// the user's is read.
TMysqlLogonForm* MysqlLogon(bool useSSH) {
  auto* form = new TMysqlLogonForm();
  form->setWindowTitle("Logon - Corvina");
  auto* recent = form->findChild<QComboBox*>("cbbRecentDatabases");
  recent->addItem("loader@db.example.com:3306:sales");
  recent->addItem("SSH loader@gate.example.com:3306:warehouse");
  // Index 1 is the second entry added, the SSH one, so the selected recent connection agrees with
  // the fields filled below.
  recent->setCurrentIndex(useSSH ? 1 : 0);
  TMysqlLogonControls controls;
  controls.Server = useSSH ? "127.0.0.1" : "db.example.com";
  controls.Username = "loader";
  controls.Password = "secret";
  controls.SavePassword = true;
  controls.Database = useSSH ? "warehouse" : "sales";
  controls.UseSSH = useSSH;
  if (useSSH) {
    controls.SSHHost = "gate.example.com";
    controls.SSHUserName = "ops";
    controls.SSHPassword = "secret";
  }
  form->ShowControls(controls);
  form->findChild<QLabel*>("lblConnect")->setText(TDBLogonForm::kNotConnected);
  form->findChild<QTabWidget*>("pgcLogon")->setCurrentIndex(useSSH ? 1 : 0);
  return form;
}

}  // namespace

void AddLogonShots(TShotList& shots) {
  shots.push_back({"logon_mysql", [] { return MysqlLogon(false); }});
  shots.push_back({"logon_ssh", [] { return MysqlLogon(true); }});
}

}  // namespace corvina::shots
