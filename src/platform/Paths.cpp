/*
 * Computes the current user's folders from HOME, the XDG variables, the password database and
 * user-dirs.dirs, and creates private folders when asked. Every path goes through
 * StripTrailingSlashes, so folders come back without a trailing '/'. The exception is
 * AppDataSubFolder, which appends one. ForceFolder raises Error when a level cannot be made.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "base/Errors.h"

namespace corvina {

namespace {

std::string CannotCreateText(const std::string& path) { return "Cannot create \"" + path + "\""; }

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return StripTrailingSlashes(home);
  // No HOME (a bare service environment): ask the password database.
  passwd pw{};
  passwd* found = nullptr;
  char buffer[4096];
  // If the lookup fails or gives no home folder, "/" is used.
  if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_dir != nullptr)
    return StripTrailingSlashes(found->pw_dir);
  return "/";
}

// XDG variables count only when set to an absolute path.
std::string XdgFolder(const char* variable, const char* homeRelativeDefault) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
    return StripTrailingSlashes(value);
  return HomeFolder() + homeRelativeDefault;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One value of user-dirs.dirs: a double-quoted shell word, "$HOME/..." or absolute.
std::string ParseUserDirValue(std::string_view value) {
  // With HOME=/home/u, "\"$HOME/Docs\"" gives "/home/u/Docs". A backslash takes the next character
  // literally. An unclosed quote, a relative path or any other form gives "".
  if (value.size() < 2 || value.front() != '"') return {};
  value.remove_prefix(1);
  std::string result;
  bool closed = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      result += value[++i];
    } else if (c == '"') {
      closed = true;
      break;
    } else {
      result += c;
    }
  }
  if (!closed) return {};
  if (result.rfind("$HOME", 0) == 0) return HomeFolder() + result.substr(5);
  if (!result.empty() && result[0] == '/') return result;
  return {};
}

}  // namespace

std::string TPaths::AppDataFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string TPaths::ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string TPaths::UserDataFolder() { return AppDataSubFolder("Corvina"); }

std::string TPaths::AppDataSubFolder(const std::string& subFolder) {
  const std::string folder = AppDataFolder() + "/" + subFolder;
  // The folder exists before the path is returned, so callers can write into it at once.
  ForceFolder(folder, 0700);
  return folder + "/";
}

std::string TPaths::DocumentsFolder() {
  // A missing file leaves the stream failed, and the loop never runs.
  std::ifstream in(ConfigFolder() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    std::string_view view(line);
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
    if (view.substr(0, kKey.size()) != kKey) continue;
    // The first line that yields an absolute folder wins; unparsable lines are skipped.
    std::string folder = StripTrailingSlashes(ParseUserDirValue(view.substr(kKey.size())));
    if (!folder.empty()) return folder;
  }
  return HomeFolder() + "/Documents";
}

std::string TPaths::RegistryFile() { return ConfigFolder() + "/Velmoran/registry.reg"; }

std::string TPaths::ConfigIniFile() { return UserDataFolder() + "config.ini"; }

std::string TPaths::ExceptionLogFile() { return UserDataFolder() + "exception.log"; }

void TPaths::ForceFolder(const std::string& path, unsigned mode) {
  const std::string folder = StripTrailingSlashes(path);
  // Only an empty path reaches this, because "/" survives stripping and then exists.
  if (folder.empty()) throw Error(CannotCreateText(path));
  if (IsFolder(folder)) return;
  // Create each missing level, so that parents get the same private mode.
  for (std::size_t pos = folder.find('/', 1);; pos = folder.find('/', pos + 1)) {
    const std::string part = folder.substr(0, pos);
    // An existing folder at any level is accepted. A file of that name, or any other failure,
    // raises.
    if (mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && !(errno == EEXIST && IsFolder(part)))
      throw Error(CannotCreateText(folder));
    if (pos == std::string::npos) break;
  }
}

}  // namespace corvina
