/*
 * Creates a unique folder under the system temp path with mkdtemp and, when isolating, saves HOME,
 * XDG_DATA_HOME and XDG_CONFIG_HOME, points them into that folder, and puts them back in the
 * destructor before the whole tree is removed. Remember and Restore work as a pair: the had flag
 * tells a variable that was unset apart from one set to an empty string, so an unset one is unset
 * again rather than left empty. File, Write and Read all build on the one stored path.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvina::test {

namespace {

void Remember(const char* name, std::string& value, bool& had) {
  const char* v = std::getenv(name);
  had = v != nullptr;
  if (had) value = v;
}

void Restore(const char* name, const std::string& value, bool had) {
  if (had) {
    setenv(name, value.c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

TempDir::TempDir(bool isolateUser) : FIsolated(isolateUser) {
  // Not "corvina-test-": six random letters after it could spell the test server's password, which
  // tests look for in logs that name their files.
  std::string tmpl = (std::filesystem::temp_directory_path() / "corvina-tmp-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so tmpl must be a writable buffer, and
  // afterwards it holds the created path.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  FPath = tmpl;
  if (FIsolated) {
    // All three values are saved before any setenv, so the destructor restores what the process
    // had before.
    Remember("HOME", FOldHome, FHadHome);
    Remember("XDG_DATA_HOME", FOldData, FHadData);
    Remember("XDG_CONFIG_HOME", FOldConfig, FHadConfig);
    // Only the home folder is created here; the XDG folders below are named but left for the code
    // under test to make.
    std::filesystem::create_directories(FPath + "/home");
    setenv("HOME", (FPath + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (FPath + "/home/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (FPath + "/home/.config").c_str(), 1);
  }
}

TempDir::~TempDir() {
  if (FIsolated) {
    Restore("HOME", FOldHome, FHadHome);
    Restore("XDG_DATA_HOME", FOldData, FHadData);
    Restore("XDG_CONFIG_HOME", FOldConfig, FHadConfig);
  }
  // The error_code overload keeps remove_all from throwing inside a destructor; a failed removal
  // is ignored.
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::string TempDir::File(const std::string& name) const { return FPath + "/" + name; }

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string path = File(name);
  // Makes folders for names with sub-paths, e.g. "a/b.txt" creates Path + "/a" first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string TempDir::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A path that cannot be opened gives an empty string, not an error.
  s << in.rdbuf();
  return s.str();
}

}  // namespace corvina::test
