/*
 * Translates the locale's AM/PM designators and short month names, copied from LocaleSettings once
 * at construction, into English. The Has checks and the ToEnglish rewrites read the same three
 * stored values. MonthNameToNumber first runs the month rewrite, then swaps each lower-case
 * English abbreviation for its month number.
 */
#include "formats/DateLocaleTranslator.h"

#include "formats/FormatText.h"
#include "platform/LocaleSettings.h"

namespace corvina {

using formats::ReplaceFirst;

namespace {
bool ContainsNonEmpty(std::string_view value, const std::string& part) {
  // An empty part counts as absent, so an unset designator or month name never reports a match.
  return !part.empty() && Contains(value, part);
}
}  // namespace

TDateLocaleTranslator::TDateLocaleTranslator(const LocaleSettings& locale)
    : FLocaleAM(locale.TimeAMString), FLocalePM(locale.TimePMString), FLocaleMonths(locale.ShortMonthNames) {}

bool TDateLocaleTranslator::HasLocaleAmPm(std::string_view value) const {
  return ContainsNonEmpty(value, FLocaleAM) || ContainsNonEmpty(value, FLocalePM);
}

void TDateLocaleTranslator::ToEnglishAmPmInPlace(std::string& value) const {
  ReplaceFirst(value, FLocaleAM, "AM");
  ReplaceFirst(value, FLocalePM, "PM");
}

std::string TDateLocaleTranslator::ToEnglishAmPm(std::string value) const {
  ToEnglishAmPmInPlace(value);
  return value;
}

bool TDateLocaleTranslator::HasLocaleMonthName(std::string_view value) const {
  for (const std::string& month : FLocaleMonths) {
    if (ContainsNonEmpty(value, month)) return true;
  }
  return false;
}

void TDateLocaleTranslator::ToEnglishMonthNamesInPlace(std::string& value) const {
  // Locale month i maps to English month i, so both arrays must list January to December in order.
  for (std::size_t i = 0; i < FLocaleMonths.size(); ++i) ReplaceFirst(value, FLocaleMonths[i], kEnglishMonths[i]);
}

std::string TDateLocaleTranslator::ToEnglishMonthNames(std::string value) const {
  ToEnglishMonthNamesInPlace(value);
  return value;
}

std::string TDateLocaleTranslator::MonthNameToNumber(std::string text) const {
  ToEnglishMonthNamesInPlace(text);
  for (std::size_t i = 0; i < kEnglishMonths.size(); ++i) {
    // Lowering lets the lower-case abbreviations match "Mar" as well: "15-Mar-2020" becomes
    // "15-mar-2020", then "15-3-2020".
    LowerAsciiInPlace(text);
    ReplaceFirst(text, kEnglishMonths[i], std::to_string(i + 1));
  }
  return text;
}

}  // namespace corvina
