#pragma once

#include <string>
#include <vector>

namespace corvina {

class TLogonOption;

// One argument for sh: in single quotes, an inner quote written '\''. Nothing in it is expanded.
std::string ShellQuoted(const std::string& text);

// "#!/bin/sh" and one exec line running the program with session= and logfile=.
std::string BatchScriptText(const std::string& program, const std::string& key, const std::string& sessionFile,
                            const std::string& logFile);

// Writes the text (LF lines) replacing any earlier file; the file ends up mode 0700. Raises on
// failure.
void WriteScriptFile(const std::string& path, const std::string& text);

// The program a script runs: corvina-cli beside the running program (a scheduled job has no
// display), else the running program itself.
std::string BatchProgram(const std::string& runningProgram);

// The path with the extension of its file name (from the last ".") replaced, or appended when
// it has none. `extension` starts with ".".
std::string ChangeFileExtension(const std::string& path, const std::string& extension);

// The logon's settings as ` name="value"`, the password shown as six asterisks.
std::string HiddenOptionString(const TLogonOption& logon);

}  // namespace corvina
