/*
 * Checks LocaleSettings, a set of separators, AM/PM strings and month and day names. English and
 * German are built in. FromSystem fills a set from a named system locale without touching the
 * process-wide locale, and falls back to English when that locale does not exist. Current holds a
 * process-wide copy that SetCurrent replaces.
 */
#include "platform/LocaleSettings.h"

#include <gtest/gtest.h>
#include <locale.h>

namespace corvina {
namespace {

TEST(LocaleSettings, EnglishAndGermanAreBuiltIn) {
  const auto en = LocaleSettings::English();
  EXPECT_EQ(en.DecimalSeparator, '.');
  EXPECT_EQ(en.TimeAMString, "AM");
  // Name arrays start at 0: month index 2 is March and day 0 is Sunday.
  EXPECT_EQ(en.ShortMonthNames[2], "Mar");
  EXPECT_EQ(en.LongDayNames[0], "Sunday");
  const auto de = LocaleSettings::German();
  EXPECT_EQ(de.DecimalSeparator, ',');
  EXPECT_EQ(de.ThousandSeparator, ".");
  EXPECT_EQ(de.DateSeparator, '.');
  EXPECT_EQ(de.TimeSeparator, ':');
  EXPECT_EQ(de.TimeAMString, "");
  EXPECT_EQ(de.TimePMString, "");
  EXPECT_EQ(de.ShortMonthNames[2], "M\xC3\xA4r");
  EXPECT_EQ(de.LongMonthNames[2], "M\xC3\xA4rz");
  EXPECT_EQ(de.ShortMonthNames[9], "Okt");
  EXPECT_EQ(de.LongDayNames[6], "Samstag");
  EXPECT_EQ(de.LanguageName, "German");
}

TEST(LocaleSettings, FromSystemReadsTheNamedLocaleOnly) {
  // Saves the global locale so the test can show that FromSystem left it as it was.
  const std::string globalBefore = setlocale(LC_ALL, nullptr);
  const auto c = LocaleSettings::FromSystem("C");
  EXPECT_EQ(c.DecimalSeparator, '.');
  EXPECT_EQ(c.DateSeparator, '/');
  EXPECT_EQ(c.TimeSeparator, ':');
  EXPECT_EQ(c.ShortMonthNames[0], "Jan");
  EXPECT_EQ(c.LongMonthNames[11], "December");
  EXPECT_EQ(c.TimePMString, "PM");
  EXPECT_EQ(setlocale(LC_ALL, nullptr), globalBefore);
}

TEST(LocaleSettings, FromSystemReadsGermanWhenInstalled) {
  // Probes for the locale first and skips when the system lacks it; the probe handle is freed
  // before the real read.
  const locale_t probe = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (probe == static_cast<locale_t>(nullptr)) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  freelocale(probe);
  const auto de = LocaleSettings::FromSystem("de_DE.UTF-8");
  const auto expected = LocaleSettings::German();
  EXPECT_EQ(de.DecimalSeparator, expected.DecimalSeparator);
  EXPECT_EQ(de.DateSeparator, expected.DateSeparator);
  EXPECT_EQ(de.LongMonthNames, expected.LongMonthNames);
  EXPECT_EQ(de.TimeAMString, "");
}

TEST(LocaleSettings, UnknownLocaleFallsBackToEnglish) {
  const auto s = LocaleSettings::FromSystem("xx_NOWHERE.UTF-8");
  EXPECT_EQ(s.LanguageName, "English");
  EXPECT_EQ(s.LongMonthNames, LocaleSettings::English().LongMonthNames);
}

TEST(LocaleSettings, CurrentCanBeReplaced) {
  const LocaleSettings before = LocaleSettings::Current();
  LocaleSettings::SetCurrent(LocaleSettings::German());
  EXPECT_EQ(LocaleSettings::Current().DecimalSeparator, ',');
  // Restores the earlier settings so later tests see them.
  LocaleSettings::SetCurrent(before);
  EXPECT_EQ(LocaleSettings::Current().DecimalSeparator, before.DecimalSeparator);
}

}  // namespace
}  // namespace corvina
