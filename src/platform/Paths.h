#pragma once

#include <string>

namespace corvina {

// Folders of the current user, computed from the environment on every call so that tests can
// point HOME, XDG_DATA_HOME and XDG_CONFIG_HOME at a temporary folder.
class TPaths {
 public:
  // $XDG_DATA_HOME, default ~/.local/share; no trailing slash.
  static std::string AppDataFolder();
  // AppDataFolder + "/Corvina/", created (mode 0700) when missing; raises
  // "Cannot create \"<path>\"" when it cannot be created. Ends with '/'.
  static std::string UserDataFolder();
  // AppDataFolder + "/" + subFolder + "/", created when missing (same error).
  static std::string AppDataSubFolder(const std::string& subFolder);
  // XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Documents; no trailing slash.
  static std::string DocumentsFolder();
  // $XDG_CONFIG_HOME, default ~/.config; no trailing slash.
  static std::string ConfigFolder();
  // ConfigFolder + "/Velmoran/registry.reg".
  static std::string RegistryFile();
  // UserDataFolder + "config.ini".
  static std::string ConfigIniFile();
  // UserDataFolder + "exception.log".
  static std::string ExceptionLogFile();
  // Creates a folder and its parents; raises "Cannot create \"<path>\"" on failure.
  static void ForceFolder(const std::string& path, unsigned mode = 0700);
};

}  // namespace corvina
