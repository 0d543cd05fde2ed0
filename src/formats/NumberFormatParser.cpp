/*
 * Classifies a number text into one notation and rewrites it as plain number text. Classify tests
 * in a fixed order: comma decimal, boolean word, exponent number, hexadecimal, dollar, NumberInt,
 * NumberLong, else normal. NormalizeInto rewrites by notation, then, for the DB target, puts in a
 * decimal separator other than ',' or '.'; last, it takes off one level of quotes and the
 * surrounding blanks. ParseNumberInto classifies only while the format passed in is still
 * nfUndefined, then keeps that format.
 */
#include "formats/NumberFormatParser.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/Errors.h"
#include "formats/FormatText.h"
#include "platform/LocaleSettings.h"

namespace corvina {

std::string_view NumberFormatName(TNumberFormat format) {
  static constexpr std::array<std::string_view, 8> kNames = {"nfUndefined", "nfNethedland", "nfBoolean",    "nfHex",
                                                             "nfDollar",    "nfNumberInt",  "nfNumberLong", "nfNormal"};
  // Indexed by the enum value, so the names must follow the declaration order of all eight kinds.
  return kNames[static_cast<std::size_t>(format)];
}

TNumberTarget NumberTargetOf(std::string_view mode) { return mode == "DB" ? TNumberTarget::DB : TNumberTarget::SQL; }

TNumberFormatParser::TNumberFormatParser() : TNumberFormatParser(LocaleSettings::Current()) {}

TNumberFormatParser::TNumberFormatParser(const LocaleSettings& locale) : FDecimalSeparator(locale.DecimalSeparator) {}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A trailing minus ("75-") always counts, and "3,5" and "1.234,50" count. Three code points after
// the comma, as in "1,234", count only when the part before is "0" or the locale uses ','. "5,"
// and "1,234,567" do not count.
bool IsCommaDecimal(std::string_view value, char decimalSeparator) {
  if (!value.empty() && value.back() == '-') return true;
  const std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view before = value.substr(0, comma);
  const std::string_view after = value.substr(comma + 1);
  // "1,234.5" and "548,317.20": commas between thousands and a decimal point. Reading them as
  // decimal commas would load 1.2345 and 548.3172.
  if (after.find('.') != std::string_view::npos) return false;
  const std::size_t afterChars = formats::CharCount(after);
  if (afterChars == 3) return before == "0" || decimalSeparator == ',';
  return afterChars != 0 && after.find(',') == std::string_view::npos;
}

// Lower-cased and trimmed; "是" and "否" are the Chinese yes and no.
bool IsBooleanWord(std::string_view lowered) {
  // Whole-word matches only: "yes" counts, "yesterday" does not.
  static constexpr std::array<std::string_view, 8> kWords = {"true", "false", "y", "n", "yes", "no", "是", "否"};
  return std::find(kWords.begin(), kWords.end(), lowered) != kWords.end();
}

bool IsTrueWord(std::string_view lowered) {
  return lowered == "true" || lowered == "y" || lowered == "yes" || lowered == "是";
}

// Trimmed before lowering, so " Yes " matches.
std::string LoweredTrim(std::string_view value) { return LowerAscii(TrimView(value)); }

// "1E5" and "-2.5e-3": a mantissa with at least one digit, an exponent letter, exponent digits.
bool IsExponentNumber(std::string_view value) {
  // Mantissa digits on either side of the dot count, so ".5e3" passes; "e5", "1e" and "1e5x" fail.
  // The value is not trimmed, so blanks at either end make it fail.
  std::size_t i = 0;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
  std::size_t digits = 0;
  auto skipDigits = [&] {
    while (i < value.size() && IsDigit(value[i])) {
      ++i;
      ++digits;
    }
  };
  skipDigits();
  if (i < value.size() && value[i] == '.') {
    ++i;
    skipDigits();
  }
  if (digits == 0 || i >= value.size() || (value[i] != 'e' && value[i] != 'E')) return false;
  ++i;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
  const std::size_t exponentStart = i;
  while (i < value.size() && IsDigit(value[i])) ++i;
  return i > exponentStart && i == value.size();
}

bool IsHex(std::string_view value) {
  // Only digits and upper-case A to F, with at least one letter: "1A" is hex, while "1234", "ff",
  // "0x1F" and "" are not.
  bool letter = false;
  for (const char c : value) {
    if (c >= 'A' && c <= 'F') {
      letter = true;
    } else if (!IsDigit(c)) {
      return false;
    }
  }
  return letter;
}

void EraseAll(std::string& s, char c) { s.erase(std::remove(s.begin(), s.end(), c), s.end()); }
void ReplaceAllChars(std::string& s, char from, char to) { std::replace(s.begin(), s.end(), from, to); }

// "1.234,50" gives "1234.50"; "75-" gives "-75".
void RewriteCommaDecimal(std::string& s) {
  // "1.234,50-" is cut at its first '-' to "1.234,50", gets "-" in front, loses the dots and gives
  // "-1234.50".
  if (!s.empty() && s.back() == '-') {
    s.resize(s.find('-'));
    s.insert(s.begin(), '-');
  }
  EraseAll(s, '.');
  ReplaceAllChars(s, ',', '.');
}

void ReadHex(std::string_view value, std::string& out) {
  const std::string_view digits = TrimView(value);
  std::uint64_t number = 0;
  // Base 16 takes lower-case digits as well, but no "0x" prefix or sign; past 64 bits it reports
  // out of range, which throws. "FF" gives "255", and 24 chars hold the 20 digits of the largest
  // value.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    throw Error("'" + std::string(value) + "' is not a valid hexadecimal number");
  }
  std::array<char, 24> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size(), number);
  out.assign(text.data(), written.ptr);
}

