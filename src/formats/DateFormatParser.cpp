/*
 * Turns the shared format table into per-parser lookups and uses them to detect formats and
 * prepare values. FinishSetup builds the choice list, the database-form-to-name map and one
 * precomputed TDateValueFormat per table row. PrepareValue resolves a field's setting once while
 * it repeats, and PrepareValueInto then runs the special or serial step and the PreprocessValue
 * hook. Variants change results through the virtual hooks, ToDBFormat above all.
 */
#include "formats/DateFormatParser.h"

#include <algorithm>

#include "formats/DateValue.h"
#include "formats/FormatText.h"
#include "platform/LocaleSettings.h"

namespace corvina {


TDateFormatParser::TDateFormatParser() : TDateFormatParser(LocaleSettings::Current()) {}

// Virtual calls made inside this constructor reach this class's own hooks. Variants therefore use
// the deferring constructor and call FinishSetup themselves once they are complete.
TDateFormatParser::TDateFormatParser(const LocaleSettings& locale) : TDateFormatParser(locale, TDeferTables{}) {
  FinishSetup();
}

TDateFormatParser::TDateFormatParser(const LocaleSettings& locale, TDeferTables) : FTranslator(locale) {}

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::FinishSetup() {
  // InitSpecialFormats runs first because FormatOfName reads the special list when it sets each
  // row's traits; names added after FinishSetup never reach FRowFormats.
  InitSpecialFormats();
  const auto& table = DateFormatTable();
  FDBFormatMap.clear();
  FRowFormats.clear();
  FChoices.assign(1, kAutoDetect);
  for (const TDateFormatEntry& entry : table) {
    std::string dbFormat = ToDBFormat(entry.Name);
    // Choices are deduplicated by exact text, while the map below compares without case. Two forms
    // that differ only in case therefore give two choices but only one map key.
    if (std::find(FChoices.begin(), FChoices.end(), dbFormat) == FChoices.end()) FChoices.push_back(dbFormat);
    // A later row replaces an earlier one with the same form (keys compare without case).
    const auto same = std::find_if(FDBFormatMap.begin(), FDBFormatMap.end(),
                                   [&](const auto& item) { return SameTextAscii(item.first, dbFormat); });
    if (same != FDBFormatMap.end()) {
      same->second = entry.Name;
    } else {
      FDBFormatMap.emplace_back(std::move(dbFormat), entry.Name);
    }
    // Entry i belongs to table row i, the index DetectFormatIndex returns; the entry pushed after
    // the loop is what FormatOfRow gives for kNotDetected.
    FRowFormats.push_back(FormatOfName(entry.Name));
  }
  FRowFormats.push_back(FormatOfName(kCannotDetect));
}

void TDateFormatParser::AddSpecialFormat(const std::string& formatName) {
  if (!IsSpecialFormat(formatName)) FSpecialFormats.push_back(formatName);
}

bool TDateFormatParser::IsSpecialFormat(std::string_view formatName) const {
  return std::any_of(FSpecialFormats.begin(), FSpecialFormats.end(),
                     [&](const std::string& special) { return SameTextAscii(special, formatName); });
}

void TDateFormatParser::AdjustSpecial(std::string& value, const TDateValueFormat& format) const {
  (void)value;
  (void)format;
}

void TDateFormatParser::PreprocessValue(std::string& value, const TDateValueFormat& format) {
  (void)value;
  (void)format;
}

std::string TDateFormatParser::ToDBFormat(const std::string& formatName) const { return formatName; }

std::string TDateFormatParser::ToSqlFormat(const std::string& formatName) const { return formatName; }

std::string TDateFormatParser::DetectValueDBFormat(std::string_view value) {
  const std::string& name = DetectFormat(value);
  if (SameTextAscii(name, kCannotDetect)) return DefaultDBFormat();
  return ToDBFormat(name);
}

const std::string& TDateFormatParser::DetectFormat(std::string_view value) {
  ClearCaches();
  return FDetector.DetectFormat(value);
}

void TDateFormatParser::ClearCaches() {
  FMonthNameCache.clear();
  FAmPmCache.clear();
}

// Only the first row's width is checked, and shorter rows and empty texts are skipped. Each
// remaining text overwrites the answer, so "2020-01-05" followed by "junk" gives "Cannot Detect".
std::string TDateFormatParser::DetectColumnFormat(const TSampleRows& samples, std::size_t column) {
  std::string answer = "CANNOT DETECT";
  if (samples.empty() || column >= samples.front().size()) return answer;
  for (const auto& row : samples) {
    if (column < row.size() && !row[column].empty()) answer = DetectFormat(row[column]);
  }
  return answer;
}

// As DetectColumnFormat, but "N/A" in any case also counts as empty. The default is returned as it
// stands because it is already in database notation.
std::string TDateFormatParser::DetectColumnDBFormat(const TSampleRows& samples, std::size_t column) {
  const std::string defaultFormat = DefaultDBFormat();
  std::string answer = defaultFormat;
  if (samples.empty() || column >= samples.front().size()) return answer;
  for (const auto& row : samples) {
    if (column >= row.size() || row[column].empty() || SameTextAscii(row[column], "N/A")) continue;
    answer = DetectFormat(row[column]);
  }
  if (SameTextAscii(answer, kCannotDetect)) answer = defaultFormat;
  if (answer != defaultFormat) answer = ToDBFormat(answer);
  return answer;
}

std::string TDateFormatParser::PatternOf(std::string_view formatName) const {
  for (const TDateFormatEntry& entry : DateFormatTable()) {
    if (SameTextAscii(entry.Name, formatName)) return entry.Pattern;
  }
  return {};
}

std::string TDateFormatParser::FormatOfDBFormat(std::string_view dbFormat) const {
  for (const auto& [form, name] : FDBFormatMap) {
    if (SameTextAscii(form, dbFormat)) return name;
  }
  return {};
}

// Traits come from substring tests that are all case-sensitive except the month test. "dy, dd mon
// yyyy hh24:mi:ss TZR" gets month names, time zone, weekday and weekday comma. Six f's miss the
// long-fraction test, which needs seven.
TDateValueFormat TDateFormatParser::FormatOfName(const std::string& formatName) const {
  TDateValueFormat format;
  format.FormatName = formatName;
  auto set = [&](std::uint16_t trait, bool on) {
    if (on) format.Traits |= trait;
  };
  set(TDateValueFormat::kSpecial, IsSpecialFormat(formatName));
  set(TDateValueFormat::kSerial, formatName == kExcelDateTime || formatName == kExcelDate || formatName == kExcelTime);
  set(TDateValueFormat::kMonthNames, Contains(UpperAscii(formatName), "MON"));
  set(TDateValueFormat::kAmPm, Contains(formatName, "AM"));
  set(TDateValueFormat::kIsoDate, Contains(formatName, kIsoDateFormat));
  set(TDateValueFormat::kTimeZone, Contains(formatName, "TZR") || Contains(formatName, kIsoDateFormat));
  set(TDateValueFormat::kWeekday, Contains(formatName, "dy"));
  set(TDateValueFormat::kWeekdayComma, Contains(formatName, "dy,"));
  set(TDateValueFormat::kLongFraction, Contains(formatName, "fffffff"));
  return format;
}

const TDateValueFormat& TDateFormatParser::FormatOfRow(int row) const {
  return row == TDateFormatDetector::kNotDetected ? FRowFormats.back() : FRowFormats[static_cast<std::size_t>(row)];
}

// A database form is mapped back to its format name, and a setting the map lacks is taken as a
// format name itself. "detect per record" carries no traits because each value is then detected on
// its own.
TDateValueFormat TDateFormatParser::ResolveSetting(const std::string& setting) const {
  if (SameTextAscii(setting, kDetectPerRecord)) {
    TDateValueFormat format;
    format.FormatName = setting;
    format.DetectPerRecord = true;
    return format;
  }
  std::string name = FormatOfDBFormat(setting);
  return FormatOfName(name.empty() ? setting : name);
}

void TDateFormatParser::PrepareValueInto(const TDateValueFormat& format, std::string_view value, std::string& out) {
  out.assign(value);
  if (value.empty()) return;
  const TDateValueFormat* resolved = &format;
  // The caches are emptied for every value here, so a locale check made for one record is not
  // reused for the next.
  if (format.DetectPerRecord) {
    ClearCaches();
    resolved = &FormatOfRow(FDetector.DetectFormatIndex(value));
  }
  // A special format takes precedence over the serial conversion, which reads the original value
  // rather than out; PreprocessValue runs for every non-empty value.
  if (resolved->Has(TDateValueFormat::kSpecial)) {
    AdjustSpecial(out, *resolved);
  } else if (resolved->Has(TDateValueFormat::kSerial)) {
    SerialNumberToText(value, out);
  }
  PreprocessValue(out, *resolved);
}

std::string TDateFormatParser::PrepareValue(std::string_view value, const std::string& setting) {
  // The flag is needed because FLastSetting starts empty: without it, a first call with an empty
  // setting would use the unresolved FLastFormat.
  if (!FHasLastSetting || setting != FLastSetting) {
    FLastFormat = ResolveSetting(setting);
    FLastSetting = setting;
    FHasLastSetting = true;
  }
  std::string out;
  PrepareValueInto(FLastFormat, value, out);
  return out;
}

// Only names with the trait ever enter a cache, so the trait is tested first.
void TDateFormatParser::TranslateMonthNames(std::string& value, const TDateValueFormat& format) {
  if (!format.Has(TDateValueFormat::kMonthNames)) return;
  const bool cached =
      std::find(FMonthNameCache.begin(), FMonthNameCache.end(), format.FormatName) != FMonthNameCache.end();
  if (!cached) {
    // A value without locale names is not cached, so the next value of this format is checked
    // again. Once one value had them, later values of that format are translated unchecked until
    // the caches are emptied.
    if (!FTranslator.HasLocaleMonthName(value)) return;
    FMonthNameCache.push_back(format.FormatName);
  }
  FTranslator.ToEnglishMonthNamesInPlace(value);
}

void TDateFormatParser::TranslateAmPm(std::string& value, const TDateValueFormat& format) {
  if (!format.Has(TDateValueFormat::kAmPm)) return;
  const bool cached = std::find(FAmPmCache.begin(), FAmPmCache.end(), format.FormatName) != FAmPmCache.end();
  if (!cached) {
    if (!FTranslator.HasLocaleAmPm(value)) return;
    FAmPmCache.push_back(format.FormatName);
  }
  FTranslator.ToEnglishAmPmInPlace(value);
}

}  // namespace corvina
