#include "ui/workspace/ShellOpen.h"

#include <filesystem>

#include <QDesktopServices>
#include <QUrl>

#include "platform/UserPrompt.h"

namespace corvina {

bool ShellOpen(const std::string& target) {
  const QString text = QString::fromStdString(target);
  const QUrl given(text);
  const bool isLocal = given.scheme().isEmpty() || given.isLocalFile();
  if (isLocal) {
    const std::string path = given.isLocalFile() ? given.toLocalFile().toStdString() : target;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      CurrentUserPrompt().ShowError("The specified file was not found.");
      return false;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)))) return true;
  } else if (QDesktopServices::openUrl(given)) {
    return true;
  }
  CurrentUserPrompt().ShowError("There is no application associated with the given filename extension.");
  return false;
}

}  // namespace corvina
