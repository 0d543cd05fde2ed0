/*
 * Forwards the generic child-window calls to the tab pager and opens the database workspace's
 * windows through it. Each SQL window is made by AddSqlWindow, which builds a TSqlForm bound to
 * the destination database set through SetDBFactory, lets the caller prepare it, and hands it to
 * the pager, which adds its tab. The log window is a modal dialog built fresh from the in-memory
 * log each time it is shown, and it is deleted once closed.
 */
#include "ui/workspace/FormManager.h"

#include <filesystem>
#include <memory>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "base/CmdLineParams.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "platform/UserPrompt.h"
#include "ui/sql/SqlForm.h"
#include "ui/tasks/TaskListForm.h"
#include "ui/workspace/MDIPager.h"

namespace corvina {

void TMDIFormManager::ActivateChild(int index) { FPager.ActivateChild(index); }

int TMDIFormManager::ChildCount() const { return FPager.ChildCount(); }

void TMDIFormManager::CloseAllChildren() { FPager.CloseAllChildren(); }

TSqlForm* TDBConvertFormManager::AddSqlWindow(const std::string& caption,
                                              const std::function<void(TSqlForm&)>& prepare) {
  QWidget* child = Pager().AddChild(
      [this, &prepare]() -> QWidget* {
        // Throwing inside make() hands the failure to AddChild's exception handler instead of to
        // the caller.
        if (FDBFactory == nullptr) throw Error("No database to bind the SQL window to");
        auto form = std::make_unique<TSqlForm>();
        form->Bind(*FDBFactory);
        prepare(*form);
        return form.release();
      },
      QString::fromStdString(caption));
  // Null when the pager could not make the child; otherwise this is the TSqlForm built in the
  // lambda above.
  return static_cast<TSqlForm*>(child);
}

TSqlForm* TDBConvertFormManager::NewQueryWindow() {
  return AddSqlWindow(" Query", [](TSqlForm&) {});
}

TSqlForm* TDBConvertFormManager::OpenSqlFileWindow(const std::string& path) {
  return AddSqlWindow(" " + std::filesystem::path(path).filename().string(),
                      [&path](TSqlForm& form) { form.LoadSqlFile(path); });
}

TSqlForm* TDBConvertFormManager::OpenTableDataWindow(const std::string& statement) {
  TSqlForm* form = AddSqlWindow(" " + statement, [&statement](TSqlForm& sql) { sql.SetSqlText(statement); });
  // The statement runs only when the window was actually created.
  if (form != nullptr) form->Run();
  return form;
}

QDialog* TDBConvertFormManager::NewLogWindow(QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName("LogWindow");
  dialog->setWindowTitle("Log");
  auto* memo = new QPlainTextEdit(dialog);
  memo->setObjectName("memoLog");
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setPlainText(QString::fromStdString(MaskSqlPasswords(TDebugHelper::GetLogText())));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(memo);
  layout->addWidget(buttons);
  dialog->resize(760, 480);
  return dialog;
}

void TDBConvertFormManager::ShowLogWindow() {
  const std::unique_ptr<QDialog> dialog(NewLogWindow(&MainWindow()));
  dialog->exec();
}

void TDBConvertFormManager::ShowTaskList() { corvina::ShowTaskList(&MainWindow()); }

}  // namespace corvina
