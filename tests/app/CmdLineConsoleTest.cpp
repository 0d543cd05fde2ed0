/*
 * Tests TCmdLineConsole: the text of the progress line, how often it is redrawn, and how error
 * lines and the end of an item clear it. The fixture gives the console a temporary file and a tick
 * source that returns Now, so time moves only when Rows adds to it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/CmdLineConsole.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A console writing into a temporary file, with a clock the test moves.
class TCmdLineConsoleTest : public ::testing::Test {
 protected:
  // Flushing first makes buffered output visible; reading leaves the position at the end, so later
  // writes append and a second call still sees everything.
  std::string Written() {
    std::fflush(File.get());
    std::rewind(File.get());
    std::string text;
    for (int c = std::fgetc(File.get()); c != EOF; c = std::fgetc(File.get())) text += static_cast<char>(c);
    return text;
  }
  // The progress calls of n rows, one row at a time, the clock advancing per row.
  void Rows(TCmdLineConsole& console, std::int32_t from, std::int32_t to, std::uint64_t msPerRow) {
    for (std::int32_t row = from; row <= to; ++row) {
      Now += msPerRow;
      console.Progress(row);
    }
  }

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> File{std::tmpfile(), &std::fclose};
  std::uint64_t Now = 1000;
  TCmdLineConsole::TTickSource Ticks = [this] { return Now; };
};

// Worked numbers: 1,234 of 10,000 is 12% and 1,234 rows in 2 s is 617 rows/s; a total of -1 or 0
// hides the percent, a count past the total shows 100%, 0 ms gives 0 rows/s, and 3,723,000 ms
// reads 01:02:03.
TEST(TCmdLineConsoleText, ShowsRowsPercentRateAndElapsed) {
  struct Row {
    const char* name;
    std::int32_t rows;
    std::int32_t total;
    std::uint64_t elapsedMs;
    const char* expected;
  } rows[] = {
      {"known total", 1234, 10000, 2000, "1,234 rows  12%  617 rows/s  00:00:02"},
      {"no total", 120, -1, 1000, "120 rows  120 rows/s  00:00:01"},
      {"estimate exceeded", 1500, 1000, 3723000, "1,500 rows  100%  0 rows/s  01:02:03"},
      {"nothing yet", 0, 50, 0, "0 rows  0%  0 rows/s  00:00:00"},
      {"millions", 2500000, 0, 10000, "2,500,000 rows  250,000 rows/s  00:00:10"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TCmdLineConsole::ProgressText(row.rows, row.total, row.elapsedMs), row.expected);
  }
}

// 10,000 rows at 1 ms each span 10 s; redraws, counted by carriage returns, must stay near one per
// kRefreshMs rather than one per row.
TEST_F(TCmdLineConsoleTest, RedrawsAFewTimesASecondNotPerRow) {
  TCmdLineConsole console(File.get(), true, Ticks);
  console.StartProgress(100000);
  Rows(console, 1, 10000, 1);  // 10 seconds at one row per millisecond
  const std::string text = Written();
  std::size_t draws = 0;
  for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1)) ++draws;
  EXPECT_GE(draws, 35u);
  EXPECT_LE(draws, 41u) << "at most one redraw per " << TCmdLineConsole::kRefreshMs << " ms";
  EXPECT_THAT(text, HasSubstr("% "));
}

// \r\033[K returns to the start of the line and erases it, so the error text does not mix with the
// progress text.
TEST_F(TCmdLineConsoleTest, ErrorLineClearsTheProgressLineFirst) {
  TCmdLineConsole console(File.get(), true, Ticks);
  console.StartProgress(-1);
  Rows(console, 1, 100, 10);
  console.ErrorLine("[error]\tsomething failed");
  EXPECT_THAT(Written(), ::testing::EndsWith("\r\033[K[error]\tsomething failed\n"));
}

TEST_F(TCmdLineConsoleTest, EndOfItemLeavesNoProgressBehind) {
  TCmdLineConsole console(File.get(), true, Ticks);
  console.StartProgress(10);
  Rows(console, 1, 64, 100);
  console.EndProgress();
  EXPECT_THAT(Written(), ::testing::EndsWith("\r\033[K"));
}

// With progress off nothing is drawn, and the error line gets no clearing prefix.
TEST_F(TCmdLineConsoleTest, WithoutProgressOnlyErrorLinesAreWritten) {
  TCmdLineConsole console(File.get(), false, Ticks);
  console.StartProgress(100);
  Rows(console, 1, 1000, 100);
  console.EndProgress();
  console.ErrorLine("[error]\tx");
  EXPECT_EQ(Written(), "[error]\tx\n");
}

// Only error messages reach the console; the info message goes to the logger's other appenders
// only.
TEST_F(TCmdLineConsoleTest, AppenderPassesTheTaggedMessage) {
  TCmdLineConsole console(File.get(), false, Ticks);
  TConsoleLogAppender appender(console);
  TLogger logger;
  logger.AddAppender(&appender);
  logger.Info("only in the job log");
  logger.Error("session file: a.ldr not exists.");
  EXPECT_EQ(Written(), "[error]\tsession file: a.ldr not exists.\n");
  EXPECT_THAT(Written(), Not(HasSubstr("job log")));
}

}  // namespace
}  // namespace corvina
