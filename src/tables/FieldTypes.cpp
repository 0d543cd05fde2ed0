/*
 * Translates between field types, their names and MySQL result column metadata. It also sorts
 * field types into the value classes and bind kinds the loading code uses. One name table serves
 * lookups in both directions by linear search. The class predicates build on each other:
 * IsLargeObjectType is blob or memo, IsNumberType includes the integer class, and BindKindOf
 * checks large object, date-time and boolean before sorting the rest with a switch.
 */
#include "tables/FieldTypes.h"

#include <mysql.h>

#include <array>
#include <utility>

#include "base/TextUtil.h"

namespace corvina {
namespace {

// Each enum member has one row here. A member left out would be named "ftUnknown", and its name
// would read back as ftUnknown.
constexpr std::array<std::pair<TFieldType, const char*>, 33> kNames{{
    {TFieldType::ftUnknown, "ftUnknown"},
    {TFieldType::ftString, "ftString"},
    {TFieldType::ftSmallint, "ftSmallint"},
    {TFieldType::ftInteger, "ftInteger"},
    {TFieldType::ftWord, "ftWord"},
    {TFieldType::ftBoolean, "ftBoolean"},
    {TFieldType::ftFloat, "ftFloat"},
    {TFieldType::ftCurrency, "ftCurrency"},
    {TFieldType::ftBCD, "ftBCD"},
    {TFieldType::ftDate, "ftDate"},
    {TFieldType::ftTime, "ftTime"},
    {TFieldType::ftDateTime, "ftDateTime"},
    {TFieldType::ftBytes, "ftBytes"},
    {TFieldType::ftVarBytes, "ftVarBytes"},
    {TFieldType::ftAutoInc, "ftAutoInc"},
    {TFieldType::ftBlob, "ftBlob"},
    {TFieldType::ftMemo, "ftMemo"},
    {TFieldType::ftGraphic, "ftGraphic"},
    {TFieldType::ftFmtMemo, "ftFmtMemo"},
    {TFieldType::ftFixedChar, "ftFixedChar"},
    {TFieldType::ftWideString, "ftWideString"},
    {TFieldType::ftLargeint, "ftLargeint"},
    {TFieldType::ftOraBlob, "ftOraBlob"},
    {TFieldType::ftOraClob, "ftOraClob"},
    {TFieldType::ftTimeStamp, "ftTimeStamp"},
    {TFieldType::ftFMTBcd, "ftFMTBcd"},
    {TFieldType::ftWideMemo, "ftWideMemo"},
    {TFieldType::ftLongWord, "ftLongWord"},
    {TFieldType::ftShortint, "ftShortint"},
    {TFieldType::ftByte, "ftByte"},
    {TFieldType::ftExtended, "ftExtended"},
    {TFieldType::ftTimeStampOffset, "ftTimeStampOffset"},
    {TFieldType::ftSingle, "ftSingle"},
}};

// Character set number 63 is MySQL's binary set, so text column types with it hold bytes, not
// characters.
constexpr unsigned kBinaryCharset = 63;
// Precision and scale that still fit the small decimal type; wider decimals are FMTBcd.
constexpr unsigned long kMaxBcdPrecision = 18;

}  // namespace

std::string FieldTypeName(TFieldType type) {
  for (const auto& [t, name] : kNames) {
    if (t == type) return name;
  }
  return "ftUnknown";
}

TFieldType FieldTypeFromName(std::string_view name) {
  for (const auto& [t, text] : kNames) {
    if (SameTextAscii(name, text)) return t;
  }
  return TFieldType::ftUnknown;
}

TFieldType FieldTypeOfMysqlColumn(int mysqlType, unsigned flags, unsigned long length, unsigned charsetNr) {
  // The unsigned flag affects only the TINY, SHORT and LONG cases, and the binary test affects
  // only the string and blob cases.
  const bool isUnsigned = (flags & UNSIGNED_FLAG) != 0;
  const bool binary = charsetNr == kBinaryCharset;
  switch (static_cast<enum_field_types>(mysqlType)) {
    // Length is checked before the sign, so TINYINT(1) is Boolean whether it is signed or not.
    case MYSQL_TYPE_TINY:
      if (length == 1) return TFieldType::ftBoolean;  // TINYINT(1), the BOOLEAN of MySQL
      return isUnsigned ? TFieldType::ftByte : TFieldType::ftShortint;
    case MYSQL_TYPE_SHORT:
      return isUnsigned ? TFieldType::ftWord : TFieldType::ftSmallint;
    case MYSQL_TYPE_INT24:
      return TFieldType::ftInteger;
    case MYSQL_TYPE_LONG:
      // The sign wins over auto-increment, so an unsigned auto-increment INT is LongWord, not
      // AutoInc.
      if (isUnsigned) return TFieldType::ftLongWord;
      return (flags & AUTO_INCREMENT_FLAG) != 0 ? TFieldType::ftAutoInc : TFieldType::ftInteger;
    // BIGINT, with or without auto-increment, and BIT both become Largeint.
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_BIT:
      return TFieldType::ftLargeint;
    case MYSQL_TYPE_YEAR:
      return TFieldType::ftSmallint;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return TFieldType::ftFloat;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      // length is the display width: precision plus sign and point
      return length <= kMaxBcdPrecision + 2 ? TFieldType::ftBCD : TFieldType::ftFMTBcd;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return TFieldType::ftDate;
    case MYSQL_TYPE_TIME:
      return TFieldType::ftTime;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
      return TFieldType::ftDateTime;
    case MYSQL_TYPE_STRING:
      // ENUM and SET columns that are reported as STRING keep ftString even with the binary set.
      return binary && (flags & (ENUM_FLAG | SET_FLAG)) == 0 ? TFieldType::ftBytes : TFieldType::ftString;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
      // VARCHAR and VAR_STRING with the binary set become VarBytes, which IsBlobType counts as
      // blob, unlike the fixed Bytes that comes from STRING.
      return binary ? TFieldType::ftVarBytes : TFieldType::ftString;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
      return TFieldType::ftString;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      // Blob types split by character set: binary gives Blob, and text (TEXT columns) gives Memo.
      return binary ? TFieldType::ftBlob : TFieldType::ftMemo;
    case MYSQL_TYPE_GEOMETRY:
      // Geometry values are kept as binary Blob, and JSON as Memo text.
      return TFieldType::ftBlob;
    case MYSQL_TYPE_JSON:
      return TFieldType::ftMemo;
    // Types not listed here are Unknown, and BindKindOf then binds them as text.
    default:
      return TFieldType::ftUnknown;
  }
}

// This class is narrower than the integer bind kind: Largeint, Shortint, Byte and LongWord are not
// in it.
bool IsIntegerType(TFieldType type) {
  return type == TFieldType::ftSmallint || type == TFieldType::ftInteger || type == TFieldType::ftWord ||
         type == TFieldType::ftAutoInc;
}

// Beside the listed types, the other numeric columns MySQL reports (unsigned integers, wide
// decimals, single and extended floats) are numbers too, so their values are normalised alike.
bool IsNumberType(TFieldType type) {
  return IsIntegerType(type) || type == TFieldType::ftFloat || type == TFieldType::ftCurrency ||
         type == TFieldType::ftBCD || type == TFieldType::ftLargeint || type == TFieldType::ftShortint ||
         type == TFieldType::ftFMTBcd || type == TFieldType::ftLongWord || type == TFieldType::ftByte ||
         type == TFieldType::ftSingle || type == TFieldType::ftExtended;
}

bool IsFloatType(TFieldType type) {
  return type == TFieldType::ftFloat || type == TFieldType::ftCurrency || type == TFieldType::ftBCD ||
         type == TFieldType::ftLargeint;
}

bool IsBooleanType(TFieldType type) { return type == TFieldType::ftBoolean; }

bool IsDateTimeType(TFieldType type) {
  return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime ||
         type == TFieldType::ftTimeStamp || type == TFieldType::ftTimeStampOffset;
}

bool IsBlobType(TFieldType type) {
  return type == TFieldType::ftVarBytes || type == TFieldType::ftBlob || type == TFieldType::ftGraphic ||
         type == TFieldType::ftOraBlob;
}

bool IsMemoType(TFieldType type) {
  return type == TFieldType::ftMemo || type == TFieldType::ftFmtMemo || type == TFieldType::ftOraClob ||
         type == TFieldType::ftWideMemo;
}

// Large objects are bound as LargeObject in BindKindOf before any other check is made.
bool IsLargeObjectType(TFieldType type) { return IsBlobType(type) || IsMemoType(type); }

TBindKind BindKindOf(TFieldType type) {
  // ftBytes is not a blob type here, so it reaches the switch and binds as text, as do String,
  // WideString, FixedChar and Unknown.
  if (IsLargeObjectType(type)) return TBindKind::LargeObject;
  if (IsDateTimeType(type)) return TBindKind::DateTime;
  if (IsBooleanType(type)) return TBindKind::Boolean;
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftLongWord:
      return TBindKind::Integer;
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftCurrency:
      return TBindKind::Decimal;
    case TFieldType::ftFloat:
    case TFieldType::ftSingle:
    case TFieldType::ftExtended:
      return TBindKind::Float;
    default:
      return TBindKind::Text;
  }
}

}  // namespace corvina
