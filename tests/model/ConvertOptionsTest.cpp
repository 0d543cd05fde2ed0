/*
 * Tests the row-window and misc option objects. It covers the case-insensitive Part check and the
 * save/load round trip, which writes CRLF key lines under a named section. It also covers the
 * defaults for missing or empty keys, the refusal of out-of-range or non-numeric values with the
 * file, key and value in the message, and how the log file name is compared and read back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "model/ConvertOptions.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

// Only the exact word part, in any letter case, restricts rows; "Parts" does not.
TEST(TConvertRowsSelectOptions, OnlyPartInAnyCaseRestrictsRows) {
  const struct {
    const char* type;
    bool part;
  } cases[] = {{"Part", true}, {"PART", true}, {"part", true}, {"All", false}, {"", false}, {"Parts", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TConvertRowsSelectOptions options;
    options.LoadRowsType = c.type;
    EXPECT_EQ(options.IsPart(), c.part);
  }
}

// The keys are written in a fixed order (LoadRowsType, LoadRows, SkipRows), each ending in CRLF,
// and IsSame confirms that the loaded object equals the saved one.
TEST(TConvertRowsSelectOptions, WritesItsKeysInOrderAndReadsThemBack) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  TConvertRowsSelectOptions saved;
  saved.LoadRowsType = "Part";
  saved.LoadRows = 7;
  saved.SkipRows = 3;
  saved.SaveToFile(file, "Load");
  EXPECT_EQ(test::TempDir::Read(file), "[Load]\r\nLoadRowsType=Part\r\nLoadRows=7\r\nSkipRows=3\r\n");
  TConvertRowsSelectOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_TRUE(loaded.IsSame(saved));
}

TEST(TConvertRowsSelectOptions, MissingKeysLoadTheDefaults) {
  test::TempDir dir;
  // Values set before loading are reset to their defaults, so LoadFromFile replaces fields rather
  // than merging into them. LoadRows=x is not refused here because with no LoadRowsType the window
  // is unused.
  const std::string file = dir.Write("s.ldr", "[Load]\r\nLoadRows=x\r\n");
  TConvertRowsSelectOptions loaded;
  loaded.LoadRowsType = "Part";
  loaded.LoadRows = 5;
  loaded.LoadFromFile(file, "Load");
  EXPECT_EQ(loaded.LoadRowsType, "");
  EXPECT_EQ(loaded.LoadRows, 0);
  EXPECT_EQ(loaded.SkipRows, 0);
}

// The fallback of 50 applies when the key is missing or empty, but an explicit 0 is kept. A newly
// constructed object starts at 0.
TEST(TConvertMiscOptions, ErrorLimitDefaultsToFiftyOnlyWhenTheKeyIsMissing) {
  test::TempDir dir;
  const struct {
    const char* name;
    const char* text;
    std::int32_t limit;
  } cases[] = {
      {"Missing", "[Load]\r\nLogFile=a.log\r\n", 50},
      {"Zero", "[Load]\r\nErrorsToAllow=0\r\n", 0},
      {"Three", "[Load]\r\nErrorsToAllow=3\r\n", 3},
      {"Empty", "[Load]\r\nErrorsToAllow=\r\n", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TConvertMiscOptions options;
    options.LoadFromFile(dir.Write(std::string(c.name) + ".ldr", c.text), "Load");
    EXPECT_EQ(options.ErrorsToAllow, c.limit);
  }
  EXPECT_EQ(TConvertMiscOptions().ErrorsToAllow, 0);  // a new object has no limit
}

// Values that decide which rows are loaded: one that is out of range or no number is refused
// with the key and the value, never read as something else. The row window only counts when
// it is used.
TEST(TConvertOptions, RowWindowAndErrorLimitOutOfRangeAreRefused) {
  // Worked bounds: SkipRows is accepted from 0 to 2147483646, and the LargestSkip case also
  // accepts LoadRows=2147483647. A 20-digit skip is refused, not wrapped. With All the same bad
  // numbers pass, but ErrorsToAllow is checked whatever the window type.
  test::TempDir dir;
  const struct {
    const char* name;
    const char* lines;
    const char* refused;  // "Key=value" named in the message; nullptr: accepted
    const char* expected;
  } cases[] = {
      {"NegativeSkip", "LoadRowsType=Part\r\nSkipRows=-5\r\n", "SkipRows=-5", "from 0 to 2147483646"},
      {"HugeSkip", "LoadRowsType=Part\r\nSkipRows=99999999999999999999\r\n", "SkipRows=99999999999999999999",
       "from 0 to 2147483646"},
      {"LargestSkip", "LoadRowsType=Part\r\nSkipRows=2147483646\r\nLoadRows=2147483647\r\n", nullptr, nullptr},
      {"NegativeLoadRows", "LoadRowsType=part\r\nLoadRows=-3\r\n", "LoadRows=-3", "of at least 0"},
      {"LoadRowsNotANumber", "LoadRowsType=Part\r\nLoadRows=ten\r\n", "LoadRows=ten", "of at least 0"},
      {"UnusedWindow", "LoadRowsType=All\r\nSkipRows=-5\r\nLoadRows=x\r\n", nullptr, nullptr},
      {"ErrorLimitNotANumber", "ErrorsToAllow=many\r\n", "ErrorsToAllow=many", "of at least 0"},
      {"NegativeErrorLimit", "ErrorsToAllow=-1\r\n", "ErrorsToAllow=-1", "of at least 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write(std::string(c.name) + ".ldr", std::string("[Load]\r\n") + c.lines);
    TConvertRowsSelectOptions rows;
    TConvertMiscOptions misc;
    // Both objects read the same file, rows first, so the first refusal thrown ends the load.
    const auto load = [&] {
      rows.LoadFromFile(file, "Load");
      misc.LoadFromFile(file, "Load");
    };
    if (c.refused == nullptr) {
      EXPECT_NO_THROW(load());
      continue;
    }
    // The message quotes the file path and gives Key=value, followed by the expected range.
    EXPECT_THAT(load, ::testing::ThrowsMessage<Error>(
                          ::testing::StrEq("The session file \"" + file + "\" has an invalid value: " + c.refused +
                                           " (a whole number " + c.expected + " is expected).")));
  }
}

// The log file comparison is case-sensitive, and ErrorsToAllow is part of IsSame as well.
TEST(TConvertMiscOptions, LogFileLetterCaseMakesADifference) {
  TConvertMiscOptions a;
  TConvertMiscOptions b;
  a.LogFile = "/var/log/Import.log";
  b.LogFile = "/var/log/import.log";
  EXPECT_FALSE(a.IsSame(b));
  b.LogFile = a.LogFile;
  EXPECT_TRUE(a.IsSame(b));
  b.ErrorsToAllow = 1;
  EXPECT_FALSE(a.IsSame(b));
}

// Leading and trailing blanks and surrounding quote characters survive a save and load unchanged.
TEST(TConvertMiscOptions, LogFileWithBlanksAndQuotesReadsBackTheSame) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  for (const char* name : {" lead.log", "trail.log ", "\"quoted.log\"", "'single.log'", "plain.log"}) {
    SCOPED_TRACE(name);
    TConvertMiscOptions saved;
    saved.ErrorsToAllow = 9;
    saved.LogFile = name;
    saved.SaveToFile(file, "Load");
    TConvertMiscOptions loaded;
    loaded.LoadFromFile(file, "Load");
    EXPECT_TRUE(loaded.IsSame(saved)) << loaded.LogFile;
  }
}

// Each line-break character becomes one blank, so "\r\n" gives two blanks and "\n" one.
// ErrorsToAllow reads back as the saved 0, not 50, which shows the key is written even when it is
// 0.
TEST(TConvertMiscOptions, LineBreaksInTheLogFileNameBecomeBlanks) {
  test::TempDir dir;
  const std::string file = dir.File("s.ldr");
  TConvertMiscOptions saved;
  saved.LogFile = "a\r\nb\nc.log";
  saved.SaveToFile(file, "Load");
  TConvertMiscOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_EQ(loaded.LogFile, "a  b c.log");
  EXPECT_EQ(loaded.ErrorsToAllow, 0);
}

}  // namespace
}  // namespace corvina
