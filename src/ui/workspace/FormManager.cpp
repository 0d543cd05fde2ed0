#include "ui/workspace/FormManager.h"

#include <memory>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "base/CmdLineParams.h"
#include "base/Log.h"
#include "platform/UserPrompt.h"
#include "ui/workspace/MDIPager.h"
#include "ui/workspace/logic/MainFormCommands.h"

namespace corvina {

void TMDIFormManager::ActivateChild(int index) { FPager.ActivateChild(index); }

int TMDIFormManager::ChildCount() const { return FPager.ChildCount(); }

void TMDIFormManager::CloseAllChildren() { FPager.CloseAllChildren(); }

void TDBConvertFormManager::NewQueryWindow() { CurrentUserPrompt().ShowMessage(TMainFormCommands::kNotAvailableYet); }

void TDBConvertFormManager::OpenSqlFileWindow(const std::string& path) {
  (void)path;
  CurrentUserPrompt().ShowMessage(TMainFormCommands::kNotAvailableYet);
}

void TDBConvertFormManager::OpenTableDataWindow(const std::string& statement) {
  (void)statement;
  CurrentUserPrompt().ShowMessage(TMainFormCommands::kNotAvailableYet);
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

void TDBConvertFormManager::ShowTaskList() { CurrentUserPrompt().ShowMessage(TMainFormCommands::kNotAvailableYet); }

}  // namespace corvina
