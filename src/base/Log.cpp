/*
 * Writes log lines to files and to memory, and routes leveled messages to appenders. AppendLogLine
 * opens the file for each line under one process-wide lock and appends the stamped line. It also
 * tracks failing files, so a failure is reported once per failing streak while dropped lines are
 * counted. TLogger tags each message with its level and passes it to every appender whose
 * threshold the level meets. TLog keeps named loggers keyed by lowercased name; when "global" is
 * created, the debug memory log is attached to it.
 */
#include "base/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "base/Clock.h"
#include "base/TextUtil.h"

namespace corvina {

namespace {

// The trim check runs on one append in 1001: counts 0 to 999 only increment, and the next append
// resets and checks, so the capacity can be exceeded between checks.
constexpr int kChecksBetweenTrims = 1000;
constexpr const char* kTrimMark = "......";

// Debug, and any value not named here, falls through to "[debug]".
const char* LevelTag(TLogLevel level) {
  switch (level) {
    case TLogLevel::Info: return "[info]\t";
    case TLogLevel::Warn: return "[warn]\t";
    case TLogLevel::Error: return "[error]\t";
    case TLogLevel::Fatal: return "[fatal]\t";
    case TLogLevel::Debug: break;
  }
  return "[debug]\t";
}

std::mutex& LogFileLock() {
  static std::mutex lock;
  return lock;
}

// Files whose writes fail: reported once, then lines are dropped until a write works again.
std::unordered_set<std::string>& FailingFiles() {
  static std::unordered_set<std::string> files;
  return files;
}

std::unordered_map<std::string, std::int64_t>& DroppedLines() {
  static std::unordered_map<std::string, std::int64_t> lines;
  return lines;
}

// O_APPEND puts each write at the current end of the file, and O_NOFOLLOW makes the open fail with
// ELOOP when the file itself is a symbolic link.
constexpr int kLogOpenFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW;

bool IsSymbolicLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string ReasonText(const std::string& path, int error) {
  // ELOOP can also come from a link loop in the path, so lstat confirms that the file itself is a
  // link before saying so.
  if (error == ELOOP && IsSymbolicLink(path)) return "it is a symbolic link";
  return std::strerror(error);
}

// Continues after partial writes and retries on EINTR; any other failure returns false with errno
// still set.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Splits on "\r\n" only, with no empty part after a trailing terminator: "a\r\nb\r\n" gives
// {"a","b"}.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

void AppendLogLine(const std::string& fileName, const std::string& text) {
  if (fileName.empty()) return;
  const std::string line = "[" + TClock::LogStamp() + "] " + text + "\r\n";
  std::scoped_lock guard(LogFileLock());
  // Opening for every line recreates a deleted file at the next line; mode 0600 applies only when
  // the file is created.
  const int fd = ::open(fileName.c_str(), kLogOpenFlags, 0600);
  bool ok = fd >= 0;
  int error = ok ? 0 : errno;
  if (ok) {
    struct stat st {};
    // The size before the write, or -1 when fstat fails; in that case a partial line is left in
    // place.
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    ok = WriteAll(fd, line);
    if (!ok) {
      // errno is saved before ftruncate and close can overwrite it.
      error = errno;
      // A full disk may have taken the start of the line: cut it off again.
      if (before >= 0) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, before);
      }
    }
    // A close failure counts only when the write succeeded, so the write's own error is the one
    // reported.
    if (::close(fd) != 0 && ok) {
      ok = false;
      error = errno;
    }
  }
  // The failing set and the dropped counts are guarded by LogFileLock, which is still held here.
  auto& failing = FailingFiles();
  if (ok) {
    failing.erase(fileName);
    return;
  }
  ++DroppedLines()[fileName];
  // insert reports true only for a file not already failing; the erase on success lets a later
  // failure be reported again. The message goes to stderr and the debug memory log, never to the
  // failing file.
  if (failing.insert(fileName).second) {
    const std::string message = "Cannot write log file \"" + fileName + "\": " + ReasonText(fileName, error);
    std::fprintf(stderr, "%s\n", message.c_str());
    TDebugHelper::DebugLog().Append(std::string(LevelTag(TLogLevel::Error)) + message);
  }
}

std::int64_t DroppedLogLines(const std::string& fileName) {
  std::scoped_lock guard(LogFileLock());
  const auto it = DroppedLines().find(fileName);
  return it == DroppedLines().end() ? 0 : it->second;
}

