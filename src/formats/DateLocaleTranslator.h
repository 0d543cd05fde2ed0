#pragma once

#include <array>
#include <string>
#include <string_view>

namespace corvina {

struct LocaleSettings;

// Turns the month abbreviations and AM/PM designators of the user's locale into English.
// Comparisons are case-sensitive and each replacement touches the first occurrence only.
// An empty designator or month name (most non-English locales have no designators) is never
// found and never replaced.
class TDateLocaleTranslator {
 public:
  static constexpr std::array<std::string_view, 12> kEnglishMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                      "jul", "aug", "sep", "oct", "nov", "dec"};

  explicit TDateLocaleTranslator(const LocaleSettings& locale);

  bool HasLocaleAmPm(std::string_view value) const;
  std::string ToEnglishAmPm(std::string value) const;
  void ToEnglishAmPmInPlace(std::string& value) const;

  bool HasLocaleMonthName(std::string_view value) const;
  std::string ToEnglishMonthNames(std::string value) const;
  void ToEnglishMonthNamesInPlace(std::string& value) const;

  // "Mar" gives "3"; a full name such as "March" gives "3ch", which number reading rejects.
  std::string MonthNameToNumber(std::string text) const;

  const std::string& LocaleAM() const { return FLocaleAM; }
  const std::string& LocalePM() const { return FLocalePM; }
  const std::array<std::string, 12>& LocaleMonths() const { return FLocaleMonths; }

 private:
  std::string FLocaleAM;
  std::string FLocalePM;
  std::array<std::string, 12> FLocaleMonths;
};

}  // namespace corvina
