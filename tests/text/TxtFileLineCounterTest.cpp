#include "text/TxtFileLineCounter.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/EventPump.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

std::string Utf16LE(std::string_view ascii) {
  std::string bytes;
  for (const char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

std::string Utf16BE(std::string_view ascii) {
  std::string bytes;
  for (const char c : ascii) bytes += std::string{'\0', c};
  return bytes;
}

struct TCountCase {
  const char* name;
  std::string bytes;
  std::int32_t lines;
};

const TCountCase kCases[] = {
    {"TerminatedLines", "a\nb\nc\n", 3},
    {"LastLineWithoutBreak", "a\nb\nc", 3},
    {"EmptyFile", "", 0},
    {"FinalSingleSpaceDoesNotCount", "a\nb\n ", 2},
    {"FinalLongerLineCounts", "a\nb\n  ", 3},
    {"OneSpaceOnly", " ", 0},
    {"OneByte", "x", 1},
    {"CarriageReturnsOnly", "1\r2\r3\r4\r5", 1},
    {"CrLf", "a\r\nb\r\n", 2},
    {"Utf8MarkNotCounted", "\xEF\xBB\xBF" "a\nb", 2},
    {"NulBytes", std::string("a\0\nb\0", 5), 2},
    {"Utf16LEWithMark", "\xFF\xFE" + Utf16LE("a\r\nb\r\nc"), 3},
    {"Utf16LEWithoutMark", Utf16LE("ab\ncd\n"), 2},
    {"Utf16LEOddUnitNotALineFeed", "\xFF\xFE" + Utf16LE("a") + "\x0A\x0A" + Utf16LE("\n"), 1},
    {"Utf16BEWithMark", "\xFE\xFF" + Utf16BE("a\nb\nc"), 3},
    {"Utf16BETerminated", "\xFE\xFF" + Utf16BE("a\nb\n"), 2},
};

class TxtFileLineCounterCase : public ::testing::TestWithParam<TCountCase> {};

TEST_P(TxtFileLineCounterCase, CountLines) {
  const test::TempDir dir;
  const std::string path = dir.Write("count.txt", GetParam().bytes);
  EXPECT_EQ(TTxtFileLineCounter::CountLines(path), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Files, TxtFileLineCounterCase, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TTxtFileLineCounter, MissingFileCountsZero) {
  const test::TempDir dir;
  EXPECT_EQ(TTxtFileLineCounter::CountLines(dir.File("missing.txt")), 0);
}

TEST(TTxtFileLineCounter, CountsAcrossChunks) {
  // More than one chunk; the end check looks at the file's last bytes even when the last chunk
  // holds a single byte.
  const test::TempDir dir;
  std::string bytes(TTxtFileLineCounter::kChunkSize, 'x');
  for (std::size_t i = 99; i < bytes.size(); i += 100) bytes[i] = '\n';
  bytes += "y";
  const std::string path = dir.Write("big.txt", bytes);
  EXPECT_EQ(TTxtFileLineCounter::CountLines(path), static_cast<std::int32_t>(TTxtFileLineCounter::kChunkSize / 100 + 1));
}

TEST(TFileLineCountCache, CountsAgainOnlyWhenTheFileChanged) {
  const test::TempDir dir;
  TFileLineCountCache::Clear();
  const std::string path = dir.Write("cached.txt", "a\nb\n");
  const auto stamp = std::filesystem::last_write_time(path);
  EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 2);

  struct TChange {
    const char* name;
    std::string bytes;
    int nanoseconds;  // the new modification time, relative to the first one
    std::int32_t expected;
  };
  const TChange changes[] = {
      // Same size, same time: taken as unchanged, the cached count stands.
      {"SameSizeSameTime", "c\nd\n", 0, 2},
      // Same size, rewritten within the same second: the nanoseconds tell.
      {"SameSizeOneNanosecondLater", "c d ", 1, 1},
      // Same time, other size.
      {"OtherSizeSameTime", "a\nb\nc\n", 1, 3},
  };
  for (const TChange& c : changes) {
    SCOPED_TRACE(c.name);
    dir.Write("cached.txt", c.bytes);
    std::filesystem::last_write_time(path, stamp + std::chrono::nanoseconds(c.nanoseconds));
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), c.expected);
  }
}

}  // namespace
}  // namespace corvina

namespace corvina {
namespace {

// Counts the pumps of the count and asks for a run's stop at the second.
class TStoppingPump final : public TEventPump {
 public:
  void ProcessMessages() override {
    if (++Pumps == 2) SetRunStopRequested(true);
  }
  int Pumps = 0;
};

// The count pumps per chunk; a run's stop ends it with "not known", which is not kept.
TEST(TTxtFileLineCounter, PumpsPerChunkAndGivesUpOnStop) {
  test::TempDir dir;
  const std::string path = dir.Write("big.txt", std::string(TTxtFileLineCounter::kChunkSize * 4, '\n'));
  TStoppingPump pump;
  SetCurrentEventPump(&pump);
  TFileLineCountCache::Clear();
  EXPECT_EQ(TFileLineCountCache::GetLineCount(path), TTxtFileLineCounter::kNotKnown);
  EXPECT_EQ(pump.Pumps, 2);
  EXPECT_EQ(TFileLineCountCache::Size(), 0u);
  SetRunStopRequested(false);
  EXPECT_EQ(TFileLineCountCache::GetLineCount(path), static_cast<std::int32_t>(TTxtFileLineCounter::kChunkSize * 4));
  SetCurrentEventPump(nullptr);
}

}  // namespace
}  // namespace corvina
