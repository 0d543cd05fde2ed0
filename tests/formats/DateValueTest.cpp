/*
 * Tests the helpers used when preparing date values. IsBlankDate recognises fixed placeholder
 * texts. SerialNumberToText turns a day count from the end of 1899 into a date, a date and time,
 * or a time, depending on the value's form. FindTrailingZone locates the offset text at the end of
 * a value. A randomised test checks that FindTrailingZone returns the same span as
 * kTrailingZonePattern on every generated string.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/Errors.h"
#include "formats/DateFormatDetector.h"
#include "formats/DateValue.h"
#include "formats/Pcre.h"

namespace corvina {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(IsBlankDate, BlankTextsInAnyCase) {
  for (const char* blank :
       {"", "-", "--", "null", "NULL", "Null", "N/A", "n/a", "1899-12-31", "1899-12-31 00:00:00", "1900-01-01",
        "1900-01-01 00:00:00", "0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0"}) {
    SCOPED_TRACE(blank);
    EXPECT_TRUE(IsBlankDate(blank));
  }
  // "null " fails because of its trailing blank, so the text is not trimmed before the comparison.
  for (const char* date : {" ", "0", "2020-01-31", "0000-00-00", "1899-12-30", "nul", "null "}) {
    SCOPED_TRACE(date);
    EXPECT_FALSE(IsBlankDate(date));
  }
}

struct TSerialCase {
  const char* Name;
  const char* Value;
  const char* Expected;
};

TEST(SerialNumberToText, DaysSinceTheEndOf1899) {
  const TSerialCase cases[] = {
      {"DateTime", "43831.5", "2020-01-01 12:00:00"},
      {"Date", "43831", "2020-01-01"},
      {"Time", "0.75", "18:00:00"},
      {"ShapeFollowsTheValueNotTheName", "43831.0", "2020-01-01 00:00:00"},
      {"DayOne", "1", "1899-12-31"},
      {"LeapDay", "43890", "2020-02-29"},
      {"LastDay", "2958465", "9999-12-31"},
      {"LastMillisecond", "2958465.99999999", "9999-12-31 23:59:59"},
      {"RoundsToTheMillisecond", "0.0000115740", "00:00:01"},
      {"JustBelowMidnight", "0.99999", "23:59:59"},
      {"NegativeIsATimeOfDay", "-0.25", "06:00:00"},
      {"Exponent", "4.38315E4", "2020-01-01 12:00:00"},
      {"PlusSign", "+43831", "2020-01-01"},
      {"BlanksAround", " 43831 ", "2020-01-01"},
      {"DecimalCommaIsUnreadable", "43831,5", "00:00:00"},
      {"TextIsZero", "abc", "00:00:00"},
      {"Empty", "", "00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SerialNumberToText(c.Value), c.Expected);
  }
}

TEST(SerialNumberToText, OutsideTheCalendarIsAValueError) {
  // 2958466 is one day past 9999-12-31, and -693594 lies before the first date the calendar
  // allows.
  for (const char* value : {"2958466", "1e300", "-1e300", "inf", "nan", "-693594"}) {
    SCOPED_TRACE(value);
    EXPECT_THAT([&] { (void)SerialNumberToText(value); },
                ThrowsMessage<Error>(StrEq("'" + std::string(value) + "' is not a valid date and time")));
  }
}

TEST(FindTrailingZone, FindsTheOffsetThatEndsTheValue) {
  struct TZoneCase {
    const char* Value;
    const char* Zone;
  };
  const TZoneCase cases[] = {
      {"2020-01-31 10:20:30+01:00", "+01:00"},
      {"10:00:00 -0700", "-0700"},
      {"10:00:00 GMT+0100", "+0100"},
      {"2020-01-31T10:20:30", "20:30"},
      {"10:00 7", "7"},
      {"x+|", ""},
      {"abc", ""},
      {"", ""},
      {"30.123456", "456"},
      {"10:00 +01:00\n", "+01:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    const std::string value = c.Value;
    const TZoneSpan zone = FindTrailingZone(value);
    // Offset npos means no zone was found. The case then expects an empty string.
    EXPECT_EQ(zone.Offset == std::string::npos ? "" : value.substr(zone.Offset, zone.Length), c.Zone);
  }
}

// The zone finder replaces a regular expression on the hot path; both must agree on any text.
TEST(FindTrailingZone, AgreesWithThePattern) {
  const TPcrePattern pattern(kTrailingZonePattern);
  const TPcreMatchData data = pattern.NewMatchData();
  std::mt19937 random(20200131);
  const std::string alphabet = "0123456789+-|: \nZ";
  for (int i = 0; i < 200000; ++i) {
    // The random strings are 0 to 9 characters long.
    std::string value(random() % 10, ' ');
    for (char& c : value) c = alphabet[random() % alphabet.size()];
    const TZoneSpan zone = FindTrailingZone(value);
    const bool matched = pattern.Match(value, data.get());
    ASSERT_EQ(matched, zone.Offset != std::string::npos) << '"' << value << '"';
    if (!matched) continue;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    // ovector[0] and ovector[1] are the start and end of the whole PCRE2 match, so the end minus
    // the start is the length.
    ASSERT_EQ(ovector[0], zone.Offset) << '"' << value << '"';
    ASSERT_EQ(ovector[1] - ovector[0], zone.Length) << '"' << value << '"';
  }
}

}  // namespace
}  // namespace corvina
