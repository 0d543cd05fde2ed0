#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvina {

struct LocaleSettings;

// The notations a numeric column can be written in; nfUndefined marks a column not classified yet.
enum class TNumberFormat : std::uint8_t {
  nfUndefined,
  nfNethedland,  // decimal comma, dots between thousands, or a trailing minus
  nfBoolean,
  nfHex,
  nfDollar,
  nfNumberInt,
  nfNumberLong,
  nfNormal,
};

// "nfNormal" for nfNormal, as the debug log names the kinds.
std::string_view NumberFormatName(TNumberFormat format);

// Where a rewritten number goes: "DB" gives the user's decimal separator (values the program
// converts into numbers before binding them), "SQL" a "." (values written into SQL text).
enum class TNumberTarget : std::uint8_t { DB, SQL };
// "DB" (exactly) is DB; any other mode is SQL.
TNumberTarget NumberTargetOf(std::string_view mode);

// Classifies a number text into one of the notations and rewrites values of that notation into
// a plain number text. Nothing is rejected except hexadecimal text that cannot be read.
class TNumberFormatParser {
 public:
  // The decimal separator is read once, from the locale in effect now.
  TNumberFormatParser();
  explicit TNumberFormatParser(const LocaleSettings& locale);
  explicit TNumberFormatParser(char decimalSeparator) : FDecimalSeparator(decimalSeparator) {}

  char DecimalSeparator() const { return FDecimalSeparator; }

  // Never nfUndefined.
  TNumberFormat Classify(std::string_view value) const;
  std::string Normalize(std::string_view value, TNumberFormat format, std::string_view mode) const;
  // Throws Error when a value of an nfHex column is not hexadecimal or exceeds 64 bits.
  void NormalizeInto(std::string_view value, TNumberFormat format, TNumberTarget target, std::string& out) const;

  // A column's road: the first value (format still nfUndefined) classifies the column, every
  // value is then normalized with that format. Returns true when this call classified it.
  bool ParseNumberInto(TNumberFormat& format, std::string_view value, TNumberTarget target, std::string& out) const;
  std::string ParseNumber(TNumberFormat& format, std::string_view value, std::string_view target) const;

 private:
  char FDecimalSeparator = '.';
};

}  // namespace corvina
