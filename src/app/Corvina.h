#pragma once

#include "app/Pellora.h"

namespace corvina {

// The product's application class: its accessor builds the singleton on first use.
class TCorvina final : public TPellora {
 public:
  static TCorvina& Instance();
};

// The program's entry: builds the application object, runs it, returns the exit status.
int RunCorvina(int argc, char** argv);

}  // namespace corvina
