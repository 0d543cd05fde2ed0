#pragma once

#include <string>

namespace corvina {

// A SQL file as UTF-8 text: a byte-order mark decides (UTF-8, UTF-16LE, UTF-16BE); without one,
// valid UTF-8 stays as it is and any other line is read through the "Ansi" code page. A file that
// cannot be read raises "Cannot open SQL file \"path\": " + the system's reason.
std::string ReadScriptFile(const std::string& path);

}  // namespace corvina
