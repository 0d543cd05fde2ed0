/*
 * Recognizes texts that mean "no date", turns spreadsheet serial numbers into MySQL date or time
 * text, and finds a time-zone offset at the end of a value. SerialNumberToText reads the number
 * with ReadSerial and checks its range. It then rounds to milliseconds and writes either a bare
 * time or a civil date from CivilFromSerialDays, zero-padded by AppendDigits. FindTrailingZone
 * tests suffixes among the last six characters with IsZone, which combines IsHour and
 * IsColonMinutes.
 */
#include "formats/DateValue.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/Errors.h"
#include "formats/FormatText.h"

namespace corvina {

bool IsBlankDate(std::string_view value) {
  // Every date value passes here: only the blanks of its length are compared, and only the
  // words among them without regard to case.
  switch (value.size()) {
    case 0:
      return true;
    case 1:
      return value == "-";
    case 2:
      return value == "--";
    case 3:
      return SameTextAscii(value, "N/A");
    case 4:
      return SameTextAscii(value, "null");
    case 10:
      return value == "1899-12-31" || value == "1900-01-01" || value == "00-00-0000";
    case 13:
      return value == "0/0/0 0:0:0.0";
    case 19:
      return value == "1899-12-31 00:00:00" || value == "1900-01-01 00:00:00";
    case 21:
      return value == "0000-00-00 00:00:00.0";
    default:
      return false;
  }
}

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr double kMinSerial = -693593.0;  // 0001-01-01
constexpr double kMaxDays = 2958465.0;    // 9999-12-31

// Days since 1899-12-30 to a civil date (proleptic Gregorian).
void CivilFromSerialDays(std::int64_t serialDays, int& year, unsigned& month, unsigned& day) {
  // Example: serial 43831 gives z 737730, era 5, doe 7245, yoe 19, doy 306 and mp 10, hence
  // 2020-01-01.
  const std::int64_t z = serialDays - 25569 + 719468;  // shift to days since 0000-03-01
  // Floor division, so negative counts fall into the previous 400-year era instead of rounding
  // toward zero.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  // Years here begin in March (mp 0 is March), so mp 10 and 11 are January and February, which
  // belong to the next civil year.
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

void AppendDigits(std::string& out, unsigned value, int width) {
  std::array<char, 8> digits{};
  // Zero-padded to exactly width digits, with higher digits dropped; width must not exceed 8, the
  // buffer size.
  for (int i = width - 1; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits.data(), static_cast<std::size_t>(width));
}

void AppendTime(std::string& out, std::int64_t msOfDay) {
  const auto seconds = static_cast<unsigned>(msOfDay / 1000);
  AppendDigits(out, seconds / 3600, 2);
  out += ':';
  AppendDigits(out, seconds / 60 % 60, 2);
  out += ':';
  AppendDigits(out, seconds % 60, 2);
}

double ReadSerial(std::string_view text) {
  text = TrimView(text);
  // std::from_chars accepts no leading '+', so it is removed first; it reads "." as the decimal
  // point whatever the locale.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
  return number;
}

[[noreturn]] void RaiseInvalidDateTime(std::string_view value) {
  throw Error("'" + std::string(value) + "' is not a valid date and time");
}

}  // namespace

void SerialNumberToText(std::string_view value, std::string& out) {
  const double serial = ReadSerial(value);
  // isfinite rejects the "inf" and "nan" that std::from_chars can read; accepted serials run from
  // -693593 up to but not including 2958466.
  if (!std::isfinite(serial) || serial < kMinSerial || serial >= kMaxDays + 1) RaiseInvalidDateTime(value);
  const std::int64_t ms = std::llround(serial * static_cast<double>(kMsPerDay));
  out.clear();
  // Serials below 1, negatives included, give only the time of the fraction's absolute value: 0.5
  // is 43200000 ms, "12:00:00", and -0.25 gives "06:00:00".
  if (serial < 1) {
    AppendTime(out, (ms < 0 ? -ms : ms) % kMsPerDay);
    return;
  }
  const std::int64_t days = ms / kMsPerDay;
  // Rounding to milliseconds can carry a serial just below 2958466 into the next day, past the
  // last date.
  if (static_cast<double>(days) > kMaxDays) RaiseInvalidDateTime(value);
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromSerialDays(days, year, month, day);
  AppendDigits(out, static_cast<unsigned>(year), 4);
  out += '-';
  AppendDigits(out, month, 2);
  out += '-';
  AppendDigits(out, day, 2);
  // A time is added only when the text has a "."; "43831" gives "2020-01-01" and "43831.5" gives
  // "2020-01-01 12:00:00".
  if (Contains(value, ".")) {
    out += ' ';
    AppendTime(out, ms % kMsPerDay);
  }
}

std::string SerialNumberToText(std::string_view value) {
  std::string out;
  SerialNumberToText(value, out);
  return out;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Hours: "2" 0-4, "1" 0-9, or an optional "0" and one digit.
bool IsHour(std::string_view h) {
  if (h.size() == 1) return IsDigit(h[0]);
  if (h.size() != 2 || !IsDigit(h[1])) return false;
  return h[0] == '0' || h[0] == '1' || (h[0] == '2' && h[1] <= '4');
}

// Optional colon, then optional minutes of one digit or of [0-5] and a digit.
bool IsColonMinutes(std::string_view rest) {
  if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  if (rest.empty()) return true;
  if (rest.size() == 1) return IsDigit(rest[0]);
  return rest.size() == 2 && rest[0] >= '0' && rest[0] <= '5' && IsDigit(rest[1]);
}

bool IsZone(std::string_view text) {
  // The sign is optional, so trailing digits such as "1030" match too. For "+05:30", hour "0"
  // fails (rest "5:30") and hour "05" passes (rest ":30").
  if (!text.empty() && (text.front() == '+' || text.front() == '|' || text.front() == '-')) text.remove_prefix(1);
  for (std::size_t hourLength = 1; hourLength <= 2 && hourLength <= text.size(); ++hourLength) {
    if (IsHour(text.substr(0, hourLength)) && IsColonMinutes(text.substr(hourLength))) return true;
  }
  return false;
}

}  // namespace

TZoneSpan FindTrailingZone(std::string_view value) {
  // "$" also matches before a final line feed, which the zone itself never contains.
  std::size_t end = value.size();
  if (end > 0 && value[end - 1] == '\n') --end;
  constexpr std::size_t kLongestZone = 6;  // sign, two hour digits, colon, two minute digits
  // Starting at the earliest position returns the longest suffix that is a zone; in "10:00 +0530"
  // the start at " +0530" fails and the next gives offset 6, length 5.
  for (std::size_t start = end > kLongestZone ? end - kLongestZone : 0; start < end; ++start) {
    if (IsZone(value.substr(start, end - start))) return {start, end - start};
  }
  return {};
}

}  // namespace corvina
