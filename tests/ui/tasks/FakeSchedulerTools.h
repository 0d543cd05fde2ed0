#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace corvina::test {

// Stand-ins for systemctl and crontab first on PATH for the object's life: they record their
// calls, systemctl answers `show` from a file and crontab keeps its table in a file.
class TFakeSchedulerTools {
 public:
  TFakeSchedulerTools() {
    std::filesystem::create_directory(Bin);
    Script("systemctl",
           "echo \"$*\" >> \"$FAKE_CALLS\"\n"
           "[ \"$2\" = show-environment ] && exit \"${FAKE_SYSTEMD:-1}\"\n"
           "[ \"$2\" = show ] && cat \"$FAKE_SHOW\" 2>/dev/null\n"
           "exit 0\n");
    Script("crontab",
           "echo \"crontab $*\" >> \"$FAKE_CALLS\"\n"
           "if [ \"$1\" = -l ]; then [ -f \"$FAKE_CRONTAB\" ] || { echo 'no crontab for tester' >&2; exit 1; }; "
           "cat \"$FAKE_CRONTAB\"; else cat > \"$FAKE_CRONTAB\"; fi\n");
    FOldPath = std::getenv("PATH");
    setenv("PATH", (Bin + ":" + FOldPath).c_str(), 1);
    setenv("FAKE_CALLS", Calls.c_str(), 1);
    setenv("FAKE_SHOW", Show.c_str(), 1);
    setenv("FAKE_CRONTAB", Crontab.c_str(), 1);
  }
  ~TFakeSchedulerTools() {
    setenv("PATH", FOldPath.c_str(), 1);
    unsetenv("FAKE_SYSTEMD");
  }
  TFakeSchedulerTools(const TFakeSchedulerTools&) = delete;
  TFakeSchedulerTools& operator=(const TFakeSchedulerTools&) = delete;

  std::string CallLog() const { return std::filesystem::exists(Calls) ? TempDir::Read(Calls) : std::string(); }
  // `systemd-analyze verify` of unit files, with a runtime folder of its own (there is no user
  // session here); its output goes into `report`. True when systemd-analyze is not installed.
  bool Verify(const std::string& units, std::string& report) const {
    if (std::system("systemd-analyze --version > /dev/null 2>&1") != 0) return true;
    const std::string out = Dir.File("verify");
    const std::string command = "XDG_RUNTIME_DIR='" + Dir.Path() + "' systemd-analyze --user verify " + units +
                                " > '" + out + "' 2>&1";
    const bool ok = std::system(command.c_str()) == 0;
    report = TempDir::Read(out);
    return ok;
  }

  TempDir Dir;
  std::string Bin = Dir.Path() + "/bin";
  std::string Calls = Dir.File("calls");
  std::string Show = Dir.File("show");
  std::string Crontab = Dir.File("crontab");
  std::string Units = Dir.Path() + "/config/systemd/user";

 private:
  void Script(const std::string& name, const std::string& body) const {
    Dir.Write("bin/" + name, "#!/bin/sh\n" + body);
    chmod((Bin + "/" + name).c_str(), 0755);
  }

  std::string FOldPath;
};

}  // namespace corvina::test
