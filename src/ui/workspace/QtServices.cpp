/*
 * Implements the core's event pump, user prompts and file chooser with Qt dialogs, each parented
 * to whatever window is active when the call runs. Prompts map the core's confirm kinds onto Qt
 * standard buttons and turn the pressed button back into a bool. The file dialogs translate the
 * program's pipe-separated filters through QtFilter and report a cancel as an empty optional.
 */
#include "ui/workspace/QtServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace corvina {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Handles whatever is pending but returns after at most kMaxPumpMs (10 ms), so a long import keeps
// the window responsive without being held up by a flood of events.
void TQtEventPump::Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, kMaxPumpMs); }

// Resolved again at each call, so a box shown while a wizard is active stacks over that wizard; it
// is null when no window of the program is active, and the box then has no parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

void TQtUserPrompt::ShowMessage(const std::string& text) {
  QMessageBox::information(DialogParent(), Q("Corvina"), Q(text));
}

void TQtUserPrompt::ShowError(const std::string& text, const std::string& title) {
  QMessageBox::critical(DialogParent(), Q(title), Q(text));
}

// OkCancel and Warning make the refusing button (Cancel, No) the default, so pressing Enter does
// not agree; YesNo falls through to a plain question with Qt's default button.
bool TQtUserPrompt::Confirm(const std::string& text, bool safeAnswer, TConfirmKind kind) {
  (void)safeAnswer;
  switch (kind) {
    case TConfirmKind::OkCancel:
      return QMessageBox::question(DialogParent(), Q("Confirm"), Q(text), QMessageBox::Ok | QMessageBox::Cancel,
                                   QMessageBox::Cancel) == QMessageBox::Ok;
    case TConfirmKind::Warning:
      return QMessageBox::warning(DialogParent(), Q("Warning"), Q(text), QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) == QMessageBox::Yes;
    case TConfirmKind::YesNo:
      break;
  }
  return QMessageBox::question(DialogParent(), Q("Confirm"), Q(text), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

std::string TQtUserPrompt::AskText(const std::string& title, const std::string& prompt,
                                   const std::string& defaultText, bool& ok) {
  // The dialog fills ok itself; on a cancel the caller gets defaultText back, not whatever was
  // typed.
  const QString text = QInputDialog::getText(DialogParent(), Q(title), Q(prompt), QLineEdit::Normal, Q(defaultText), &ok);
  return ok ? text.toStdString() : defaultText;
}

std::string TQtUserPrompt::UnknownHostKeyText(const std::string& fingerprint, int bits) {
  // Lines are joined with CR LF; with bits = 2048 the third line reads "Key length: 2048 bits.".
  return "The authenticity of server can not be verified.\r\nFingerprint for the key received from server: " +
         fingerprint + ".\r\n" + "Key length: " + std::to_string(bits) + " bits.\r\n" +
         "Are you sure you want to continue connecting?";
}

bool TQtUserPrompt::AcceptUnknownHostKey(const std::string& host, int port, const std::string& fingerprint, int bits) {
  (void)host;
  (void)port;
  // Cancel is the default, so the key is accepted only on an explicit Ok.
  return Confirm(UnknownHostKeyText(fingerprint, bits), false, TConfirmKind::OkCancel);
}

std::optional<std::string> TQtFileChooser::OpenFile(const std::string& title, const std::string& filter,
                                                    const std::string& defaultExt) {
  (void)defaultExt;
  // An empty start folder leaves the choice to Qt; an empty result means the user cancelled.
  const QString file = QFileDialog::getOpenFileName(DialogParent(), Q(title), QString(), Q(QtFilter(filter)));
  if (file.isEmpty()) return std::nullopt;
  return file.toStdString();
}

std::optional<std::string> TQtFileChooser::SaveFile(const std::string& title, const std::string& filter,
                                                    const std::string& defaultExt, const std::string& fileName) {
  // A dialog object is used instead of the static call so a default suffix can be set: with
  // defaultExt "sql", a typed "report" comes back as "report.sql".
  QFileDialog dialog(DialogParent(), Q(title), Q(fileName), Q(QtFilter(filter)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(Q(defaultExt));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace corvina
