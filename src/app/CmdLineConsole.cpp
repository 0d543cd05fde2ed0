/*
 * Draws a one-line progress display on a stream and writes error lines that erase it first.
 * StartProgress records the start tick and arms the display. Progress reads the clock only every
 * kRowsPerClockCheck calls, and redraws once kRefreshMs have passed since the last draw.
 * EndProgress and the destructor erase the line, and FLineShown records whether there is one to
 * erase. The tick source can be injected and defaults to TClock::TickCount.
 */
#include "app/CmdLineConsole.h"

#include <unistd.h>

#include <utility>

#include "base/Clock.h"

namespace corvina {

namespace {

// Thousands grouped with commas, so that a long count stays readable at a glance.
std::string Grouped(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the number of digits left is a multiple of three: "1234567"
    // gives "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Clock(std::uint64_t ms) {
  // Hours do not wrap at 24: 90,061,000 ms gives "25:01:01".
  const std::uint64_t s = ms / 1000;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
  return buffer;
}

}  // namespace

TCmdLineConsole::TCmdLineConsole(std::FILE* out, bool showProgress, TTickSource ticks)
    : FOut(out), FShowProgress(showProgress), FTicks(std::move(ticks)) {
  if (!FTicks) FTicks = [] { return TClock::TickCount(); };
}

TCmdLineConsole::~TCmdLineConsole() { ClearLine(); }

bool TCmdLineConsole::StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void TCmdLineConsole::ErrorLine(const std::string& text) {
  ClearLine();
  std::fprintf(FOut, "%s\n", text.c_str());
  std::fflush(FOut);
}

void TCmdLineConsole::StartProgress(std::int32_t totalRows) {
  if (!FShowProgress) return;
  FRunning = true;
  FTotalRows = totalRows;
  FStartTick = FTicks();
  FLastDraw = FStartTick;
  FRowsSinceCheck = 0;
}

void TCmdLineConsole::Progress(std::int32_t rows) {
  // The counter is checked before the clock: the clock is read on the 16th, 32nd and later calls,
  // and the first draw comes only after 250 ms.
  if (!FRunning || ++FRowsSinceCheck < kRowsPerClockCheck) return;
  FRowsSinceCheck = 0;
  const std::uint64_t now = FTicks();
  if (now - FLastDraw >= kRefreshMs) Draw(rows, now);
}

void TCmdLineConsole::EndProgress() {
  FRunning = false;
  ClearLine();
}

std::string TCmdLineConsole::ProgressText(std::int32_t rows, std::int32_t totalRows, std::uint64_t elapsedMs) {
  const std::uint64_t count = rows < 0 ? 0 : static_cast<std::uint64_t>(rows);
  std::string text = Grouped(count) + " rows";
  if (totalRows > 0) {
    // Capped at 100 when rows pass the total; 1,234 rows of 10,000 give 12.
    const std::uint64_t percent = count >= static_cast<std::uint64_t>(totalRows) ? 100 : count * 100 / totalRows;
    text += "  " + std::to_string(percent) + "%";
  }
  // Zero elapsed time gives 0 rows/s instead of a division by zero; 15,000 rows in 3,000 ms give
  // 5,000.
  const std::uint64_t perSecond = elapsedMs == 0 ? 0 : count * 1000 / elapsedMs;
  return text + "  " + Grouped(perSecond) + " rows/s  " + Clock(elapsedMs);
}

void TCmdLineConsole::Draw(std::int32_t rows, std::uint64_t now) {
  FLastDraw = now;
  // "\r" and "erase to end of line" keep the display on one line of the terminal.
  std::fprintf(FOut, "\r%s\033[K", ProgressText(rows, FTotalRows, now - FStartTick).c_str());
  std::fflush(FOut);
  FLineShown = true;
}

void TCmdLineConsole::ClearLine() {
  if (!FLineShown) return;
  std::fputs("\r\033[K", FOut);
  std::fflush(FOut);
  FLineShown = false;
}

}  // namespace corvina
