#pragma once

namespace corvina {

// The program's entry: builds the application object, runs it, returns the exit status.
int RunCorvina(int argc, char** argv);

}  // namespace corvina
