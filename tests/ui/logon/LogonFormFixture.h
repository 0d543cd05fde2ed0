/*
 * Builds a MySQL logon dialog with its TDBLogon for each test, after registering the startup and
 * logon classes. A scripted prompt stays active for the fixture's lifetime, and errors passed to
 * the unhandled-error handler are collected in FReported. The helpers find controls by object
 * name, so tests stay independent of layout.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ClassRegistration.h"
#include "db/DBLogon.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "ui/logon/LogonClasses.h"
#include "ui/logon/MysqlLogonForm.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina::test {

// A MySQL logon dialog and the logon it works for, with the user's folders in a temporary folder, a
// scripted prompt and the errors that leave a button collected in FReported.
class TLogonFormFixture : public ::testing::Test {
 protected:
  TLogonFormFixture() {
    RegisterStartupClasses();
    RegisterLogonUiClasses();
    // Tests read FReported to see errors that escaped a button handler instead of their being
    // shown.
    SetUnhandledErrorHandler([this](const std::string& message, bool) { FReported.push_back(message); });
    FLogon = std::make_unique<TDBLogon>("Mysql");
    FForm = std::make_unique<TMysqlLogonForm>();
  }
  ~TLogonFormFixture() override {
    // The form is destroyed before the logon it was prepared with, and the handler is removed last
    // because it captures this fixture.
    FForm.reset();
    FLogon.reset();
    SetUnhandledErrorHandler(nullptr);
  }

  template <class T>
  T& Control(const char* name) const {
    T* control = FForm->findChild<T*>(name);
    // A renamed or missing control raises an error naming it rather than a null dereference.
    if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return *control;
  }
  void SetText(const char* name, const std::string& text) const {
    Control<QLineEdit>(name).setText(QString::fromStdString(text));
  }
  std::string Text(const char* name) const { return Control<QLineEdit>(name).text().toStdString(); }
  std::string Status() const { return Control<QLabel>("lblConnect").text().toStdString(); }
  std::string DatabaseText() const { return Control<QComboBox>("cbbDatabase").currentText().toStdString(); }
  std::vector<std::string> Items(const char* name) const {
    const QComboBox& box = Control<QComboBox>(name);
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
    return items;
  }
  void ClickConnect() const { Control<QPushButton>("btnConnect").click(); }

  TempDir FDir;
  TScriptedPrompt FPrompt;
  // Declared after FPrompt, so the prompt exists when the scope is constructed and is still alive
  // when the scope is destroyed.
  TPromptScope FPromptScope{FPrompt};
  std::vector<std::string> FReported;
  std::unique_ptr<TDBLogon> FLogon;
  std::unique_ptr<TMysqlLogonForm> FForm;
};

}  // namespace corvina::test
