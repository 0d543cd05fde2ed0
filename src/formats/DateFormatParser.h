#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "formats/DateFormatDetector.h"
#include "formats/DateLocaleTranslator.h"

namespace corvina {

struct LocaleSettings;

// Up to 10 rows of a source, each a list of field texts in source column order.
using TSampleRows = std::vector<std::vector<std::string>>;

// A field's date format setting worked out once, so that preparing each value of the field
// needs no lookup: the format name and the steps its values go through.
struct TDateValueFormat {
  enum : std::uint16_t {
    kSpecial = 1 << 0,       // the variant adjusts these values first
    kSerial = 1 << 1,        // "Excel Date", "Excel Time", "Excel DateTime"
    kMonthNames = 1 << 2,    // name contains "MON" (any case)
    kAmPm = 1 << 3,          // name contains "AM"
    kIsoDate = 1 << 4,       // name contains "ISODate"
    kTimeZone = 1 << 5,      // name contains "TZR" or "ISODate"
    kWeekday = 1 << 6,       // name contains "dy"
    kWeekdayComma = 1 << 7,  // name contains "dy,"
    kLongFraction = 1 << 8,  // fraction of more than six digits ("fffffff")
  };

  std::string FormatName;
  bool DetectPerRecord = false;
  std::uint16_t Traits = 0;

  bool Has(std::uint16_t trait) const { return (Traits & trait) != 0; }
};

// Date format names of the system's notation: detection, conversion into the database's
// date-format notation, and preparing values so that the conversion format fits them.
class TDateFormatParser : public TObject {
 public:
  static constexpr const char* kDefaultFormat = "yyyy-mm-dd hh24:mi:ss";
  static constexpr const char* kDetectPerRecord = "detect per record";
  static constexpr const char* kAutoDetect = "Auto Detect";

  // The locale is the one in effect when the parser is created.
  TDateFormatParser();
  explicit TDateFormatParser(const LocaleSettings& locale);
  ~TDateFormatParser() override;
  std::string ClassName() const override { return "TDateFormatParser"; }

  // Variant operations, in slot order. Values are rewritten in place.
  virtual void InitSpecialFormats() {}
  virtual void AdjustSpecial(std::string& value, const TDateValueFormat& format) const;
  virtual void PreprocessValue(std::string& value, const TDateValueFormat& format);
  virtual std::string ToDBFormat(const std::string& formatName) const;
  virtual std::string DetectValueDBFormat(std::string_view value);
  virtual std::string ToSqlFormat(const std::string& formatName) const;

  std::string DefaultDBFormat() const { return ToDBFormat(kDefaultFormat); }

  // Empties the translation caches, then detects; "Cannot Detect" when no row matches.
  const std::string& DetectFormat(std::string_view value);
  // "CANNOT DETECT" when nothing is found; the last non-empty sample decides.
  std::string DetectColumnFormat(const TSampleRows& samples, std::size_t column);
  // In the database's notation; the default format when nothing is found.
  std::string DetectColumnDBFormat(const TSampleRows& samples, std::size_t column);

  // The text to send with the field's conversion format. Values that do not fit are sent as
  // they are; a value too short for a fixed-position rewrite throws Error.
  std::string PrepareValue(std::string_view value, const std::string& setting);
  // The per-field road: resolve the setting once, then prepare each value into a reused buffer
  // (which must not hold the value itself).
  TDateValueFormat ResolveSetting(const std::string& setting) const;
  void PrepareValueInto(const TDateValueFormat& format, std::string_view value, std::string& out);

  // "Auto Detect" followed by the distinct database forms of the table, in table order.
  const std::vector<std::string>& FormatChoices() const { return FChoices; }
  // The pattern of a format name (any case), empty for a name outside the table.
  std::string PatternOf(std::string_view formatName) const;
  // The format name a database form maps to (any case), empty when it maps to none.
  std::string FormatOfDBFormat(std::string_view dbFormat) const;
  bool IsSpecialFormat(std::string_view formatName) const;
  void ClearCaches();

  const TDateLocaleTranslator& Translator() const { return FTranslator; }

 protected:
  struct TDeferTables {};
  // For variants: the tables that depend on the variant's notation are built by FinishSetup,
  // which the variant's constructor calls once it is complete.
  TDateFormatParser(const LocaleSettings& locale, TDeferTables);
  void FinishSetup();
  void AddSpecialFormat(const std::string& formatName);

  // The month-name and AM/PM steps with their caches (which only save work).
  void TranslateMonthNames(std::string& value, const TDateValueFormat& format);
  void TranslateAmPm(std::string& value, const TDateValueFormat& format);

 private:
  TDateValueFormat FormatOfName(const std::string& formatName) const;
  const TDateValueFormat& FormatOfRow(int row) const;

  TDateFormatDetector FDetector;
  TDateLocaleTranslator FTranslator;
  std::vector<std::string> FSpecialFormats;
  std::vector<std::pair<std::string, std::string>> FDBFormatMap;  // database form -> format name
  std::vector<TDateValueFormat> FRowFormats;                      // one per table row, then "Cannot Detect"
  std::vector<std::string> FChoices;
  std::vector<std::string> FMonthNameCache;
  std::vector<std::string> FAmPmCache;
  std::string FLastSetting;  // PrepareValue resolves a setting once while it repeats
  TDateValueFormat FLastFormat;
  bool FHasLastSetting = false;
};

}  // namespace corvina