// The text after the wrapper's opening, without the ")" that closes it.
void Unwrap(std::string_view value, std::string_view opening, std::string& out) {
  const std::size_t at = value.find(opening);
  // Without the opening the whole value is used; "NumberLong(123) " gives "123".
  std::string_view inner = at == std::string_view::npos ? value : value.substr(at + opening.size());
  while (!inner.empty() && IsBlank(inner.back())) inner.remove_suffix(1);
  if (!inner.empty() && inner.back() == ')') inner.remove_suffix(1);
  out.assign(inner);
}

}  // namespace

TNumberFormat TNumberFormatParser::Classify(std::string_view value) const {
  if (IsCommaDecimal(value, FDecimalSeparator)) return TNumberFormat::nfNethedland;
  if (IsBooleanWord(LoweredTrim(value))) return TNumberFormat::nfBoolean;
  // Exponent numbers are made of hexadecimal digits too ("1E5"), but they are numbers.
  if (IsExponentNumber(value)) return TNumberFormat::nfNormal;
  if (IsHex(value)) return TNumberFormat::nfHex;
  const std::string_view trimmed = TrimView(value);
  if (StartsWith(trimmed, "$") || StartsWith(trimmed, "US$")) return TNumberFormat::nfDollar;
  if (StartsWith(trimmed, "NumberInt")) return TNumberFormat::nfNumberInt;
  if (StartsWith(trimmed, "NumberLong")) return TNumberFormat::nfNumberLong;
  return TNumberFormat::nfNormal;
}

void TNumberFormatParser::NormalizeInto(std::string_view value, TNumberFormat format, TNumberTarget target,
                                        std::string& out) const {
  const bool toDB = target == TNumberTarget::DB;
  switch (format) {
    case TNumberFormat::nfNethedland:
      out.assign(value);
      // A DB target in a ',' locale keeps the text as it is; every other case turns "1.234,50"
      // into "1234.50".
      if (!toDB || FDecimalSeparator != ',') RewriteCommaDecimal(out);
      break;
    case TNumberFormat::nfBoolean:
      // Any text that is not a true word gives "0", whether or not it is a boolean word.
      out.assign(IsTrueWord(LoweredTrim(value)) ? "1" : "0");
      break;
    case TNumberFormat::nfHex:
      ReadHex(value, out);
      break;
    case TNumberFormat::nfDollar: {
      const std::size_t dollar = value.find('$');
      // Takes the text after the first '$', so "US$12.50" gives "12.50".
      out.assign(dollar == std::string_view::npos ? value : value.substr(dollar + 1));
      break;
    }
    case TNumberFormat::nfNumberInt:
      Unwrap(value, "NumberInt(", out);
      break;
    case TNumberFormat::nfNumberLong:
      Unwrap(value, "NumberLong(", out);
      break;
    case TNumberFormat::nfNormal:
    case TNumberFormat::nfUndefined:
      // For DB in a ',' locale, dots become commas ("3.5" gives "3,5"); otherwise commas are
      // dropped, so "1,234,567" gives "1234567".
      if (toDB && FDecimalSeparator == ',') {
        out.assign(value);
        ReplaceAllChars(out, '.', ',');
      } else {
        // Copied without the thousands separators in one pass.
        out.resize(value.size());
        out.resize(
            static_cast<std::size_t>(std::remove_copy(value.begin(), value.end(), out.begin(), ',') - out.begin()));
      }
      break;
  }
  // For the DB target with a separator other than ',' or '.', every '.' becomes that separator,
  // whatever the notation.
  if (toDB && !IsBlank(FDecimalSeparator) && FDecimalSeparator != ',' && FDecimalSeparator != '.') {
    ReplaceAllChars(out, '.', FDecimalSeparator);
  }
  // Most numbers have neither quotes nor blanks at their ends: nothing to take off.
  const auto plainEnd = [](char c) { return c != '\'' && c != '"' && !IsBlank(c); };
  if (!out.empty() && plainEnd(out.front()) && plainEnd(out.back())) return;
  // Single quotes come off before double ones, one level each, and the trim runs last. So "'5'"
  // gives "5", but a value with blanks outside its quotes keeps the quotes.
  formats::DequoteInPlace(out, '\'');
  formats::DequoteInPlace(out, '"');
  TrimInPlace(out);
}

std::string TNumberFormatParser::Normalize(std::string_view value, TNumberFormat format, std::string_view mode) const {
  std::string out;
  NormalizeInto(value, format, NumberTargetOf(mode), out);
  return out;
}

bool TNumberFormatParser::ParseNumberInto(TNumberFormat& format, std::string_view value, TNumberTarget target,
                                          std::string& out) const {
  // Classify never returns nfUndefined, so only the first call for a column classifies it.
  const bool classified = format == TNumberFormat::nfUndefined;
  if (classified) format = Classify(value);
  NormalizeInto(value, format, target, out);
  return classified;
}

std::string TNumberFormatParser::ParseNumber(TNumberFormat& format, std::string_view value,
                                             std::string_view target) const {
  std::string out;
  ParseNumberInto(format, value, NumberTargetOf(target), out);
  return out;
}

}  // namespace corvina
