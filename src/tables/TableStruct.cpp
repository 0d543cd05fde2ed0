/*
 * Holds one table's field list and per-field maps, and infers field types, date formats and number
 * fields from up to a few sample rows. Each field is matched to a source column by its position in
 * FieldNames, found without regard to case; a position beyond the first row's width raises an
 * error. Date formats come from the date parser chosen by SetDBType, which the constructor also
 * calls, so a parser always exists. The sample tests share one rule: skip empty and "N/A" values,
 * and require at least one remaining value.
 */
#include "tables/TableStruct.h"

#include <charconv>
#include <cstdint>

#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "base/TextUtil.h"
#include "db/DBObjectFactory.h"
#include "formats/DateFormatParser.h"
#include "platform/LocaleSettings.h"

namespace corvina {
namespace {

// A single value of this many characters or more makes the column a memo.
constexpr std::size_t kLongTextCharacters = 256;

// The parser of the database type, created by class name; the plain parser without a type.
std::unique_ptr<TDateFormatParser> CreateDateParser(const std::string& dbType) {
  if (dbType.empty()) return std::make_unique<TDateFormatParser>();
  return TRttiUtil::CreateAs<TDateFormatParser>(TDBKinds::ClassName(dbType, TDBKinds::kDateFormatParser),
                                                "TDateFormatParser");
}

bool Considered(const std::string& value) { return !value.empty() && !SameTextAscii(value, "N/A"); }

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long,
// counts as one character.
std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// A leading zero makes a code of the text ("08075"), which a number column would lose; "0" and
// "0.5" are numbers.
bool HasLeadingZero(std::string_view digits, char decimalSeparator) {
  return digits.size() > 1 && digits[0] == '0' && digits[1] != decimalSeparator;
}

template <class Int>
bool ReadsAsInteger(std::string_view text) {
  // A leading "+" is dropped because std::from_chars does not accept it for integers, while it
  // does read "-".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  if (HasLeadingZero(text.front() == '-' ? text.substr(1) : text, '.')) return false;
  Int value{};
  // The whole text must be read, and the value must fit Int: "3000000000" is out of int32 range,
  // so it fails IsInteger but can still pass IsFloat through int64.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// A decimal floating-point number with the given separator, optional sign and exponent, blanks
// around it allowed; no thousands separators.
bool ReadsAsFloat(std::string_view text, char decimalSeparator) {
  // Unlike ReadsAsInteger, blanks and tabs around the value are allowed here.
  text = TrimChars(text, " \t");
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !HasLeadingZero(text, decimalSeparator) && IsUnsignedDecimal(text, decimalSeparator);
}

// A date format in the server's notation that reads a time of day too.
bool HasTimeOfDay(const std::string& dbFormat) {
  for (const char* token : {"%H", "%h", "%i", "%s"}) {
    if (dbFormat.find(token) != std::string::npos) return true;
  }
  return dbFormat.find("ISODate") != std::string::npos;
}

template <class Test>
bool EveryConsidered(const TSampleRows& rows, std::size_t column, Test test) {
  bool any = false;
  for (const auto& row : rows) {
    if (column >= row.size() || !Considered(row[column])) continue;
    if (!test(row[column])) return false;
    any = true;
  }
  return any;
}

}  // namespace

namespace sample_test {

// This test looks at every value, including "N/A", and one long value is enough.
bool IsLongText(const TSampleRows& rows, std::size_t column) {
  for (const auto& row : rows) {
    if (column < row.size() && CharacterCount(row[column]) >= kLongTextCharacters) return true;
  }
  return false;
}

bool IsInteger(const TSampleRows& rows, std::size_t column) {
  return EveryConsidered(rows, column, [](const std::string& v) { return ReadsAsInteger<std::int32_t>(v); });
}

bool IsFloat(const TSampleRows& rows, std::size_t column, char decimalSeparator) {
  return EveryConsidered(rows, column, [decimalSeparator](const std::string& v) {
    return ReadsAsFloat(v, decimalSeparator) || ReadsAsInteger<std::int64_t>(v);
  });
}

// Always uses ".", whatever the locale, unlike the field-type path, which uses the locale's
// separator.
bool IsNumber(const TSampleRows& rows, std::size_t column) {
  return EveryConsidered(rows, column, [](const std::string& v) { return ReadsAsFloat(v, '.'); });
}

}  // namespace sample_test

TTableStruct::TTableStruct() { SetDBType({}); }

TTableStruct::~TTableStruct() = default;

void TTableStruct::SetDBType(const std::string& dbType) {
  FDBType = dbType;
  FDateParser = CreateDateParser(dbType);
}

// The database type and its date parser are kept.
void TTableStruct::ClearStruct() {
  FSchemaName.clear();
  FTableName.clear();
  FUpdateKey.clear();
  FConnections = 1;
  FLoadType = "Replace";
  FFieldNames.clear();
  FAllFieldNames.clear();
  FFieldTypes.Clear();
  FFieldDBTypes.Clear();
  FDateFormats.Clear();
  FNullIfValues.Clear();
  FNumberFields.Clear();
}

std::vector<std::string> TTableStruct::FieldTypeNames() const {
  std::vector<std::string> out;
  out.reserve(FFieldNames.size());
  for (const std::string& name : FFieldNames) {
    // A field without a type is written as ftUnknown.
    out.push_back(name + "=" + FieldTypeName(FFieldTypes.Value(name, TFieldType::ftUnknown)));
  }
  return out;
}

bool TTableStruct::IsDateField(const std::string& name) const {
  const TFieldType* type = FFieldTypes.Find(name);
  return type != nullptr && IsDateTimeType(*type);
}

bool TTableStruct::HasAutoDetectDateFormat() const {
  for (const auto& [name, format] : FDateFormats.Items()) {
    if (SameTextAscii(format, kAutoDetect)) return true;
  }
  return false;
}

std::size_t TTableStruct::ColumnOfField(const std::string& operation, const std::string& fieldName,
                                        const TSampleRows& rows) const {
  std::size_t index = 0;
  while (index < FFieldNames.size() && !SameTextAscii(FFieldNames[index], fieldName)) ++index;
  // The column count comes from the first row only; with no rows it is 0, so any field raises.
  const std::size_t columns = rows.empty() ? 0 : rows.front().size();
  if (index >= columns) {
    throw Error("TTableStruct." + operation + ", FieldName: " + fieldName + " FieldIndex: " + std::to_string(index) +
                " > " + " Source Column Count: " + std::to_string(columns) + " - 1");
  }
  return index;
}

std::string TTableStruct::DetectedDateFormat(const TSampleRows& rows, std::size_t column) const {
  const std::string format = FDateParser->DetectColumnFormat(rows, column);
  const std::string lower = LowerAscii(format);
  // Results reported as "cannot detect", Excel formats, and the exact formats "yyyymm" and
  // "yymmdd" count as no date.
  if (lower == "cannot detect" || lower.find("excel") != std::string::npos || format == "yyyymm" ||
      format == "yymmdd") {
    return {};
  }
  return FDateParser->ToDBFormat(format);
}

void TTableStruct::ReadSourceSample(const TSampleRows& rows) {
  std::vector<std::pair<std::string, std::string>> detected;
  // Results are gathered first and written afterwards, so FDateFormats is not changed while its
  // items are being walked.
  for (const auto& [name, format] : FDateFormats.Items()) {
    if (!SameTextAscii(format, kAutoDetect)) continue;
    const std::size_t column = ColumnOfField("ReadSourceSample", name, rows);
    detected.emplace_back(name, FDateParser->DetectColumnDBFormat(rows, column));
  }
  for (auto& [name, format] : detected) FDateFormats.Set(name, std::move(format));
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows) {
  // Both outputs are rebuilt from scratch, and a detected date format takes precedence over the
  // number test.
  FDateFormats.Clear();
  FNumberFields.Clear();
  for (const std::string& name : FFieldNames) {
    const std::size_t column = ColumnOfField("ReadSourceSampleForToFile", name, rows);
    std::string format = DetectedDateFormat(rows, column);
    if (!format.empty()) {
      FDateFormats.Set(name, std::move(format));
    } else if (sample_test::IsNumber(rows, column)) {
      FNumberFields.Add(name);
    }
  }
}

// Every field first gets ftString if it has no type, even when there are no rows. The tests then
// run in the order memo, date, integer, float, and the first match wins. A field that matches none
// keeps the type it already had.
void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows& rows) {
  for (const std::string& name : FFieldNames) {
    if (!FFieldTypes.Contains(name)) FFieldTypes.Set(name, TFieldType::ftString);
  }
  if (rows.empty()) return;
  const char separator = LocaleSettings::Current().DecimalSeparator;
  for (const std::string& name : FFieldNames) {
    const std::size_t column = ColumnOfField("ReadSourceSampleForFieldTypes", name, rows);
    if (sample_test::IsLongText(rows, column)) {
      FFieldTypes.Set(name, TFieldType::ftMemo);
    } else if (const std::string format = DetectedDateFormat(rows, column); !format.empty()) {
      FFieldTypes.Set(name, HasTimeOfDay(format) ? TFieldType::ftDateTime : TFieldType::ftDate);
    } else if (sample_test::IsInteger(rows, column)) {
      FFieldTypes.Set(name, TFieldType::ftInteger);
    } else if (sample_test::IsFloat(rows, column, separator)) {
      FFieldTypes.Set(name, TFieldType::ftFloat);
    }
  }
}

}  // namespace corvina
