// Renders each window of the desktop program into OUT_DIR/<name>.png, for people to look at and
// for the test script to check. Never installed.
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "Shots.h"
#include "app/ClassRegistration.h"
#include "ui/workspace/UiClasses.h"

namespace {

// A picture of one flat colour means the window drew nothing.
bool IsFlat(const QImage& image) {
  // A picture is flat only when every pixel equals the top-left one; the scan stops at the first
  // pixel that differs.
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != first) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  corvina::RegisterStartupClasses();
  corvina::RegisterUiClasses();
  if (argc < 2) {
    std::fprintf(stderr, "usage: corvina-screenshots OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  // Also creates missing parent folders; an existing folder is kept as it is.
  std::filesystem::create_directories(outDir);
  corvina::shots::TShotList shots;
  corvina::shots::AddWorkspaceShots(shots);
  corvina::shots::AddLogonShots(shots);
  corvina::shots::AddUpdateShots(shots);
  corvina::shots::AddWizardShots(shots);
  corvina::shots::AddSqlShots(shots);
  corvina::shots::AddTableShots(shots);
  corvina::shots::AddTaskShots(shots);
  corvina::shots::AddRunShots(shots);
  int failures = 0;
  for (const auto& shot : shots) {
    QWidget* window = shot.Make();
    window->show();
    // Twenty passes of at most 20 ms each let the window lay out and paint before it is grabbed.
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QPixmap picture = window->grab();
    const std::string file = (outDir / (shot.Name + ".png")).string();
    const bool saved = picture.save(QString::fromStdString(file), "PNG");
    const QImage image = picture.toImage();
    // A shot fails when saving fails, the grab's size differs from the window's, or the picture is
    // null or one colour; failures are counted and the loop goes on to the next shot.
    if (!saved || picture.size() != window->size() || image.isNull() || IsFlat(image)) {
      std::fprintf(stderr, "screenshot %s: not saved, wrong size or one flat colour\n", shot.Name.c_str());
      ++failures;
    } else {
      std::printf("%s %dx%d\n", file.c_str(), picture.width(), picture.height());
    }
    window->close();
    // Each window is closed and deleted before the next is built, so no two shots are on screen
    // together.
    delete window;
  }
  // Exit status 1 when any shot failed, so the calling script can tell from the status alone.
  return failures == 0 ? 0 : 1;
}
