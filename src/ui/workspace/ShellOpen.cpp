/*
 * Finds the help folder and hands files and addresses to the desktop's handlers. When opening
 * fails, it reports the error through the current user prompt.
 */
#include "ui/workspace/ShellOpen.h"

#include <filesystem>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include "platform/UserPrompt.h"

namespace corvina {

namespace {

// A build tree sits somewhere below the source tree: build/apps/corvina, build/tests/ui/logon.
constexpr int kBuildTreeDepth = 5;

}  // namespace

std::string HelpFolder() {
  const std::filesystem::path exe = QCoreApplication::applicationDirPath().toStdString();
  // The installed layout is tried first, relative to the executable's folder.
  const std::filesystem::path installed = exe / "../share/corvina/help";
  std::error_code ec;
  if (std::filesystem::is_directory(installed, ec)) return std::filesystem::weakly_canonical(installed, ec).string();
  std::filesystem::path folder = exe;
  // Otherwise it climbs from the executable's folder through up to six folders (levels 0 to
  // kBuildTreeDepth), stopping at the root, and looks for docs/help of a source tree.
  for (int level = 0; level <= kBuildTreeDepth && folder.has_relative_path(); ++level, folder = folder.parent_path()) {
    const std::filesystem::path candidate = folder / "docs/help";
    if (std::filesystem::is_directory(candidate, ec)) return candidate.string();
  }
  // If neither is found, the installed path is returned anyway, even though it does not exist.
  return std::filesystem::weakly_canonical(installed, ec).string();
}

bool ShellOpen(const std::string& target) {
  const QString text = QString::fromStdString(target);
  const QUrl given(text);
  // A target with no scheme, such as "notes/readme.txt", or a file: URL counts as local and must
  // exist before it is opened.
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
