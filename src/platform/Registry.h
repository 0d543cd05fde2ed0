#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvina {

// The current user's registry: one text file (regedit syntax, UTF-8, mode 0600) under
// $XDG_CONFIG_HOME/Velmoran/registry.reg, locked while read or replaced, replaced atomically,
// so that the desktop program and a scheduled job can share it. Key paths use backslashes,
// e.g. "Software\\Velmoran\\Corvina". Names are compared without regard to case.
class TRegistry {
 public:
  // The file of the current user (from Paths).
  TRegistry();
  explicit TRegistry(std::string filePath);

  const std::string& FilePath() const { return FFilePath; }

  // Key created when missing; a missing value is created empty and read as empty.
  std::string ReadString(std::string_view keyPath, std::string_view valueName);
  // Key created when missing.
  void WriteString(std::string_view keyPath, std::string_view valueName, std::string_view value);
  bool KeyExists(std::string_view keyPath) const;
  bool ValueExists(std::string_view keyPath, std::string_view valueName) const;
  std::vector<std::string> ValueNames(std::string_view keyPath) const;  // in stored order
  std::vector<std::string> SubKeyNames(std::string_view keyPath) const;  // direct children
  void DeleteValue(std::string_view keyPath, std::string_view valueName);
  void DeleteKey(std::string_view keyPath);  // with its subkeys

 private:
  std::string FFilePath;
};

}  // namespace corvina
