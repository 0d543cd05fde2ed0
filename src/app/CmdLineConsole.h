#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "base/Log.h"

namespace corvina {

// The terminal side of a command-line job: error lines on stderr and, when stderr is a terminal,
// a one-line progress display that the error lines clear before they are written. Nothing of it
// goes to the job log.
class TCmdLineConsole {
 public:
  // Redraw the progress line at most this often.
  static constexpr std::uint64_t kRefreshMs = 250;
  // Rows between two looks at the clock: the per-row cost stays one counter check.
  static constexpr std::uint32_t kRowsPerClockCheck = 16;

  using TTickSource = std::function<std::uint64_t()>;

  // With showProgress false the progress calls do nothing.
  TCmdLineConsole(std::FILE* out, bool showProgress, TTickSource ticks = {});
  ~TCmdLineConsole();
  TCmdLineConsole(const TCmdLineConsole&) = delete;
  TCmdLineConsole& operator=(const TCmdLineConsole&) = delete;

  static bool StderrIsTerminal();

  void ErrorLine(const std::string& text);

  // One item: total -1 (or 0) when the source cannot tell.
  void StartProgress(std::int32_t totalRows);
  void Progress(std::int32_t rows);
  void EndProgress();
  bool ShowsProgress() const { return FShowProgress; }

  // "1,234 rows  12%  5,000 rows/s  00:00:03" (no percent without a total).
  static std::string ProgressText(std::int32_t rows, std::int32_t totalRows, std::uint64_t elapsedMs);

 private:
  void Draw(std::int32_t rows, std::uint64_t now);
  void ClearLine();

  std::FILE* FOut;  // borrowed
  bool FShowProgress;
  TTickSource FTicks;
  bool FLineShown = false;
  bool FRunning = false;
  std::int32_t FTotalRows = -1;
  std::uint64_t FStartTick = 0;
  std::uint64_t FLastDraw = 0;
  std::uint32_t FRowsSinceCheck = 0;
};

// Hands messages of the "cmdline" logger (error level and above) to the console.
class TConsoleLogAppender final : public TLogAppender {
 public:
  explicit TConsoleLogAppender(TCmdLineConsole& console) : FConsole(console) { SetThresholdError(); }
  void Append(const std::string& text) override { FConsole.ErrorLine(text); }

 private:
  TCmdLineConsole& FConsole;
};

}  // namespace corvina
