#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvina {

enum class TLogLevel : std::uint8_t { Debug = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };

class TLogAppender {
 public:
  virtual ~TLogAppender() = default;
  TLogAppender() = default;
  TLogAppender(const TLogAppender&) = delete;
  TLogAppender& operator=(const TLogAppender&) = delete;

  virtual void Append(const std::string& text) = 0;

  TLogLevel Threshold() const { return FThreshold; }
  void SetThreshold(TLogLevel level) { FThreshold = level; }
  void SetThresholdDebug() { FThreshold = TLogLevel::Debug; }
  void SetThresholdInfo() { FThreshold = TLogLevel::Info; }
  void SetThresholdError() { FThreshold = TLogLevel::Error; }

 private:
  TLogLevel FThreshold = TLogLevel::Debug;
};

class TFileLogAppender final : public TLogAppender {
 public:
  explicit TFileLogAppender(std::string fileName = {}) : FFileName(std::move(fileName)) {}
  void Append(const std::string& text) override;
  const std::string& FileName() const { return FFileName; }
  void SetFileName(std::string fileName) { FFileName = std::move(fileName); }

 private:
  std::string FFileName;
};

class TMemoryLogAppender final : public TLogAppender {
 public:
  void Append(const std::string& text) override;
  std::string GetText() const;  // lines joined by "\r\n", trailing "\r\n"
  void Clear();
  int Capacity() const { return FCapacity; }
  void SetCapacity(int capacity) { FCapacity = capacity; }

 private:
  int FAppendCount = 0;
  std::vector<std::string> FLines;
  int FCapacity = 0;
};

// Fans messages out to borrowed appenders.
class TLogger {
 public:
  void AddAppender(TLogAppender* appender);  // borrowed
  void RemoveAppender(TLogAppender* appender);
  void Log(TLogLevel level, const std::string& text);
  void Debug(const std::string& text) { Log(TLogLevel::Debug, text); }
  void Info(const std::string& text) { Log(TLogLevel::Info, text); }
  void Error(const std::string& text) { Log(TLogLevel::Error, text); }

 private:
  std::vector<TLogAppender*> FAppenders;
};

// The process-wide logger registry; names compared without regard to case.
class TLog {
 public:
  static TLogger& GetLogger(const std::string& name);
  static TLogger& GetGlobal() { return GetLogger("Global"); }
};

// "[" + stamp + "] " + text + "\r\n", appended under the process-wide log-file lock; a line is
// written whole or not at all, and never through a symbolic link. A file that cannot be written
// reports its first failure once and drops lines until writing works again; the dropped lines
// are counted.
void AppendLogLine(const std::string& fileName, const std::string& text);
// Lines that AppendLogLine could not write to the file since the process started.
std::int64_t DroppedLogLines(const std::string& fileName);
// Why a log file cannot be opened for appending (created with mode 0600 when missing), or empty
// when it can: "it is a symbolic link", "the folder ... does not exist", the system's reason.
std::string LogFileProblem(const std::string& fileName);

// The debug memory log of the process and the set of source files already described.
class TDebugHelper {
 public:
  static constexpr int kDebugLogCapacity = 524288;
  static TMemoryLogAppender& DebugLog();
  static std::string GetLogText();
  static void ClearLog();
  static void MarkDescribed(const std::string& text);
  static bool IsDescribed(const std::string& text);
};

// The error memory log of the windowed run (absent otherwise).
bool HasErrors();
void ClearErrors();

}  // namespace corvina
