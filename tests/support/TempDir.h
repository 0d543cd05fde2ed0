#pragma once

#include <string>

namespace corvina::test {

// A per-test temporary folder, removed in the destructor. With isolateUser it also points
// HOME, XDG_DATA_HOME, XDG_CONFIG_HOME at sub-folders of it (restored afterwards), so no test
// reads or writes the real home folder.
class TempDir {
 public:
  explicit TempDir(bool isolateUser = true);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return FPath; }
  // Path + "/" + name.
  std::string File(const std::string& name) const;
  // Writes bytes to Path + "/" + name and returns the full path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  static std::string Read(const std::string& path);

 private:
  std::string FPath;
  bool FIsolated;
  std::string FOldHome, FOldData, FOldConfig;
  bool FHadHome = false, FHadData = false, FHadConfig = false;
};

}  // namespace corvina::test
