/*
 * Keeps a load's checkpoint in a small text file of Key=value lines, one per field of
 * TCheckpointData. The file's name is built from the session file's resolved path and a hash of
 * it, so each session has its own file. Save writes a new file and renames it over the old one.
 * Read parses that file and rejects it unless all eight required keys are present and sensible.
 * ReadIdentity and SameSource record the source file's absolute path, size and modification time,
 * and later compare them, so a resumed run only continues on an unchanged source.
 */
#include "run/LoadCheckpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "platform/Paths.h"
#include "text/SourceStream.h"

namespace corvina {

namespace {

// 64-bit FNV-1a over the bytes of the text: the same text always gives the same hash, so file
// names and transaction prefixes stay the same from one run to the next.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Reads errno at the moment it is called, so callers take it before any later call such as close
// or unlink can overwrite it.
std::string Reason() { return std::strerror(errno); }

template <class T>
bool ParseNumber(const std::string& text, T& value) {
  // Succeeds only when the whole text is one number that fits in T: an empty text, trailing
  // characters, leading blanks or a value out of range all give false.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string TLoadCheckpoint::PathFor(const std::string& sessionFile) {
  std::error_code ec;
  // Resolving links and ".." makes different spellings of the same session path hash alike; if
  // that fails, the plain absolute path is used without that normalising.
  std::filesystem::path absolute = std::filesystem::weakly_canonical(sessionFile, ec);
  if (ec) absolute = std::filesystem::absolute(sessionFile);
  char hash[17];
  // Sixteen hex digits plus the terminating NUL fill exactly the 17 bytes.
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(absolute.string())));
  // The readable file name is kept and the hash is added, so two sessions named alike in different
  // folders get different checkpoints, e.g. "s.ses.<16 hex digits>.checkpoint".
  return TPaths::UserDataFolder() + absolute.filename().string() + "." + hash + ".checkpoint";
}

std::string TLoadCheckpoint::TransactionPrefix() const {
  char hash[17];
  // Hashes the checkpoint path, which is itself derived from the session, so the prefix differs
  // from one session to another.
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(FPath)));
  return std::string("corvina-") + hash + "-";
}

std::optional<TCheckpointData> TLoadCheckpoint::Read() const {
  std::ifstream in(FPath, std::ios::binary);
  if (!in) {
    // A missing file means there is no checkpoint; any other open failure raises.
    if (errno == ENOENT) return std::nullopt;
    throw Error("Cannot read the checkpoint \"" + FPath + "\": " + Reason());
  }
  TCheckpointData data;
  int found = 0;
  bool good = true;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t equals = line.find('=');
    // Lines without '=' are skipped; the value keeps any further '=' because the split is at the
    // first one.
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    // found counts recognised keys; Prepared and unknown keys are taken back off, so only the
    // eight required keys add up.
    ++found;
    if (key == "Session") {
      data.Session = value;
    } else if (key == "Source") {
      data.Source = value;
    } else if (key == "SourceSize") {
      // good accumulates: one bad number marks the file damaged, but the remaining lines are still
      // parsed.
      good = ParseNumber(value, data.SourceSize) && good;
    } else if (key == "SourceMTimeNs") {
      good = ParseNumber(value, data.SourceMTimeNs) && good;
    } else if (key == "Offset") {
      good = ParseNumber(value, data.Offset) && good;
    } else if (key == "Records") {
      good = ParseNumber(value, data.Records) && good;
    } else if (key == "Row") {
      good = ParseNumber(value, data.Row) && good;
    } else if (key == "Committed") {
      good = ParseNumber(value, data.Committed) && good;
    } else if (key == "Prepared") {
      data.Prepared = value;
      --found;  // optional
    } else {
      --found;
    }
  }
  // SourceSize, SourceMTimeNs and Committed are only checked to be numbers; Offset, Records and
  // Row must also be non-negative.
  if (!good || found != 8 || data.Source.empty() || data.Offset < 0 || data.Records < 0 || data.Row < 0) {
    throw Error("The checkpoint \"" + FPath + "\" is damaged; remove it to run the session from the start");
  }
  return data;
}

void TLoadCheckpoint::Save(const TCheckpointData& data) const {
  std::ostringstream text;
  text << "Session=" << data.Session << "\nSource=" << data.Source << "\nSourceSize=" << data.SourceSize
       << "\nSourceMTimeNs=" << data.SourceMTimeNs << "\nOffset=" << data.Offset << "\nRecords=" << data.Records
       << "\nRow=" << data.Row << "\nCommitted=" << data.Committed << "\n";
  // An empty Prepared is left out, and Read treats the key as optional, so "no prepared
  // transaction" survives a round trip.
  if (!data.Prepared.empty()) text << "Prepared=" << data.Prepared << "\n";
  const std::string body = text.str();
  const std::string temporary = FPath + ".new";
  // A link planted at the temporary name is not followed.
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw Error("Cannot write the checkpoint \"" + temporary + "\": " + Reason());
  std::size_t written = 0;
  // Loops over partial writes and retries after EINTR; a zero-byte write counts as failure so the
  // loop cannot spin.
  while (written < body.size()) {
    const ssize_t n = ::write(fd, body.data() + written, body.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string reason = Reason();
      ::close(fd);
      ::unlink(temporary.c_str());
      throw Error("Cannot write the checkpoint \"" + temporary + "\": " + reason);
    }
    written += static_cast<std::size_t>(n);
  }
  // close can report a delayed write error; rename then replaces the old file in one step, so a
  // reader sees either the old checkpoint or the new one, whole.
  if (::close(fd) != 0 || ::rename(temporary.c_str(), FPath.c_str()) != 0) {
    const std::string reason = Reason();
    ::unlink(temporary.c_str());
    throw Error("Cannot write the checkpoint \"" + FPath + "\": " + reason);
  }
}

void TLoadCheckpoint::Remove() const {
  // A checkpoint that is already gone is not an error, so removing it twice is harmless.
  if (::unlink(FPath.c_str()) != 0 && errno != ENOENT) {
    throw Error("Cannot remove the checkpoint \"" + FPath + "\": " + Reason());
  }
}

bool TLoadCheckpoint::ReadIdentity(const std::string& path, TCheckpointData& data) {
  // Standard input or a named pipe cannot be read again: nothing to resume from.
  if (IsPipeSource(path)) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // Unlike PathFor, links are not resolved here, so reaching the same file through a link counts
  // as a different source in SameSource.
  data.Source = ec ? path : absolute.string();
  data.SourceSize = st.st_size;
  // Nanoseconds since the epoch, e.g. 5 s and 7 ns give 5000000007.
  data.SourceMTimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool TLoadCheckpoint::SameSource(const TCheckpointData& data, const std::string& path, std::string& why) {
  TCheckpointData now;
  if (!ReadIdentity(path, now)) {
    why = "the source file \"" + path + "\" cannot be read";
    return false;
  }
  if (now.Source != data.Source) {
    why = "the source file is now \"" + now.Source + "\", the interrupted run read \"" + data.Source + "\"";
  } else if (now.SourceSize != data.SourceSize || now.SourceMTimeNs != data.SourceMTimeNs) {
    why = "the source file \"" + now.Source + "\" changed since the interrupted run (size " +
          std::to_string(data.SourceSize) + " then, " + std::to_string(now.SourceSize) + " now)";
  } else {
    return true;
  }
  return false;
}

}  // namespace corvina
