/*
 * Registers the workspace windows for the screenshot run: each entry pairs a picture name with a
 * function that builds a fresh top-level widget. Both main-window shots share one database
 * factory, and each build sets that factory's logon state before the form is made. The log-window
 * entry writes sample lines to the global logger just before it builds the window.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QDialog>

#include "Shots.h"
#include "base/Log.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "ui/workspace/FormManager.h"
#include "ui/workspace/MainForm.h"
#include "ui/workspace/StartTaskDlg.h"

namespace corvina::shots {

namespace {

// An unset variable and an empty one both give the fallback, so an empty setting counts as
// missing.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// The destination database of the pictures: the test server when its settings are there.
TDBObjectFactory& Factory(bool connected) {
  // One factory lives for the whole run and serves both main-window shots; each call only changes
  // its logon state, so the logged-on shot logs on again after the logged-off one.
  static std::unique_ptr<TDBObjectFactory> factory;
  if (!factory) factory = std::make_unique<TDBObjectFactory>("Mysql");
  TDBLogon& logon = *factory->Logon();
  if (!connected) {
    logon.Logoff();
  } else if (!factory->Connection()->Connected()) {
    // Without the test server the picture shows the window logged off.
    try {
      // Logon errors are caught and printed, so an unreachable server never stops the remaining
      // shots.
      logon.LogonFromParams({"server=" + Env("CORVINA_TEST_DB_HOST", "127.0.0.1"),
                           "port=" + Env("CORVINA_TEST_DB_PORT", "3306"),
                           "username=" + Env("CORVINA_TEST_DB_USER", "root"),
                           "password=" + Env("CORVINA_TEST_DB_PASSWORD", ""),
                             "database=" + Env("CORVINA_TEST_DB_SCHEMA", "")});
    } catch (const std::exception& e) {
      std::fprintf(stderr, "screenshots: cannot log on to the test server: %s\n", e.what());
    }
  }
  return *factory;
}

TMainForm* NewMainForm(bool connected) {
  TMainFormContext context;
  context.DestFactory = &Factory(connected);
  context.ShowStartOnLaunch = false;
  context.LogonOnFirstShow = false;
  context.Services.SupportMail = "support@example.org";
  auto* form = new TMainForm(context);
  form->resize(1100, 720);
  // The logged-off picture calls Logoff on the form as well as on the factory.
  if (!connected) form->Logoff();
  return form;
}

}  // namespace

void AddWorkspaceShots(TShotList& shots) {
  shots.push_back({"main_logged_off", [] { return NewMainForm(false); }});
  shots.push_back({"main_logged_on", [] { return NewMainForm(true); }});
  // The dialog gets callbacks that do nothing, since only its look is wanted.
  shots.push_back({"start_dialog", []() -> QWidget* {
                     return new TStartTaskDlg([](TMainCommand) {}, false, [](bool) {});
                   }});
  shots.push_back({"log_window", []() -> QWidget* {
                     TLogger& log = TLog::GetGlobal();
                     log.Info("Start Convert");
                     log.Debug("TGridDataConverter.Init DataReader.Open");
                     log.Info("orders.csv: 3 rows can not convert.");
                     log.Info("Total Convert Records: 1997");
                     log.Info("End Convert");
                     return TDBConvertFormManager::NewLogWindow(nullptr);
                   }});
}

}  // namespace corvina::shots
