/*
 * Match calls the virtual MatchFormat only after Enabled, AppliesTo and a non-null Parser() all
 * pass, so MatchFormat may use the parser unchecked. The base class fails the first check, and the
 * file variant filters what the parser detects.
 */
#include "formats/DateFormatMatcher.h"

#include "formats/FormatText.h"

namespace corvina {

std::string TDateFormatMatcher::MatchFormat(std::size_t column, const TSampleRows& samples) const {
  return Parser()->DetectColumnDBFormat(samples, column);
}

bool TDateFormatMatcher::AppliesTo(const std::string& fieldName) const {
  (void)fieldName;
  return false;
}

std::string TDateFormatMatcher::Match(const std::string& fieldName, std::size_t column,
                                      const TSampleRows& samples) const {
  if (!Enabled() || !AppliesTo(fieldName) || Parser() == nullptr) return {};
  return MatchFormat(column, samples);
}

std::vector<std::string> TDateFormatMatcher::FormatChoices() const {
  const TDateFormatParser* parser = Parser();
  return parser == nullptr ? std::vector<std::string>{} : parser->FormatChoices();
}

bool TFileDateFormatMatcher::AppliesTo(const std::string& fieldName) const {
  (void)fieldName;
  return true;
}

std::string TFileDateFormatMatcher::MatchFormat(std::size_t column, const TSampleRows& samples) const {
  TDateFormatParser* parser = Parser();
  const std::string format = parser->DetectColumnFormat(samples, column);
  const std::string upper = UpperAscii(format);
  // Uppercasing catches both spellings of not detected: "CANNOT DETECT" when no sample is usable,
  // and "Cannot Detect" when the last sample matched no row. Names containing EXCEL are serial
  // numbers.
  if (upper == "CANNOT DETECT" || Contains(upper, "EXCEL") || format == "yyyymm") return {};
  return parser->ToDBFormat(format);
}

}  // namespace corvina
