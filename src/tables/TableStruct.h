#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "tables/FieldTypes.h"
#include "tables/NameMap.h"

namespace corvina {

class TDateFormatParser;

// Up to 10 rows of a source, each a list of field texts in source column order (the same alias
// as the date parser's).
using TSampleRows = std::vector<std::vector<std::string>>;

// One table as the loading code needs it: the fields written and their order, their field and
// column types, date formats, NULL texts and the load type. Fed with sample rows it infers field
// types, date formats and number fields.
class TTableStruct : public TObject {
 public:
  static constexpr const char* kAutoDetect = "auto detect";

  TTableStruct();
  ~TTableStruct() override;
  std::string ClassName() const override { return "TTableStruct"; }

  const std::string& DBType() const { return FDBType; }
  // Replaces DateParser by the parser of the database type.
  void SetDBType(const std::string& dbType);
  const std::string& SchemaName() const { return FSchemaName; }
  void SetSchemaName(std::string name) { FSchemaName = std::move(name); }
  const std::string& TableName() const { return FTableName; }
  void SetTableName(std::string name) { FTableName = std::move(name); }
  const std::string& LoadType() const { return FLoadType; }
  void SetLoadType(std::string loadType) { FLoadType = std::move(loadType); }
  const std::string& UpdateKey() const { return FUpdateKey; }
  void SetUpdateKey(std::string key) { FUpdateKey = std::move(key); }
  // Connections that write the rows at once (1: the destination connection alone).
  std::int32_t Connections() const { return FConnections; }
  void SetConnections(std::int32_t count) { FConnections = count; }

  const std::vector<std::string>& FieldNames() const { return FFieldNames; }
  void SetFieldNames(const std::vector<std::string>& names) { FFieldNames = names; }
  std::vector<std::string>& AllFieldNames() { return FAllFieldNames; }
  const std::vector<std::string>& AllFieldNames() const { return FAllFieldNames; }
  TNameMap<TFieldType>& FieldTypes() { return FFieldTypes; }
  const TNameMap<TFieldType>& FieldTypes() const { return FFieldTypes; }
  TNameMap<std::string>& FieldDBTypes() { return FFieldDBTypes; }
  const TNameMap<std::string>& FieldDBTypes() const { return FFieldDBTypes; }
  TNameMap<std::string>& DateFormats() { return FDateFormats; }
  const TNameMap<std::string>& DateFormats() const { return FDateFormats; }
  TNameMap<std::string>& NullIfValues() { return FNullIfValues; }
  const TNameMap<std::string>& NullIfValues() const { return FNullIfValues; }
  TNameSet& NumberFields() { return FNumberFields; }
  const TNameSet& NumberFields() const { return FNumberFields; }
  TDateFormatParser& DateParser() const { return *FDateParser; }

  // Schema, table and key empty, LoadType "Replace", every list emptied.
  void ClearStruct();
  // name=ftType for each of FieldNames.
  std::vector<std::string> FieldTypeNames() const;
  bool IsDateField(const std::string& name) const;
  // A date format still reads "auto detect": the writer needs sample rows.
  bool HasAutoDetectDateFormat() const;

  void ReadSourceSample(const TSampleRows& rows);
  void ReadSourceSampleForToFile(const TSampleRows& rows);
  void ReadSourceSampleForFieldTypes(const TSampleRows& rows);

  // The field type map of new tables ("ftInteger" -> "bigint").
  static std::string MapFieldType(const std::string& fieldTypeName);
  // The user's column type for text fields (the setting "DefaultFieldType"; empty for the map's
  // own), given by the application at start-up and whenever the setting is saved.
  static void SetDefaultFieldType(std::string columnType);
  static const std::string& DefaultFieldTypeSetting();
  // name=ftType entries -> name=column type, with the row-size rule of the database applied.
  std::vector<std::string> MapFieldTypes(const std::vector<std::string>& nameTypes) const;

 private:
  std::size_t ColumnOfField(const std::string& operation, const std::string& fieldName, const TSampleRows& rows) const;
  // The format the date test finds in the column, empty when it finds none.
  std::string DetectedDateFormat(const TSampleRows& rows, std::size_t column) const;

  std::string FDBType;
  std::string FSchemaName;
  std::string FTableName;
  std::string FLoadType = "Replace";
  std::string FUpdateKey;
  std::int32_t FConnections = 1;
  std::vector<std::string> FFieldNames;
  std::vector<std::string> FAllFieldNames;
  TNameMap<TFieldType> FFieldTypes;
  TNameMap<std::string> FFieldDBTypes;
  TNameMap<std::string> FDateFormats;
  TNameMap<std::string> FNullIfValues;
  TNameSet FNumberFields;
  std::unique_ptr<TDateFormatParser> FDateParser;
};

// The sample tests of a column, over the values that are neither empty nor "N/A".
namespace sample_test {
bool IsLongText(const TSampleRows& rows, std::size_t column);
bool IsInteger(const TSampleRows& rows, std::size_t column);
bool IsFloat(const TSampleRows& rows, std::size_t column, char decimalSeparator);
bool IsNumber(const TSampleRows& rows, std::size_t column);
}  // namespace sample_test

}  // namespace corvina
