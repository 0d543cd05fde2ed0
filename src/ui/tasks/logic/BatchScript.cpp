/*
 * Helpers for batch scripts that run a session: shell quoting, the script text, writing it as an
 * executable file, choosing the program to run, swapping a file extension and printing logon
 * settings with passwords masked.
 */
#include "ui/tasks/logic/BatchScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/Errors.h"
#include "db/LogonOption.h"

namespace corvina {

// Closes the quote, adds an escaped quote and reopens: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string BatchScriptText(const std::string& program, const std::string& key, const std::string& sessionFile,
                            const std::string& logFile) {
  // With /opt/x/corvina-cli, "session", a.ini and b.log the line is exec '/opt/x/corvina-cli'
  // 'session=a.ini' 'logfile=b.log'; exec replaces the shell with the program.
  return "#!/bin/sh\nexec " + ShellQuoted(program) + " " + ShellQuoted(key + "=" + sessionFile) + " " +
         ShellQuoted("logfile=" + logFile) + "\n";
}

void WriteScriptFile(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
  // open applies its mode only when it creates the file, and the umask reduces it, so fchmod sets
  // 0700 on an existing file too.
  bool ok = fd >= 0 && fchmod(fd, 0700) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    // Interrupted writes are retried; a zero-byte write counts as failure so the loop cannot spin
    // forever.
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) done += static_cast<std::size_t>(written);
  }
  const int error = errno;
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (!ok) throw Error("Cannot write \"" + path + "\": " + std::strerror(error));
}

std::string BatchProgram(const std::string& runningProgram) {
  const std::filesystem::path cli = std::filesystem::path(runningProgram).parent_path() / "corvina-cli";
  std::error_code ec;
  if (std::filesystem::is_regular_file(cli, ec) && access(cli.c_str(), X_OK) == 0) return cli.string();
  return runningProgram;
}

std::string ChangeFileExtension(const std::string& path, const std::string& extension) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  // A dot inside a directory name is no extension: "/a.b/c" with ".sh" gives "/a.b/c.sh", while
  // "x.tar.gz" gives "x.tar.sh".
  if (dot == std::string::npos || dot < nameStart) return path + extension;
  return path.substr(0, dot) + extension;
}

std::string HiddenOptionString(const TLogonOption& logon) {
  std::string text;
  for (const auto& [name, value] : logon.Params()) {
    // Case-sensitive suffix test: only names ending in lower-case "password" are masked.
    const bool password = name.size() >= 8 && name.compare(name.size() - 8, 8, "password") == 0;
    text += " " + name + "=\"" + (password ? std::string("******") : value) + "\"";
  }
  return text;
}

}  // namespace corvina
