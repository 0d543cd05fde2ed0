#pragma once

#include <array>
#include <string>

namespace corvina {

// The locale facts the core needs, read once and passed in; the C global locale is never used.
// An empty designator or month name never counts as contained in a value.
struct LocaleSettings {
  char DecimalSeparator = '.';
  std::string ThousandSeparator = ",";
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames{};
  std::array<std::string, 12> LongMonthNames{};
  std::array<std::string, 7> ShortDayNames{};  // Sunday first
  std::array<std::string, 7> LongDayNames{};   // Sunday first
  std::string LanguageName = "English";

  static LocaleSettings English();
  static LocaleSettings German();
  // Reads the named locale (empty: from LC_ALL/LC_TIME/LANG) with newlocale/nl_langinfo_l;
  // falls back to English when the locale is not installed.
  static LocaleSettings FromSystem(const std::string& localeName = {});
  // The process-wide settings, read from the system on first use; tests may replace them.
  static const LocaleSettings& Current();
  static void SetCurrent(const LocaleSettings& settings);
};

}  // namespace corvina
