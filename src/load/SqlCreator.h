#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Object.h"
#include "formats/NumberFormatParser.h"
#include "tables/FieldTypes.h"
#include "tables/NameMap.h"

namespace corvina {

class TTableStruct;
class TDBHelper;
class TUniConnection;

// The TDBHelper of a database kind word or provider name, created by class name; this product
// has MySQL only, whose helper also serves an empty word.
std::unique_ptr<TDBHelper> NewDBHelper(const std::string& kindOrProvider);

// What a raw value becomes as a bound parameter. Text points into the raw value or into the
// caller's scratch text, so converting allocates nothing beyond what the conversion itself needs.
struct TParamValue {
  enum class TKind : std::uint8_t { Null, Integer, Float, Text };
  TKind Kind = TKind::Null;
  std::int64_t Int = 0;
  double Float = 0;
  std::string_view Text;
  // A date of a field whose format is detected per record: the conversion format of this value.
  std::string_view Format;

  static TParamValue OfInteger(std::int64_t value) { return {TKind::Integer, value, 0, {}, {}}; }
  static TParamValue OfFloat(double value) { return {TKind::Float, 0, value, {}, {}}; }
  static TParamValue OfText(std::string_view text) { return {TKind::Text, 0, 0, text, {}}; }
};

// Turns a destination table description into the statements that load rows, and raw text values
// into parameter values and SQL literals.
class TSqlCreator : public TObject {
 public:
  TSqlCreator();
  ~TSqlCreator() override;
  std::string ClassName() const override { return "TSqlCreator"; }

  // Borrowed; creates the helper of its database type.
  void SetTableStruct(TTableStruct* tableStruct);
  TTableStruct* TableStruct() const { return FTableStruct; }
  TDBHelper& Helper() const { return *FHelper; }
  // Literals are escaped on this connection (its character set and SQL mode) when it is open;
  // without one the portable backslash form is used. Borrowed.
  void SetConnection(TUniConnection* connection);
  // Literals of the last statements were escaped without a live connection.
  bool EscapedWithoutConnection() const { return FEscapedWithoutConnection; }

  // Numeric fields from a name -> type map (the source structure of a file writer).
  void SetNumericFieldsFromTypes(const TNameMap<TFieldType>& types);

  void Prepare();
  std::string InsertParamSql();
  std::string InsertSql() const;
  // InsertSql split for literal rows: the prefix up to and including "values", and the row
  // template (CR LF + the value list), so that prefix + template is the whole statement.
  void InsertSqlParts(std::string& prefix, std::string& rowTemplate) const;
  std::string UpdateSql() const;
  std::string UpsertSql() const;
  std::string StatementForMode();
  // The load type's statement for parameter arrays, in parts for literal rows: prefix + the row
  // template filled + suffix is the statement of one row. An insert or upsert has one value list
  // (an upsert updates each non-key field from the row's value, `VALUES(name)`, so no parameter
  // appears twice); an update is all template.
  void BatchSqlParts(std::string& prefix, std::string& rowTemplate, std::string& suffix) const;
  std::string BatchParamSql();
  std::string TruncateSql() const;
  std::string DeleteAllSql() const;
  std::string QualifiedTableName() const;
  std::string QuoteName(const std::string& name) const;

  std::int32_t FieldCount() const;
  const std::string& FieldName(std::int32_t fieldIndex) const;
  const std::string& ParamName(std::int32_t fieldIndex) const;
  TFieldType FieldType(std::int32_t fieldIndex) const;
  const std::string& ValueExpression(std::int32_t fieldIndex) const;
  // The parameter that carries the conversion format of a date field detected per record; empty
  // for every other field.
  const std::string& FormatParamName(std::int32_t fieldIndex) const;
  bool IsDateField(std::int32_t fieldIndex) const;
  bool IsNumberField(std::int32_t fieldIndex) const;
  bool IsLobField(std::int32_t fieldIndex) const;
  bool HasBlobField() const { return FHasBlobField; }
  bool HasLobFields() const;

  bool IsNullMarker(const std::string& fieldName, std::string_view value) const;
  bool IsNullMarker(std::int32_t fieldIndex, std::string_view value) const;
  static bool IsBlankDate(std::string_view value);
  // NULL on every path: "null", "(null)" or the field's NULL text.
  bool IsNullValue(std::int32_t fieldIndex, std::string_view value) const;
  // The value bound for the field (BIGINT as 64-bit integer when it fits, else text; DECIMAL as
  // its normalised text; floating point only for FLOAT and DOUBLE). Raises for text that cannot
  // be an integer, floating-point or boolean value of its column.
  TParamValue ParamValue(std::int32_t fieldIndex, std::string_view raw, std::string& scratch);

  // Classifies the field's notation on its first value, then normalises every value with it.
  std::string ParseNumber(std::int32_t fieldIndex, std::string_view value, TNumberTarget target);
  void ParseNumberInto(std::int32_t fieldIndex, std::string_view value, TNumberTarget target, std::string& out);
  // A boolean value as 1 or 0 (words of the number notations or an integer); raises for text that
  // reads as neither. Callers treat empty and "N/A" as NULL first.
  std::int64_t ParseBoolean(std::int32_t fieldIndex, std::string_view value);
  // The value text to send with the field's conversion format.
  std::string ConvertDate(const std::string& fieldName, const std::string& value) const;
  std::string ConvertDate(std::int32_t fieldIndex, const std::string& value) const;

  // Replaces the field's placeholder in the statement by the value's SQL literal. Placeholders
  // are found only outside quoted text and quoted names, so a value never alters another.
  virtual std::string FillLiteral(const std::string& statement, std::int32_t fieldIndex, const std::string& value);
  // The SQL literal of one raw value of the field ("null" for NULL).
  std::string Literal(std::int32_t fieldIndex, const std::string& value, bool* wholeExpression = nullptr);
  // A quoted, escaped string literal.
  std::string QuotedLiteral(std::string_view text);

  static std::string MakeUniqueName(const std::string& name, std::int32_t maxLength, std::int32_t suffixWidth);
  // The parameter name of a field name before duplicates are resolved.
  static std::string CleanParamName(const std::string& fieldName);

 private:
  struct TFieldInfo;
  void ComputeParamNames();
  void ClassifyFields();
  void ComputeExpressions();
  std::string DateExpression(TFieldInfo& field, TNameSet& usedNames) const;
  // The conversion format of one value of a field detected per record.
  const std::string& RecordSqlFormat(std::string_view value);
  std::string EscapeText(std::string_view text) const;
  const TFieldInfo& Field(std::int32_t fieldIndex) const;
  TFieldInfo& Field(std::int32_t fieldIndex);
  static bool IsNullText(const TFieldInfo& field, std::string_view value);
  void ParseFieldNumberInto(TFieldInfo& field, std::string_view value, TNumberTarget target, std::string& out);
  bool BackslashEscapes() const;

  TTableStruct* FTableStruct = nullptr;   // borrowed
  TUniConnection* FConnection = nullptr;  // borrowed
  std::unique_ptr<TDBHelper> FHelper;
  std::unique_ptr<TNumberFormatParser> FNumberParser;
  std::vector<TFieldInfo> FFields;
  TNameSet FDateFields;
  TNameSet FNumberFields;
  TNameSet FLobFields;
  TNameSet FNumericFromTypes;
  bool FHasBlobField = false;
  mutable bool FEscapedWithoutConnection = false;
  std::string FRecordFormat;
};

}  // namespace corvina
