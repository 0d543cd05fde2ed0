/*
 * The MySQL date parser registers the formats whose values need reworking, rewrites values so that
 * str_to_date notation fits them, and turns format names into that notation. PreprocessValue runs
 * month and AM/PM translation first, then ISODate unwrapping, then the zone, weekday and fraction
 * cuts. The constructors build the base with TDeferTables and call FinishSetup afterwards, when
 * this final class's overrides are in effect for any virtual call it makes.
 */
#include "formats/MysqlDateFormatParser.h"

#include "base/Errors.h"
#include "formats/DateValue.h"
#include "formats/FormatText.h"
#include "platform/LocaleSettings.h"

namespace corvina {

using formats::ReplaceAll;

namespace {

// Format names compared without regard to case in AdjustSpecial and PreprocessValue;
// InitSpecialFormats registers neither of the two with "TZR" by name.
constexpr const char* kFraction7 = "yyyy-mm-dd hh24:mi:ss.fffffff";
constexpr const char* kFraction7Zone = "yyyy-mm-dd hh24:mi:ss.fffffff TZR";
constexpr const char* kSlashAmPmFirst = "yyyy/mm/dd AM hh:mi:ss";
constexpr const char* kDashAmPmFirst = "yyyy-mm-dd AM hh:mi:ss";
constexpr const char* kWeekdayYearLast = "dy mon dd hh24:mi:ss TZR yyyy";
constexpr const char* kWeekdayDate = "dy, dd mon yyyy";

[[noreturn]] void RaiseDoesNotFit(const std::string& value, const std::string& formatName) {
  throw Error("'" + value + "' does not fit the date format \"" + formatName + "\"");
}

void DropLastChar(std::string& value) {
  // Drops one code point, not one byte: "10:20:30.1234567" becomes "10:20:30.123456".
  if (!value.empty()) value.resize(formats::OffsetOfLastChars(value, 1));
}

// The zone step: the offset at the end, then a trailing "GMT" or "UTC" marker.
void StripZone(std::string& value) {
  const TZoneSpan zone = FindTrailingZone(value);
  // The offset goes first so that a marker before it becomes the end: "10:00:00 GMT+0100" gives
  // "10:00:00 GMT", then "10:00:00 " with the blank left in place.
  if (zone.Offset != std::string::npos) value.erase(zone.Offset, zone.Length);
  if (EndsWith(value, "GMT")) value.resize(value.find("GMT"));
  if (EndsWith(value, "UTC")) value.resize(value.find("UTC"));
}

// "2020/01/31 PM 10:20:30" becomes "2020/01/31 10:20:30 PM".
void MoveDesignatorToEnd(std::string& value, const std::string& formatName) {
  const std::size_t first = value.find(' ');
  const std::size_t next = first == std::string::npos ? first : value.find(' ', first + 1);
  if (next == std::string::npos) RaiseDoesNotFit(value, formatName);
  const std::string designator = value.substr(first, next - first);  // with its leading blank
  value.erase(value.find(designator), designator.size());
  value += designator;
}

// "Wed Mar 04 10:00:00 +0000 2020" becomes "Wed Mar 04 10:00:00 2020 +0000".
void MoveYearBeforeZone(std::string& value, const std::string& formatName) {
  // Positions count code points from the end: the year is the last four, and the zone is the five
  // before the blank that precedes the year. For the example, zoneAt 20, zoneEnd 25 and yearAt 26
  // give "Wed Mar 04 10:00:00 ", "2020", " ", "+0000".
  const std::size_t yearAt = formats::OffsetOfLastChars(value, 4);
  const std::size_t zoneEnd = formats::OffsetOfLastChars(value, 5);
  const std::size_t zoneAt = formats::OffsetOfLastChars(value, 10);
  if (zoneAt == std::string::npos) RaiseDoesNotFit(value, formatName);
  std::string reordered = value.substr(0, zoneAt);
  reordered.append(value, yearAt, std::string::npos);
  reordered += ' ';
  reordered.append(value, zoneAt, zoneEnd - zoneAt);
  value.swap(reordered);
}

// MySQL reads six fraction digits; a seventh is trailing text, which strict mode rejects.
void CutFractionToSixDigits(std::string& value) {
  constexpr std::size_t kDigits = 6;
  // Only the first run of more than six digits after a dot is cut, so "30.123456789" becomes
  // "30.123456"; dates such as "2020.01.31" have short runs and stay as they are.
  for (std::size_t dot = value.find('.'); dot != std::string::npos; dot = value.find('.', dot + 1)) {
    std::size_t end = dot + 1;
    while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
    if (end - dot - 1 > kDigits) {
      value.erase(dot + 1 + kDigits, end - dot - 1 - kDigits);
      return;
    }
  }
}

}  // namespace

TMysqlDateFormatParser::TMysqlDateFormatParser() : TMysqlDateFormatParser(LocaleSettings::Current()) {}

TMysqlDateFormatParser::TMysqlDateFormatParser(const LocaleSettings& locale)
    : TDateFormatParser(locale, TDeferTables{}) {
  FinishSetup();
}

void TMysqlDateFormatParser::InitSpecialFormats() {
  // Every table entry whose name holds "TZR", in any case, is special.
  for (const TDateFormatEntry& entry : DateFormatTable()) {
    if (Contains(UpperAscii(entry.Name), "TZR")) AddSpecialFormat(entry.Name);
  }
  AddSpecialFormat(kFraction7);
  AddSpecialFormat(kSlashAmPmFirst);
  AddSpecialFormat(kDashAmPmFirst);
  AddSpecialFormat(kWeekdayDate);
}

void TMysqlDateFormatParser::AdjustSpecial(std::string& value, const TDateValueFormat& format) const {
  const std::string& name = format.FormatName;
  if (SameTextAscii(name, kFraction7)) {
    DropLastChar(value);  // MySQL keeps six fraction digits
  } else if (SameTextAscii(name, kFraction7Zone)) {
    // The value before stripping goes into the message, since a value with nothing but a zone is
    // empty afterwards.
    const std::string original = value;
    StripZone(value);
    TrimInPlace(value);
    if (value.empty()) RaiseDoesNotFit(original, name);
    DropLastChar(value);
  } else if (SameTextAscii(name, kSlashAmPmFirst) || SameTextAscii(name, kDashAmPmFirst)) {
    MoveDesignatorToEnd(value, name);
  } else if (SameTextAscii(name, kWeekdayYearLast)) {
    MoveYearBeforeZone(value, name);
  }
}

void TMysqlDateFormatParser::PreprocessValue(std::string& value, const TDateValueFormat& format) {
  TranslateMonthNames(value, format);
  TranslateAmPm(value, format);
  if (format.Has(TDateValueFormat::kIsoDate)) {
    static constexpr std::string_view kOpen = "ISODate(\"";
    // ISODate("2020-01-31T10:00:00.000Z") gives 2020-01-31T10:00:00.000Z, and without the opening
    // or the closing the value becomes empty. The tail is erased first, so close stays a valid
    // index.
    const std::size_t open = value.find(kOpen);
    const std::size_t start = open == std::string::npos ? open : open + kOpen.size();
    const std::size_t close = start == std::string::npos ? start : value.find("\")", start);
    if (close == std::string::npos) {
      value.clear();
    } else {
      value.erase(close);
      value.erase(0, start);
    }
  }
  // AdjustSpecial already took the zone off this one; a second pass would eat fraction digits.
  if (format.Has(TDateValueFormat::kTimeZone) && !SameTextAscii(format.FormatName, kFraction7Zone)) {
    StripZone(value);
  }
  if (format.Has(TDateValueFormat::kWeekday)) {
    // Everything up to and including the first comma (kWeekdayComma) or blank goes, so "Wed, 04
    // Mar 2020" becomes "04 Mar 2020"; without one, nothing is cut.
    const std::size_t cut = value.find(format.Has(TDateValueFormat::kWeekdayComma) ? ',' : ' ');
    value.erase(0, cut == std::string::npos ? 0 : cut + 1);
    TrimInPlace(value);
  }
  // The database form "%Y-%m-%d %H:%i:%s.%f" stands for every fraction length, seven and nine
  // digits included, so the cut cannot be left to AdjustSpecial.
  if (format.Has(TDateValueFormat::kLongFraction)) CutFractionToSixDigits(value);
}

std::string TMysqlDateFormatParser::ToDBFormat(const std::string& formatName) const {
  std::string s = formatName;
  // Longer tokens come before their prefixes ("yyyy" before "yy", "hh24" before "hh"); "yyyy-mm-dd
  // hh24:mi:ss" gives "%Y-%m-%d %H:%i:%s".
  ReplaceAll(s, "yyyy", "%Y");
  ReplaceAll(s, "yy", "%y");
  ReplaceAll(s, "mm", "%m");
  ReplaceAll(s, "mon", "%M");
  ReplaceAll(s, "dy", "%w");
  ReplaceAll(s, "dd", "%d");
  ReplaceAll(s, "hh24", "%H");
  ReplaceAll(s, "hh", "%h");
  ReplaceAll(s, "mi", "%i");
  ReplaceAll(s, "ss", "%s");
  ReplaceAll(s, "AM", "%p");
  std::string collapsed;
  collapsed.reserve(s.size() + 2);
  // Each run of 'f' becomes one "%f", so "ss.fffffff" gives "%s.%f"; an 'f' anywhere else is
  // converted too.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 'f') {
      collapsed += s[i];
      continue;
    }
    collapsed += "%f";
    while (i + 1 < s.size() && s[i + 1] == 'f') ++i;
  }
  // An "%f" already in the name became "%%f" in the loop; this restores it.
  ReplaceAll(collapsed, "%%f", "%f");
  return collapsed;
}