// Uses the writer's open flags, so the answer matches what AppendLogLine would meet; a missing
// file is created here.
std::string LogFileProblem(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), kLogOpenFlags, 0600);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  const int error = errno;
  // "logs/app.log" gives the folder "logs"; a bare "app.log" has none and gets the system's
  // reason.
  const std::size_t slash = fileName.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash);
  struct stat st {};
  if (error == ENOENT && !folder.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    return "the folder \"" + folder + "\" does not exist";
  }
  return ReasonText(fileName, error);
}

void TFileLogAppender::Append(const std::string& text) {
  if (!FFileName.empty()) AppendLogLine(FFileName, text);
}

// A capacity of 0 keeps every line and skips the counting.
void TMemoryLogAppender::Append(const std::string& text) {
  FLines.push_back(TClock::LogStamp() + "\t" + text);
  if (FCapacity == 0) return;
  if (FAppendCount < kChecksBetweenTrims) {
    ++FAppendCount;
    return;
  }
  FAppendCount = 0;
  // Measured without the final terminator. With capacity 524288, keep is 524282 bytes from the
  // end, and the 6-byte mark makes exactly 524288; the first line kept starts with the mark.
  std::string whole = JoinLines(FLines);
  whole.resize(whole.size() - 2);  // joined, not terminated
  if (whole.size() > static_cast<std::size_t>(FCapacity)) {
    const std::size_t keep = static_cast<std::size_t>(FCapacity) - std::strlen(kTrimMark);
    FLines = SplitLines(kTrimMark + whole.substr(whole.size() - keep));
  }
}

std::string TMemoryLogAppender::GetText() const { return JoinLines(FLines); }

void TMemoryLogAppender::Clear() { FLines.clear(); }

// Duplicates are kept, so an appender added twice receives each message twice; RemoveAppender
// removes every copy.
void TLogger::AddAppender(TLogAppender* appender) { FAppenders.push_back(appender); }

void TLogger::RemoveAppender(TLogAppender* appender) {
  FAppenders.erase(std::remove(FAppenders.begin(), FAppenders.end(), appender), FAppenders.end());
}

// Compares enum order: Warn (2) reaches an appender with threshold Info (1), but not one with
// threshold Error (3).
void TLogger::Log(TLogLevel level, const std::string& text) {
  for (TLogAppender* appender : FAppenders) {
    if (level >= appender->Threshold()) appender->Append(LevelTag(level) + text);
  }
}

// Loggers live on the heap behind unique_ptr, so returned references stay valid while the vector
// grows; the lookup is linear.
TLogger& TLog::GetLogger(const std::string& name) {
  struct Entry {
    std::string Key;
    std::unique_ptr<TLogger> Logger;
  };
  static std::vector<Entry> registry;
  const std::string key = LowerAscii(name);
  for (auto& entry : registry) {
    if (entry.Key == key) return *entry.Logger;
  }
  registry.push_back({key, std::make_unique<TLogger>()});
  TLogger& logger = *registry.back().Logger;
  // Runs only when the logger is created, so the debug log is attached once.
  if (key == "global") logger.AddAppender(&TDebugHelper::DebugLog());
  return logger;
}

namespace {
std::unordered_set<std::string>& DescribedFiles() {
  static std::unordered_set<std::string> files;
  return files;
}
}  // namespace

// Built on first call and never deleted, so it stays usable while other static objects are
// destroyed.
TMemoryLogAppender& TDebugHelper::DebugLog() {
  static TMemoryLogAppender* log = [] {
    auto* appender = new TMemoryLogAppender();  // lives for the whole process
    appender->SetThresholdDebug();
    appender->SetCapacity(kDebugLogCapacity);
    return appender;
  }();
  return *log;
}

std::string TDebugHelper::GetLogText() { return DebugLog().GetText(); }

// The described set is reset together with the log.
void TDebugHelper::ClearLog() {
  DebugLog().Clear();
  DescribedFiles().clear();
}

void TDebugHelper::MarkDescribed(const std::string& text) { DescribedFiles().insert(LowerAscii(text)); }

bool TDebugHelper::IsDescribed(const std::string& text) { return DescribedFiles().count(LowerAscii(text)) != 0; }

}  // namespace corvina
