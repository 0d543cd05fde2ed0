/*
 * Checks the update-check rules that need no window: reading the remind setting, when a check is
 * due, comparing versions, building addresses and texts, and the automatic decision made over a
 * registry file. A fixed local time stands for now, so every date case gives the same result.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Registry.h"
#include "support/TempDir.h"
#include "ui/update/logic/UpdateCheck.h"

namespace corvina {
namespace {

constexpr TLocalTime kNow{2026, 3, 1, 9, 30, 0, 0};  // a morning after February's last day

// Only a whole integer other than zero, or true in any letter case, switches notices off; 00 is
// still zero and 1x is no number.
TEST(UpdateCheck, NotifyIsOffForNonZeroNumbersAndTrue) {
  const struct {
    const char* Value;
    bool Off;
  } cases[] = {
      {"-1", true}, {"1", true}, {"42", true}, {"True", true}, {"tRUE", true}, {"0", false},
      {"00", false}, {"False", false}, {"", false}, {"yes", false}, {"-", false}, {"1x", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Value);
    EXPECT_EQ(IsNotifyDisabled(row.Value), row.Off);
  }
}

TEST(UpdateCheck, DueMoreThanADayAfterTheCheckDaysMidnight) {
  // A check is due only after the stored day's midnight plus one day: for 20260228 the limit is
  // midnight of the next day, not due at exactly that moment and due one millisecond later. A
  // future date is not due; text that is no valid yyyymmdd day counts as due.
  const struct {
    const char* Name;
    const char* Date;
    TLocalTime Now;
    bool Due;
  } cases[] = {
      {"Today", "20260301", kNow, false},
      {"TodayLate", "20260301", {2026, 3, 1, 23, 59, 59, 999}, false},
      {"YesterdayAtMidnight", "20260228", {2026, 3, 1, 0, 0, 0, 0}, false},
      {"YesterdayJustAfterMidnight", "20260228", {2026, 3, 1, 0, 0, 0, 1}, true},
      {"YesterdayMorning", "20260228", kNow, true},
      {"LastYear", "20251231", kNow, true},
      {"Tomorrow", "20260302", kNow, false},
      {"NoDate", "2026-3-1", kNow, true},
      {"NoDay", "20260230", kNow, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(IsCheckDue(row.Date, row.Now), row.Due);
  }
  // Stored dates use the same yyyymmdd form that IsCheckDue reads.
  EXPECT_EQ(CheckDateText(kNow), "20260301");
}

TEST(UpdateCheck, OnlyAGreaterVersionIsNewer) {
  // Parts compare as numbers, so 3.10 beats 3.2, missing parts count as zero and leading zeros are
  // ignored; a non-number part, an empty part or a leading space gives false. A part too long for
  // a fixed-width integer still compares, yet the many-part answer is not newer although its first
  // part is larger.
  const struct {
    const char* Answered;
    const char* Running;
    bool Newer;
  } cases[] = {
      {"3.2", "3.1", true},    {"3.1", "3.1", false},  {"3.0", "3.1", false},     {"3.10", "3.2", true},
      {"4", "3.1", true},      {"3.1.1", "3.1", true}, {"3.1.0", "3.1", false},   {"03.01", "3.1", false},
      {"abc", "3.1", false},   {"", "3.1", false},     {"3.x", "3.1", false},     {"3.2", "x.x", false},
      {"3..2", "3.1", false},  {" 3.2", "3.1", false}, {"12345678901234567890.1", "3.1", true},
      {"1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0", "0.1", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.Answered) + " vs " + row.Running);
    EXPECT_EQ(IsNewerVersion(row.Answered, row.Running), row.Newer);
  }
}

TEST(UpdateCheck, AddressesAndTexts) {
  EXPECT_EQ(VersionCheckUrl("https://svc.example.com/v", "3.1.0.12"),
            "https://svc.example.com/v/versioncheck.php?product=Corvina&version=3.1.0.12");
  // The version is percent-encoded in the query, and a base ending in a slash gets no second one.
  EXPECT_EQ(VersionCheckUrl("https://svc.example.com/", "3 1&x"),
            "https://svc.example.com/versioncheck.php?product=Corvina&version=3%201%26x");
  EXPECT_EQ(UpdateNewsUrl("https://news.example.com"), "https://news.example.com/update_news.php?product=Corvina");
  // Without a news base there is no address.
  EXPECT_EQ(UpdateNewsUrl(""), "");

  const TUpdateTexts update = UpdateAvailableTexts("3.2", "https://dl.example.com/");
  EXPECT_EQ(update.First, "Updates are available for Corvina, version 3.2");
  EXPECT_EQ(update.Second, "Please download and install latest version from ");
  EXPECT_EQ(update.LinkTarget, "https://dl.example.com/");
  const TUpdateTexts latest = LatestVersionTexts("3.1", "https://news.example.com");
  EXPECT_EQ(latest.First, "This is the latest version (3.1) of Corvina");
  EXPECT_EQ(latest.Second, "You can see update news on this page: ");
  EXPECT_EQ(latest.LinkText, "https://news.example.com/update_news.php?product=Corvina");
}

// The automatic decision from what the registry holds, and what it leaves there.
TEST(UpdateCheck, AutomaticDecisionReadsAndFillsTheRegistry) {
  // Each row starts from a fresh registry file where missing values are not written. A missing or
  // empty setting is a first run, which asks and stores False; a switched-off setting never asks
  // or writes a date; with no date yet, today's date is stored and nothing is asked; otherwise the
  // due rule decides and leaves the date as it was.
  const struct {
    const char* Name;
    const char* NotNotify;  // nullptr: missing
    const char* Date;       // nullptr: missing
    bool Ask;
    const char* NotNotifyAfter;
    const char* DateAfter;
  } cases[] = {
      {"FirstRun", nullptr, nullptr, true, "False", ""},
      {"FirstRunEmptyValue", "", "20200101", true, "False", "20200101"},
      {"RemindOff", "-1", "20200101", false, "-1", "20200101"},
      {"RemindOffTrue", "TRUE", nullptr, false, "TRUE", ""},
      {"NoDateYet", "False", nullptr, false, "False", "20260301"},
      {"CheckedToday", "0", "20260301", false, "0", "20260301"},
      {"CheckedYesterday", "0", "20260228", true, "0", "20260228"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Name);
    test::TempDir dir;
    TRegistry registry(dir.File("registry.reg"));
    if (row.NotNotify) registry.WriteString(TUpdateRegistry::kKey, TUpdateRegistry::kNotNotifyUpdate, row.NotNotify);
    if (row.Date) registry.WriteString(TUpdateRegistry::kKey, TUpdateRegistry::kCheckUpdateDate, row.Date);
    EXPECT_EQ(ShouldAskAutomatically(registry, kNow), row.Ask);
    EXPECT_EQ(registry.ReadString(TUpdateRegistry::kKey, TUpdateRegistry::kNotNotifyUpdate), row.NotNotifyAfter);
    EXPECT_EQ(registry.ReadString(TUpdateRegistry::kKey, TUpdateRegistry::kCheckUpdateDate), row.DateAfter);
  }
}

}  // namespace
}  // namespace corvina
