#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "base/RttiUtil.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionManager.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDb.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/workspace/UiClasses.h"

namespace corvina::test {

// The classes of both programs, and the test server's database logged on (nullptr when that fails).
inline std::unique_ptr<TDBObjectFactory> LoggedOnTestFactory(const TestDbSettings& db) {
  RegisterStartupClasses();
  RegisterUiClasses();
  auto factory = std::make_unique<TDBObjectFactory>("Mysql");
  const bool loggedOn = factory->Logon()->LogonFromParams({"server=" + db.Host, "port=" + std::to_string(db.Port),
                                                           "username=" + db.User, "password=" + db.Password,
                                                           "database=" + db.Schema});
  return loggedOn ? std::move(factory) : nullptr;
}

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
