#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvina {

// The data-set field types a column can have, named as the session files and logs spell them
// ("ftString"). Only the members this product meets are listed.
enum class TFieldType : std::uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftOraBlob,
  ftOraClob,
  ftTimeStamp,
  ftFMTBcd,
  ftWideMemo,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftTimeStampOffset,
  ftSingle,
};

// "ftString" for ftString; FieldTypeFromName reads the same names without regard to case and
// gives ftUnknown for any other text.
std::string FieldTypeName(TFieldType type);
TFieldType FieldTypeFromName(std::string_view name);

// The column type of a MySQL result column, as the client library reports it (MYSQL_FIELD's
// type, flags, length in bytes and character set number).
TFieldType FieldTypeOfMysqlColumn(int mysqlType, unsigned flags, unsigned long length, unsigned charsetNr);

// The value classes of the loading code.
bool IsIntegerType(TFieldType type);    // Smallint, Integer, Word, AutoInc
// integer class plus Float, Currency, BCD, Largeint, Shortint (and FMTBcd, LongWord, Byte, Single,
// Extended)
bool IsNumberType(TFieldType type);
bool IsFloatType(TFieldType type);      // Float, Currency, BCD, Largeint
bool IsBooleanType(TFieldType type);    // Boolean
bool IsDateTimeType(TFieldType type);   // Date, Time, DateTime, TimeStamp, TimeStampOffset
bool IsBlobType(TFieldType type);       // VarBytes, Blob, Graphic, OraBlob
bool IsMemoType(TFieldType type);       // Memo, FmtMemo, OraClob, WideMemo
bool IsLargeObjectType(TFieldType type);

// How a value of the type travels as a bound parameter: 64-bit integer (text when it does not fit),
// exact decimal text, floating point (FLOAT and DOUBLE columns only), or text.
enum class TBindKind : std::uint8_t { Text, Integer, Decimal, Float, Boolean, DateTime, LargeObject };
TBindKind BindKindOf(TFieldType type);

}  // namespace corvina
