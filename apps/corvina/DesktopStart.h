#pragma once

namespace corvina {

// The windowed run: the QApplication first (errors while the application object is built are
// shown in its windows), then the hooks of the core, then the application object's run.
int RunDesktop(int argc, char** argv);

}  // namespace corvina
