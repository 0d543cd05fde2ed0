#pragma once

#include <string>

namespace corvina {

// Opens a file, a web address or a "mailto:" address with the desktop's handler. On failure a
// message box says "The specified file was not found." for a missing local file, else "There is
// no application associated with the given filename extension."; returns whether it opened.
bool ShellOpen(const std::string& target);

// Where the HTML help lives: installed beside the program (../share/corvina/help), else the
// docs/help folder of the source tree the program was built in. No trailing slash.
std::string HelpFolder();

}  // namespace corvina
