// The main of the widget tests: the desktop program's application object for the whole run,
// offscreen unless a platform is asked for, so that test discovery needs no display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui/workspace/DesktopApplication.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt wants a private runtime folder; a test machine often has none.
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    static std::string runtime = std::filesystem::temp_directory_path().string() + "/corvina-ui-runtime-" +
                                 std::to_string(getuid());
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  corvina::TDesktopApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
