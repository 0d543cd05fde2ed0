/*
 * Guesses a MySQL column type for one column of sample rows. ProposeColumnType trims the values
 * and keeps the non-empty ones. It then tries, in order, long text, a date format shared by every
 * value, and a plain number notation, and the first that fits sets the proposal; otherwise the
 * column stays string. The date and number tests both go through AllButOneToken, which accepts one
 * repeated short token without digits as the NULL text.
 */
#include "tables/ColumnTypeProposal.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "base/TextUtil.h"
#include "formats/DateFormatDetector.h"

namespace corvina {

namespace {

// Values this long or longer make the whole column a memo. The count is in UTF-8 characters, not
// bytes.
constexpr std::size_t kLongTextCharacters = 256;
// "int" up to a tenth of its range, so the next values have room.
constexpr std::int64_t kIntRoom = 214748364;
constexpr std::size_t kMaxDecimalDigits = 65;
constexpr std::size_t kMaxDecimalScale = 30;
constexpr std::size_t kMaxNullTokenLength = 12;

struct TNumberShape {
  bool Plain = false;     // digits with an optional "-" and one optional "." part
  bool Exponent = false;  // 1.5e3
  std::size_t IntegerDigits = 0;
  std::size_t Scale = 0;
};

// Scans one trimmed value from left to right, and Plain is set only when the whole text is used
// up. For "-12.50e+3" the sign is dropped, IntegerDigits is 2, Scale is 2 and Exponent is true.
// "12." stops at its empty fraction and "5e" at its missing exponent digits, so neither is plain.
TNumberShape ReadNumber(std::string_view text) {
  TNumberShape shape;
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  std::size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  shape.IntegerDigits = i;
  if (i == 0) return shape;
  // A leading zero makes a code of it ("08075"), except in "0" and "0.5".
  if (i > 1 && text.front() == '0') return shape;
  if (i < text.size() && text[i] == '.') {
    const std::size_t start = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    shape.Scale = i - start;
    if (shape.Scale == 0) return shape;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == start) return shape;
    shape.Exponent = true;
  }
  shape.Plain = i == text.size();
  return shape;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a multi-byte character
// counts once.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// A NULL candidate must be short and free of digits, so a stray number such as 0 or 999 can't
// become the NULL text.
bool CanBeNullToken(std::string_view value) {
  return value.size() <= kMaxNullTokenLength &&
         std::none_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The values that fail test: none, or one repeated token (then it is the NULL text), or more.
template <class Test>
bool AllButOneToken(const std::vector<std::string_view>& values, Test test, std::string& token) {
  // The values passed in are never empty, so an empty token means no value has failed yet. The
  // result is false when no value passes, so a column that holds only the token is neither a
  // number nor a date column.
  bool any = false;
  token.clear();
  for (const std::string_view value : values) {
    if (test(value)) {
      any = true;
    } else if (token.empty()) {
      if (!CanBeNullToken(value)) return false;
      token = std::string(value);
    } else if (value != token) {
      return false;
    }
  }
  return any;
}

bool UsableDateFormat(const std::string& name) {
  return name.find("Excel") == std::string::npos && name != "yyyymm" && name != "yymmdd";
}

// Takes the kind from the format name. "hh", "mi" or "ISODate" mark a time, and "yy", "dd" or
// "ISODate" mark a date. Both together give DateTime, a time alone gives Time, and anything else
// gives Date.
TFieldType DateFieldType(const std::string& name) {
  const bool time = name.find("hh") != std::string::npos || name.find("mi") != std::string::npos ||
                    name.find("ISODate") != std::string::npos;
  const bool date = name.find("yy") != std::string::npos || name.find("dd") != std::string::npos ||
                    name.find("ISODate") != std::string::npos;
  if (date && time) return TFieldType::ftDateTime;
  return time ? TFieldType::ftTime : TFieldType::ftDate;
}

// The first row of the format table that every value matches (the token aside).
int CommonDateFormat(const std::vector<std::string_view>& values, TDateFormatDetector& dates, std::string& token) {
  std::string_view first;
  for (const std::string_view value : values) {
    if (dates.DetectFormatIndex(value) != TDateFormatDetector::kNotDetected) {
      first = value;
      break;
    }
  }
  if (first.empty()) return TDateFormatDetector::kNotDetected;
  const auto& table = DateFormatTable();
  // Only rows from the first detected value's own index onward are tried. A row must be usable and
  // must match that value before the whole column is tested, and the first row that every value
  // matches (the token aside) wins.
  for (int row = dates.DetectFormatIndex(first); row < static_cast<int>(table.size()); ++row) {
    if (!UsableDateFormat(table[static_cast<std::size_t>(row)].Name) || !dates.Matches(first, row)) continue;
    if (AllButOneToken(
            values, [&](std::string_view v) { return dates.Matches(v, row); }, token))
      return row;
  }
  return TDateFormatDetector::kNotDetected;
}

// The precision is the integer digits plus the scale. A largest integer part of 12 with scale 3
// gives decimal(5,3).
std::string DecimalType(std::size_t integerDigits, std::size_t scale) {
  const std::size_t precision = std::max<std::size_t>(integerDigits, 1) + scale;
  return "decimal(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
}

bool NumberColumn(const std::vector<std::string_view>& values, TColumnTypeProposal& out) {
  std::string token;
  if (!AllButOneToken(
          values, [](std::string_view v) { return ReadNumber(v).Plain; }, token))
    return false;
  std::size_t integerDigits = 0;
  std::size_t scale = 0;
  bool exponent = false;
  bool fitsInt64 = true;
  std::int64_t largest = 0;
  for (const std::string_view value : values) {
    if (value == token) continue;
    const TNumberShape shape = ReadNumber(value);
    integerDigits = std::max(integerDigits, shape.IntegerDigits);
    scale = std::max(scale, shape.Scale);
    exponent = exponent || shape.Exponent;
    if (shape.Scale == 0 && !shape.Exponent) {
      std::int64_t n = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // Whole values are parsed to find the largest magnitude. INT64_MIN is set aside because
      // negating it overflows, and a value past int64 makes the column decimal(N,0).
      if (ec != std::errc() || end != value.data() + value.size() || n == INT64_MIN) {
        fitsInt64 = false;
      } else {
        largest = std::max(largest, n < 0 ? -n : n);
      }
    }
  }
  out.NullText = token;
  // The order of these tests decides the type. An exponent or too many digits gives double, then a
  // fraction or an int64 overflow gives decimal, and then the magnitude picks int or bigint. A
  // largest value of 3000000000, for example, gives bigint.
  if (exponent || integerDigits + scale > kMaxDecimalDigits || scale > kMaxDecimalScale) {
    out.FieldType = TFieldType::ftFloat;
    out.ColumnType = "double";
  } else if (scale > 0 || !fitsInt64) {
    out.FieldType = TFieldType::ftFMTBcd;
    out.ColumnType = DecimalType(integerDigits, scale);
  } else if (largest <= kIntRoom) {
    out.FieldType = TFieldType::ftInteger;
    out.ColumnType = "int";
  } else {
    out.FieldType = TFieldType::ftLargeint;
    out.ColumnType = "bigint";
  }
  return true;
}

}  // namespace

TColumnTypeProposal ProposeColumnType(const TSampleRows& rows, std::size_t column, TDateFormatDetector& dates) {
  TColumnTypeProposal out;
  // The proposal starts as the string type, which follows the user's default field type, and keeps
  // it when nothing below fits.
  out.ColumnType = TTableStruct::MapFieldType("ftString");
  std::vector<std::string_view> values;
  for (const auto& row : rows) {
    if (column >= row.size()) continue;
    const std::string_view value = TrimView(row[column]);
    if (!value.empty()) values.push_back(value);
  }
  if (values.empty()) return out;
  if (std::any_of(values.begin(), values.end(),
                  [](std::string_view v) { return CharacterCount(v) >= kLongTextCharacters; })) {
    out.FieldType = TFieldType::ftMemo;
    out.ColumnType = TTableStruct::MapFieldType("ftMemo");
    return out;
  }
  std::string token;
  // Dates are tried before numbers, so a column that fits both a date format and the number
  // notation becomes a date column.
  const int row = CommonDateFormat(values, dates, token);
  if (row != TDateFormatDetector::kNotDetected) {
    out.DateFormat = DateFormatTable()[static_cast<std::size_t>(row)].Name;
    out.FieldType = DateFieldType(out.DateFormat);
    out.ColumnType = TTableStruct::MapFieldType(FieldTypeName(out.FieldType));
    out.NullText = token;
    return out;
  }
  NumberColumn(values, out);
  return out;
}

}  // namespace corvina
