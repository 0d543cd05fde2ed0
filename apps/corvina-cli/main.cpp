// The command-line job, core only: runs on servers without a display or Qt.
#include "app/Corvina.h"

int main(int argc, char** argv) {
  return corvina::RunCorvina(argc, argv);
}
