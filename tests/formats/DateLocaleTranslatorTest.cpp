/*
 * Tests the translator that finds and replaces a locale's AM/PM designators and short month names
 * with English ones. Finding is case-sensitive. Only the first occurrence is replaced, and month
 * names come out in lower case. MonthNameToNumber replaces a leading month name with its number
 * regardless of case.
 */
#include <gtest/gtest.h>

#include "formats/DateLocaleTranslator.h"
#include "platform/LocaleSettings.h"

namespace corvina {
namespace {

// Builds on the English locale but swaps in non-ASCII designators, and month names made of the
// month number plus a fixed non-ASCII suffix.
LocaleSettings Chinese() {
  LocaleSettings locale = LocaleSettings::English();
  locale.TimeAMString = "\u4e0a\u5348";
  locale.TimePMString = "\u4e0b\u5348";
  for (int i = 0; i < 12; ++i) locale.ShortMonthNames[static_cast<std::size_t>(i)] = std::to_string(i + 1) + "\u6708";
  return locale;
}

TEST(TDateLocaleTranslator, EnglishDesignatorsAndMonths) {
  const TDateLocaleTranslator translator(LocaleSettings::English());
  EXPECT_TRUE(translator.HasLocaleAmPm("10:20:30 PM"));
  EXPECT_FALSE(translator.HasLocaleAmPm("10:20:30 pm"));  // case-sensitive
  EXPECT_EQ(translator.ToEnglishAmPm("10:20:30 PM"), "10:20:30 PM");
  EXPECT_TRUE(translator.HasLocaleMonthName("04 Mar 2020"));
  EXPECT_FALSE(translator.HasLocaleMonthName("04 MAR 2020"));
  // Only the month is translated, to lower case. The weekday "Wed" is left as it is.
  EXPECT_EQ(translator.ToEnglishMonthNames("Wed, 04 Mar 2020"), "Wed, 04 mar 2020");
}

TEST(TDateLocaleTranslator, GermanHasNoDesignators) {
  const TDateLocaleTranslator translator(LocaleSettings::German());
  // An empty designator is never found and never replaced.
  EXPECT_FALSE(translator.HasLocaleAmPm("10:20:30"));
  EXPECT_FALSE(translator.HasLocaleAmPm(""));
  EXPECT_EQ(translator.ToEnglishAmPm("10:20:30"), "10:20:30");
  EXPECT_TRUE(translator.HasLocaleMonthName("04 M\u00e4r 2020"));
  EXPECT_EQ(translator.ToEnglishMonthNames("04 M\u00e4r 2020"), "04 mar 2020");
  EXPECT_EQ(translator.ToEnglishMonthNames("01 Mai 2020"), "01 may 2020");
  EXPECT_EQ(translator.ToEnglishMonthNames("01 Dez 2020"), "01 dec 2020");
}

TEST(TDateLocaleTranslator, EmptyMonthNamesAreNeverContained) {
  LocaleSettings locale = LocaleSettings::English();
  // With every month name empty, nothing is found and the text is returned unchanged.
  locale.ShortMonthNames = {};
  const TDateLocaleTranslator translator(locale);
  EXPECT_FALSE(translator.HasLocaleMonthName("04 Mar 2020"));
  EXPECT_EQ(translator.ToEnglishMonthNames("04 Mar 2020"), "04 Mar 2020");
}

TEST(TDateLocaleTranslator, ReplacesOnlyTheFirstOccurrence) {
  const TDateLocaleTranslator translator(Chinese());
  EXPECT_TRUE(translator.HasLocaleAmPm("\u4e0b\u5348 10:20"));
  // Both words are the AM designator, but only the first becomes "AM".
  EXPECT_EQ(translator.ToEnglishAmPm("\u4e0a\u5348 \u4e0a\u5348"), "AM \u4e0a\u5348");
  EXPECT_EQ(translator.ToEnglishAmPm("\u4e0b\u5348 10:20"), "PM 10:20");
}

TEST(TDateLocaleTranslator, MonthNameToNumber) {
  const TDateLocaleTranslator english(LocaleSettings::English());
  EXPECT_EQ(english.MonthNameToNumber("Mar"), "3");
  // Only the "Mar" prefix becomes "3", and the rest of the word stays.
  EXPECT_EQ(english.MonthNameToNumber("March"), "3ch");
  // "DEC" matches "Dec" even though HasLocaleMonthName is case-sensitive.
  EXPECT_EQ(english.MonthNameToNumber("DEC"), "12");
  EXPECT_EQ(english.MonthNameToNumber("Oct"), "10");
  const TDateLocaleTranslator german(LocaleSettings::German());
  EXPECT_EQ(german.MonthNameToNumber("M\u00e4r"), "3");
  EXPECT_EQ(german.MonthNameToNumber("Okt"), "10");
}

}  // namespace
}  // namespace corvina
