// TSqlCreator, second part: raw text values into parameter values and SQL literals. One set of
// rules serves the bound parameters of both executors and the literals of the replay and the SQL
// file, so a row loads the same way on every path.
#include <mysql.h>

#include <algorithm>
#include <charconv>

#include "base/Errors.h"
#include "base/Log.h"
#include "db/DBHelper.h"
#include "db/UniConnection.h"
#include "formats/DateFormatParser.h"
#include "formats/NumberFormatParser.h"
#include "load/SqlCreator.h"
#include "load/SqlCreatorFields.h"
#include "load/SqlText.h"
#include "tables/TableStruct.h"

namespace corvina {
namespace {

// Blanks are matched case-insensitively: "N/A", "-" and "NULL" all count as blank and become NULL.
bool IsBlankNumber(std::string_view trimmed) {
  static constexpr std::string_view kBlank[] = {"", "-", "--", "n/a", "na", "nan", "null"};
  // Every value of a number column passes here: longer texts than any blank go at once.
  if (trimmed.size() > 4) return false;
  for (const std::string_view blank : kBlank) {
    if (SameTextAscii(trimmed, blank)) return true;
  }
  return false;
}

// "(1,234)" is read from "1,234".
std::string_view InsideParentheses(std::string_view text) {
  // A plain loop: a library search costs more than it saves on texts this short.
  const auto found = std::find(text.begin(), text.end(), '(');
  // Without "(" the text is returned unchanged. Everything before "(" is dropped, and a missing
  // ")" keeps the rest of the text: "USD (12" gives "12".
  if (found == text.end()) return text;
  const auto open = static_cast<std::size_t>(found - text.begin());
  const std::size_t close = text.find(')', open + 1);
  return close == std::string_view::npos ? text.substr(open + 1) : text.substr(open + 1, close - open - 1);
}

// Each CR or LF becomes one blank, so the text keeps its length.
std::string WithoutLineBreaks(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

}  // namespace

// Static so that ParamValue, which holds the field already, asks it without a second lookup.
bool TSqlCreator::IsNullText(const TFieldInfo& field, std::string_view value) {
  // "null" and "(null)" match only in lower case; the field's own NULL text matches in any case.
  return value == "null" || value == "(null)" || (field.HasNullMarker && SameTextAscii(field.NullMarker, value));
}

bool TSqlCreator::IsNullValue(std::int32_t fieldIndex, std::string_view value) const {
  return IsNullText(Field(fieldIndex), value);
}

std::string TSqlCreator::ParseNumber(std::int32_t fieldIndex, std::string_view value, TNumberTarget target) {
  std::string out;
  ParseNumberInto(fieldIndex, value, target, out);
  return out;
}

void TSqlCreator::ParseNumberInto(std::int32_t fieldIndex, std::string_view value, TNumberTarget target,
                                  std::string& out) {
  ParseFieldNumberInto(Field(fieldIndex), value, target, out);
}

void TSqlCreator::ParseFieldNumberInto(TFieldInfo& field, std::string_view value, TNumberTarget target,
                                       std::string& out) {
  // field.NumberFormat starts undefined after Prepare and goes to the parser with every value of
  // the field. When the parser returns true, the notation now held is logged.
  if (FNumberParser->ParseNumberInto(field.NumberFormat, value, target, out)) {
    TLog::GetGlobal().Debug("In TSqlCreator.ParseNumber, " + field.Name + " => " +
                            std::string(NumberFormatName(field.NumberFormat)));
  }
}

std::int64_t TSqlCreator::ParseBoolean(std::int32_t fieldIndex, std::string_view value) {
  (void)fieldIndex;
  // The index is not used: no state of the field enters a boolean.
  const std::string_view trimmed = TrimView(value);
  // Each value is classified by itself: a column may mix "yes" with "1".
  const TNumberFormat format = FNumberParser->Classify(trimmed);
  std::string number;
  FNumberParser->NormalizeInto(trimmed, format, TNumberTarget::SQL, number);
  std::int64_t result = 0;
  // The normalised text must read as a 64-bit integer. The error quotes the value as given, not
  // its normalised form.
  if (!ReadInt64(number, result)) throw Error("'" + std::string(value) + "' is not a valid boolean value");
  return result;
}

std::string TSqlCreator::ConvertDate(const std::string& fieldName, const std::string& value) const {
  return FTableStruct->DateParser().PrepareValue(value, FTableStruct->DateFormats().Value(fieldName));
}

std::string TSqlCreator::ConvertDate(std::int32_t fieldIndex, const std::string& value) const {
  std::string out;
  FTableStruct->DateParser().PrepareValueInto(Field(fieldIndex).DateFormat, value, out);
  return out;
}

TParamValue TSqlCreator::ParamValue(std::int32_t fieldIndex, std::string_view raw, std::string& scratch) {
  TFieldInfo& field = Field(fieldIndex);
  TParamValue out;
  // The NULL texts are checked before anything else, so "null" is NULL even for large objects and
  // dates.
  if (IsNullText(field, raw)) return out;
  // Large objects are sent untrimmed and unconverted.
  if (field.IsLob) return TParamValue::OfText(raw);
  if (field.IsDate) {
    const std::string_view trimmed = TrimView(raw);
    if (IsBlankDate(trimmed)) return out;
    // The returned Text points into scratch, so it holds only until the caller reuses scratch.
    FTableStruct->DateParser().PrepareValueInto(field.DateFormat, trimmed, scratch);
    TParamValue date = TParamValue::OfText(scratch);
    // Format points into FRecordFormat, which the next per-record format detection overwrites.
    if (!field.FormatParamName.empty()) date.Format = RecordSqlFormat(trimmed);
    return date;
  }
  if (field.Kind == TBindKind::Boolean) {
    const std::string_view trimmed = TrimView(raw);
    if (trimmed.empty() || SameTextAscii(trimmed, "N/A")) return out;
    return TParamValue::OfInteger(ParseBoolean(fieldIndex, trimmed));
  }
  // Other non-number text is sent untrimmed.
  if (!field.IsNumber) return TParamValue::OfText(raw);
  const std::string_view trimmed = TrimView(raw);
  if (IsBlankNumber(trimmed)) return out;
  ParseFieldNumberInto(field, InsideParentheses(trimmed), TNumberTarget::SQL, scratch);
  switch (field.Kind) {
    case TBindKind::Integer: {
      std::int64_t value = 0;
      // Example: "1,234" normalises to "1234" and binds as the integer 1234.
      if (ReadInt64(scratch, value)) return TParamValue::OfInteger(value);
      // A BIGINT beyond 64 bits or not whole: the server decides on the text.
      if (field.Type == TFieldType::ftLargeint) return TParamValue::OfText(scratch);
      throw Error("'" + std::string(raw) + "' is not a valid integer value");
    }
    case TBindKind::Float: {
      double value = 0;
      const auto [end, ec] = std::from_chars(scratch.data(), scratch.data() + scratch.size(), value);
      // The whole text must parse, so "1.5x" or an empty result raises instead of binding a
      // partial number.
      if (ec != std::errc() || end != scratch.data() + scratch.size() || scratch.empty()) {
        throw Error("'" + std::string(raw) + "' is not a valid floating point value");
      }
      return TParamValue::OfFloat(value);
    }
    default:
      // Other number kinds, such as DECIMAL, are sent as their normalised text.
      return TParamValue::OfText(scratch);
  }
}

std::string TSqlCreator::Literal(std::int32_t fieldIndex, const std::string& value, bool* wholeExpression) {
  TFieldInfo& field = Field(fieldIndex);
  if (wholeExpression != nullptr) *wholeExpression = false;
  const bool isNull = IsNullValue(fieldIndex, value);
  // Date fields are checked before the general NULL test so that wholeExpression can be reported
  // for them.
  if (field.IsDate && !field.IsLob) {
    const std::string text = WithoutLineBreaks(TrimView(value));
    if (isNull || IsBlankDate(text)) {
      // A NULL date replaces the whole conversion expression, so the statement gets a plain null
      // instead of a null inside the conversion call.
      if (wholeExpression != nullptr) *wholeExpression = true;
      return "null";
    }
    // Stores this value's format for FillLiteral, which fills the format placeholder after the
    // value.
    if (!field.FormatParamName.empty()) FRecordFormat = RecordSqlFormat(text);
    return QuotedLiteral(ConvertDate(fieldIndex, text));
  }
  if (isNull) return "null";
  if (field.Kind == TBindKind::Boolean) {
    const std::string_view trimmed = TrimView(value);
    if (trimmed.empty() || SameTextAscii(trimmed, "N/A")) return "null";
    return std::to_string(ParseBoolean(fieldIndex, trimmed));
  }
  if (field.IsNumber && !field.IsLob) {
    const std::string text = WithoutLineBreaks(TrimView(value));
    if (IsBlankNumber(text)) return "null";
    const std::string number = ParseNumber(fieldIndex, InsideParentheses(text), TNumberTarget::SQL);
    // A plain numeric literal goes in unquoted; anything else is quoted and escaped.
    return IsPlainNumberLiteral(number) ? number : QuotedLiteral(number);
  }
  // Any other text is quoted as given, without trimming.
  return QuotedLiteral(value);
}

std::string TSqlCreator::FillLiteral(const std::string& statement, std::int32_t fieldIndex, const std::string& value) {
  bool whole = false;
  const std::string literal = Literal(fieldIndex, value, &whole);
  const TFieldInfo& field = Field(fieldIndex);
  // A NULL date replaces the field's whole expression; every other value replaces only its
  // placeholder.
  const std::string target = whole ? field.Expression : ":" + field.ParamName;
  std::string filled = ReplaceOutsideQuotes(statement, target, literal, BackslashEscapes());
  // FRecordFormat holds the format that Literal detected for this same value just above.
  if (!whole && !field.FormatParamName.empty()) {
    filled =
        ReplaceOutsideQuotes(filled, ":" + field.FormatParamName, QuotedLiteral(FRecordFormat), BackslashEscapes());
  }
  return filled;
}

const std::string& TSqlCreator::RecordSqlFormat(std::string_view value) {
  TDateFormatParser& parser = FTableStruct->DateParser();
  std::string name = parser.DetectFormat(value);
  // A value whose format cannot be detected uses the parser's default format.
  if (SameTextAscii(name, kCannotDetect)) name = TDateFormatParser::kDefaultFormat;
  FRecordFormat = parser.ToSqlFormat(name);
  // The reference is to a member, so the next call changes what it shows.
  return FRecordFormat;
}

std::string TSqlCreator::QuotedLiteral(std::string_view text) { return "'" + EscapeText(text) + "'"; }

std::string TSqlCreator::EscapeText(std::string_view text) const {
  // The flag is set here and never cleared here, so it reports any escape done without a live
  // connection since the object was made.
  if (FConnection == nullptr || !FConnection->Connected()) FEscapedWithoutConnection = true;
  return FHelper->EscapeLiteral(std::string(text));
}

bool TSqlCreator::BackslashEscapes() const {
  // Without a connection or handle the backslash form is assumed.
  if (FConnection == nullptr || FConnection->Handle() == nullptr) return true;
  unsigned status = 0;
  mariadb_get_infov(FConnection->Handle(), MARIADB_CONNECTION_SERVER_STATUS, &status);
  // True unless the server's NO_BACKSLASH_ESCAPES mode is on. ReplaceOutsideQuotes uses it to read
  // quoted text with the same escaping rules as the server.
  return (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
}

}  // namespace corvina
