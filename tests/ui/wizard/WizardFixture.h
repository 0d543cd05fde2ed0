#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "base/RttiUtil.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionManager.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDb.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"
#include "ui/workspace/UiClasses.h"

namespace corvina::test {

// Answers the next modal dialog once the event loop runs.
template <class T>
void WhenShown(std::function<void(T&)> answer) {
  QTimer::singleShot(0, [answer = std::move(answer)] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

// The classes of both programs, and the destination database on the test server logged on to its
// schema; nullptr when the logon fails.
inline std::unique_ptr<TDBObjectFactory> LoggedOnTestFactory(const TestDbSettings& db) {
  RegisterStartupClasses();
  RegisterUiClasses();
  auto factory = std::make_unique<TDBObjectFactory>("Mysql");
  const bool ok =
      factory->Logon()->LogonFromParams({"server=" + db.Host, "port=" + std::to_string(db.Port), "username=" + db.User,
                                         "password=" + db.Password, "database=" + db.Schema});
  return ok ? std::move(factory) : nullptr;
}

// A one-file wizard over the real session factory, its target the test server: the members of
// the wizard tests against the database. The test drops the table it names in Table.
struct TDbWizardMembers {
  // Logs on (false without the server's settings or when the logon fails).
  bool LogOn() {
    Ready = LoadTestDbSettings(Db);
    if (!Ready) return false;
    Factory = LoggedOnTestFactory(Db);
    Ready = Factory != nullptr;
    if (Ready) WizardFactory.SetDestFactory(Factory.get());
    return Ready;
  }
  void NewWizard() {
    Wizard.reset();
    Type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
    Type->SourceStoreType = "File";
    Wizard = std::make_unique<T1To1Wizard>(*Type, WizardFactory, Manager);
    Wizard->Build();
  }
  void DropTable() {
    Wizard.reset();
    if (Factory && !Table.empty()) Factory->Connection()->ExecSQL("drop table if exists `" + Table + "`");
  }

  bool Ready = false;
  TestDbSettings Db;
  TScriptedPrompt Prompt;
  TPromptScope Scope{Prompt};
  TempDir Dir;
  std::unique_ptr<TDBObjectFactory> Factory;
  TPelloraSessionObjectFactory SessionFactory;
  TSessionWizardFactory WizardFactory{SessionFactory};
  TSessionManager Manager;
  std::unique_ptr<TConvertTypeOptions> Type;
  std::unique_ptr<T1To1Wizard> Wizard;
  std::string Table;
};

// A wizard of the convert type over the real session factory and the real pages.
template <class TWizard>
struct TWizardFixture {
  explicit TWizardFixture(const std::string& convertType, const std::string& storeType = "File") {
    RegisterStartupClasses();
    RegisterUiClasses();
    Type = TConvertTypeOptions::CreateFromConvertType(convertType);
    Type->SourceStoreType = storeType;
    Wizard = std::make_unique<TWizard>(*Type, WizardFactory, Manager);
    Wizard->Build();
  }

  template <class T>
  static T* Control(TWizardPage* page, const char* name) {
    return dynamic_cast<QWidget*>(page)->findChild<T*>(name);
  }
  static TWizardDlg* Dlg(TWizardPage* page) { return dynamic_cast<TWizardDlg*>(page); }

  TScriptedPrompt Prompt;
  TPromptScope Scope{Prompt};
  TempDir Dir;
  TPelloraSessionObjectFactory Factory;
  TSessionWizardFactory WizardFactory{Factory};
  TSessionManager Manager;
  std::unique_ptr<TConvertTypeOptions> Type;
  std::unique_ptr<TWizard> Wizard;
};

}  // namespace corvina::test