std::string TMysqlDateFormatParser::ToSqlFormat(const std::string& formatName) const {
  std::string s = ToDBFormat(Contains(UpperAscii(formatName), "ISODATE")
                                 ? std::string("yyyy-mm-ddThh24:mi:ss.fffTZR")
                                 : formatName);
  ReplaceAll(s, kExcelDateTime, "%Y-%m-%d %H:%i:%s");
  ReplaceAll(s, kExcelDate, "%Y-%m-%d");
  ReplaceAll(s, kExcelTime, "%H:%i:%s");
  // Puts a leading designator after the time, as MoveDesignatorToEnd does to values: "%p %h:%i:%s"
  // becomes "%h:%i:%s %p".
  ReplaceAll(s, "%p %h:%i:%s", "%h:%i:%s %p");
  // MySQL refuses a designator beside a 24-hour clock ("hh24:mi:ss AM"): read the hour as 12-hour.
  if (Contains(s, "%p")) ReplaceAll(s, "%H", "%h");
  // Drops the zone markers and the weekday with its comma or blank, which PreprocessValue strips
  // from values; " TZR" precedes "TZR" so that the blank goes too. "dy, dd mon yyyy" gives "%d %M
  // %Y".
  for (const char* marker : {" TZR", "TZR", "GMT,", "%w,", "%w "}) ReplaceAll(s, marker, "");
  TrimInPlace(s);
  return s;
}

}  // namespace corvina
