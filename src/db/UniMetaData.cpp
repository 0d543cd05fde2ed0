#include "db/UniMetaData.h"

#include "base/Errors.h"

namespace corvina {

TUniMetaData::TUniMetaData(TUniConnection* connection) : FQuery(connection) {}

void TUniMetaData::Open() {
  if (FKind != kTables) throw Error("Unsupported metadata kind: " + FKind);
  // In MySQL the catalogue column is always "def" and a database is a schema: the catalogue
  // restriction only stands in for a missing schema restriction.
  std::string schema = FRestrictions.Value("TABLE_SCHEMA");
  if (schema.empty()) schema = FRestrictions.Value("TABLE_CATALOG");
  const std::string type = FRestrictions.Value("TABLE_TYPE");
  std::string sql =
      "select TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE from INFORMATION_SCHEMA.TABLES where 1=1";
  if (!schema.empty()) sql += " and TABLE_SCHEMA = :schema";
  if (!type.empty()) sql += " and TABLE_TYPE = :type";
  sql += " order by TABLE_NAME";
  FQuery.SetSQL(sql);
  if (!schema.empty()) FQuery.ParamByName("schema").SetAsString(schema);
  if (!type.empty()) FQuery.ParamByName("type").SetAsString(type);
  FQuery.Open();
}

}  // namespace corvina
