// The program: with arguments the command-line job (as corvina-cli), without them the main window.
#include "DesktopStart.h"
#include "app/Corvina.h"

int main(int argc, char** argv) {
  if (argc > 1) return corvina::RunCorvina(argc, argv);
  return corvina::RunDesktop(argc, argv);
}
