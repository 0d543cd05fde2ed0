/*
 * Describes a destination table by reading it from a MySQL connection, which is either set
 * directly or taken from a factory. Dictionary() uses the factory's dictionary or builds one of
 * its own for the connection's provider. FillStruct reads the catalogue column types through that
 * dictionary, then runs a zero-row select to get the column names and field types.
 */
#include "tables/DBTableStruct.h"

#include <mysql.h>

#include "base/Errors.h"
#include "base/Log.h"
#include "base/RttiUtil.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"

namespace corvina {

TDBTableStruct::TDBTableStruct() = default;
TDBTableStruct::~TDBTableStruct() = default;

void TDBTableStruct::SetFactory(TDBObjectFactory* factory) {
  FFactory = factory;
  if (factory != nullptr) SetDBType(TDBKinds::Normalize(factory->KindText()));
}

void TDBTableStruct::SetConnection(TUniConnection* connection) {
  FConnection = connection;
  FOwnDictionary.reset();
  // Dropping the own dictionary makes the next Dictionary() build one for the new connection.
  // DBType is filled only when empty, so a kind already set from a factory is kept.
  if (connection != nullptr && DBType().empty()) SetDBType(TDBKinds::Normalize(connection->ProviderName()));
}

TUniConnection* TDBTableStruct::Connection() const {
  if (FConnection != nullptr) return FConnection;
  return FFactory != nullptr ? FFactory->Connection() : nullptr;
}

TDBDictionary& TDBTableStruct::Dictionary() {
  // The factory's dictionary is used only when there is no direct connection and the factory has a
  // dictionary. Otherwise a dictionary is created once, by the provider's class name, and kept.
  if (FConnection == nullptr && FFactory != nullptr) {
    if (TDBDictionary* dictionary = FFactory->Dictionary()) return *dictionary;
  }
  if (!FOwnDictionary) {
    TUniConnection* connection = Connection();
    if (connection == nullptr) throw Error("TDBTableStruct.FillStruct: no connection");
    FOwnDictionary = TRttiUtil::CreateAs<TDBDictionary>(
        TDBKinds::ClassName(connection->ProviderName(), TDBKinds::kDBDictionary), "TDBDictionary");
    FOwnDictionary->SetConnection(connection);
  }
  return *FOwnDictionary;
}

void TDBTableStruct::FillStruct() {
  TLogger& log = TLog::GetGlobal();
  log.Info("TDBTableStruct.FillStruct, DBType: " + DBType());
  TDBDictionary& dictionary = Dictionary();
  FieldDBTypes().Clear();
  const TNameValueList dbTypes = dictionary.GetFieldDBTypes(SchemaName(), TableName());
  for (const auto& [name, type] : dbTypes.Items()) {
    FieldDBTypes().Set(name, type);
  }
  log.Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + SchemaName() + "." + TableName());

  // With "where 1=0" the query returns no rows but still returns full column metadata, so storing
  // the result is cheap.
  const std::string sql = "select * from " + dictionary.Helper().QualifiedName(SchemaName(), TableName()) + " where 1=0";
  TUniConnection& connection = *Connection();
  MYSQL* mysql = connection.Handle();
  if (mysql == nullptr) throw Error(SqlErrorText(sql, "Not connected"));
  if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) connection.RaiseLastError(sql);
  const TMysqlResultHandle result(mysql_store_result(mysql));
  if (!result) connection.RaiseLastError(sql);
  const unsigned count = mysql_num_fields(result.get());
  const MYSQL_FIELD* fields = mysql_fetch_fields(result.get());
  AllFieldNames().clear();
  std::vector<std::string> names;
  for (unsigned i = 0; i < count; ++i) {
    const MYSQL_FIELD& field = fields[i];
    const std::string name(field.name, field.name_length);
    AllFieldNames().push_back(name);
    names.push_back(name);
    // Field types come from the MySQL column metadata, not from the catalogue types read above.
    FieldTypes().Set(name, FieldTypeOfMysqlColumn(field.type, field.flags, field.length, field.charsetnr));
  }
  SetFieldNames(names);
  log.Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + sql);
}

}  // namespace corvina
