#include "app/Corvina.h"

namespace corvina {

int RunCorvina(int argc, char** argv) {
  (void)argc;
  (void)argv;
  return 0;
}

}  // namespace corvina
