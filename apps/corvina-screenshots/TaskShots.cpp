#include <QWidget>

#include "Shots.h"
#include "db/LogonOption.h"
#include "model/LogonBatchFileCreator.h"
#include "ui/tasks/BatchFileCreateDlg.h"

namespace corvina::shots {

namespace {

TLogonBatchFileCreator& DemoCreator() {
  static TMysqlDBLogonOption logon;
  logon.Username = "loader";
  logon.Password = "secret";
  logon.Server = "db.example.com";
  logon.Database = "sales";
  static TLogonBatchFileCreator creator(nullptr, &logon);
  return creator;
}

}  // namespace

void AddTaskShots(TShotList& shots) {
  shots.push_back({"batch_dialog", []() -> QWidget* {
                     auto* dialog = new TLogonBatchFileCreateDlg(DemoCreator());
                     dialog->SetSessionFile("/home/ann/imports/daily orders.ldr");
                     return dialog;
                   }});
}

}  // namespace corvina::shots
