// The main of the widget tests: the desktop program's application object for the whole run,
// offscreen unless a platform is asked for, so that test discovery needs no display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/workspace/DesktopApplication.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  corvina::TDesktopApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
