/*
 * Reads a database catalogue for the rest of the program. TDBDictionary supplies shared behaviour
 * and empty defaults, TUniDBDictionary lists tables and views through the metadata component, and
 * TMysqlDBDictionary answers the remaining questions with parameterised INFORMATION_SCHEMA
 * queries. SetConnection must come first: it stores the borrowed connection and builds the
 * provider's helper, and the methods that need either throw until then. A table description is
 * built in a fixed order: columns, then index rows, then the AfterGetTableInfo hook. A subclass
 * can therefore replace the index reader or the final hook without redoing the rest.
 */
#include "db/DBDictionary.h"

#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "db/DBHelper.h"
#include "db/UniConnection.h"
#include "db/UniMetaData.h"
#include "db/UniQuery.h"

namespace corvina {

namespace {

// Reads the index rows of a table: (index name, column name, NON_UNIQUE) in index and column order.
template <class OnRow>
void ReadStatistics(TUniConnection& connection, const std::string& schema, const std::string& table, OnRow onRow) {
  // The query is bound to the caller's connection and lives only for this call. Schema and table
  // go in as bound parameters and are not spliced into the SQL text.
  TUniQuery query(&connection);
  // Ordering by INDEX_NAME, then SEQ_IN_INDEX, delivers each index's columns together and in key
  // order. AddIndexColumn relies on that order when it appends them to a comma list.
  query.SetSQL(
      "SELECT INDEX_NAME,COLUMN_NAME,NON_UNIQUE  FROM INFORMATION_SCHEMA.STATISTICS  WHERE TABLE_SCHEMA = :schema"
      " and TABLE_NAME=:table ORDER BY INDEX_NAME, SEQ_IN_INDEX");
  query.ParamByName("schema").SetAsString(schema);
  query.ParamByName("table").SetAsString(table);
  query.Open();
  for (; !query.Eof(); query.Next()) {
    // Fields are read by position, so the SELECT list order fixes the argument order: index,
    // column, NON_UNIQUE.
    onRow(query.Fields(0).AsString(), query.Fields(1).AsString(), query.Fields(2).AsString());
  }
}

// Appends one column to the index's comma list and records its kind: NON_UNIQUE "0" means unique,
// anything else non-unique. Rows (idx, a, "1") then (idx, b, "1") leave "a,b" and kNonUnique. The
// kind is overwritten on every row, so the last row read for an index decides it.
void AddIndexColumn(TTableInfo& info, const std::string& index, const std::string& column,
                    const std::string& nonUnique) {
  const std::string* columns = info.IndexColumnLists.Find(index);
  info.IndexColumnLists.Set(index, columns != nullptr ? *columns + "," + column : column);
  info.IndexKinds.Set(index, nonUnique == "0" ? TTableInfo::kUnique : TTableInfo::kNonUnique);
}

}  // namespace

// ---- TDBDictionary ----

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

// Each call replaces the helper through the virtual CreateHelper, so a subclass gets its own
// helper type. The helper receives the same borrowed connection for escaping literals.
void TDBDictionary::SetConnection(TUniConnection* connection) {
  FConnection = connection;
  FHelper = CreateHelper();
  FHelper->SetConnection(connection);
}

std::unique_ptr<TDBHelper> TDBDictionary::CreateHelper() const { return std::make_unique<TDBHelper>(); }

TDBHelper& TDBDictionary::Helper() const {
  // The helper exists only after SetConnection, so an earlier use raises an Error named after the
  // concrete class.
  if (!FHelper) throw Error(ClassName() + ": no connection set");
  return *FHelper;
}

TUniConnection& TDBDictionary::RequireConnection() const {
  if (FConnection == nullptr) throw Error(ClassName() + ": no connection set");
  return *FConnection;
}

// The default index reader adds nothing, so GetTableInfo and GetUniqueKeyColumns see no indexes
// unless a subclass overrides it.
void TDBDictionary::ReadIndexes(const std::string&, const std::string&, TTableInfo&) {}

// Hook run last by GetTableInfo, once columns and indexes are filled; it is empty by default.
void TDBDictionary::AfterGetTableInfo(TTableInfo&) {}

std::string TDBDictionary::ConnectionDisplayName() const {
  const TUniConnection& connection = RequireConnection();
  std::string name;
  if (!connection.Username().empty()) name += connection.Username() + "@";
  if (!connection.Server().empty()) name += connection.Server() + ":";
  // The port is always written. With user "u", server "h", port 3306 and no database, the text so
  // far is "u@h:3306:". The next step drops that one final ":" to give "u@h:3306".
  name += std::to_string(connection.Port()) + ":";
  if (!connection.Database().empty()) name += connection.Database();
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

std::vector<std::string> TDBDictionary::GetSchemas() { return {}; }

// Unless overridden, the default schema is the connection's database name; it throws when no
// connection is set.
std::string TDBDictionary::DefaultSchema() const { return RequireConnection().Database(); }

std::vector<std::string> TDBDictionary::GetTables(const std::string&) { return {}; }

std::vector<std::string> TDBDictionary::GetViews(const std::string&) { return {}; }

TNameValueList TDBDictionary::GetFieldDBTypes(const std::string&, const std::string&) { return {}; }

// The base description carries only the two names and whatever ReadIndexes adds, then passes
// through the hook. No column details are read here.
TTableInfo TDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  TTableInfo info;
  info.SchemaName = schema;
  info.TableName = table;
  ReadIndexes(schema, table, info);
  AfterGetTableInfo(info);
  return info;
}

std::vector<std::string> TDBDictionary::GetUniqueKeyColumns(const std::string& schema, const std::string& table) {
  TTableInfo info;
  ReadIndexes(schema, table, info);
  std::vector<std::string> columns;
  for (const auto& [index, list] : info.IndexColumnLists.Items()) {
    // Keeps only unique indexes of exactly one column, because a comma in the list marks a
    // composite key. Unique (a) and unique (b,c) give ["a"]. Everything ReadIndexes records is
    // considered, so with the MySQL reader a one-column PRIMARY index counts too.
    if (info.IndexKinds.Value(index) == TTableInfo::kUnique && list.find(',') == std::string::npos) {
      columns.push_back(list);
    }
  }
  return columns;
}

std::string TDBDictionary::DropTableSql(const std::string& schema, const std::string& table) const {
  // The helper trims and quotes schema and table and drops the schema part when it is blank. Like
  // the other SQL builders, this throws without a connection.
  return "drop table " + Helper().QualifiedName(schema, table);
}

std::string TDBDictionary::SelectAllSql(const std::string& schema, const std::string& table) const {
  return "select * from " + Helper().QualifiedName(schema, table);
}

std::string TDBDictionary::SelectCountSql(const std::string& schema, const std::string& table) const {
  return "select count(1) from " + Helper().QualifiedName(schema, table);
}

std::vector<std::string> TDBDictionary::GetFieldNames(const std::string& schema, const std::string& table) {
  // The always-false condition returns no rows, yet the opened query still describes every column.
  // The names are therefore obtained without reading any data.
  const std::string sql = SelectAllSql(schema, table) + " where 1=0";
  TLog::GetGlobal().Info("TDBDictionary.GetFieldNames: " + sql);
  std::vector<std::string> names;
  try {
    // RequireConnection sits inside the try, so a missing connection also ends as an empty list
    // and a log entry.
    TUniQuery query(&RequireConnection());
    query.SetSQL(sql);
    query.Open();
    for (int i = 0; i < query.FieldCount(); ++i) names.push_back(query.FieldName(i));
  } catch (const Error& e) {
    // An unreadable table has no field names to offer; the reason goes to the log.
    TLog::GetGlobal().Info("TDBDictionary.GetFieldNames: " + std::string(e.what()));
    // Drops names gathered before the failure, so a caught Error never yields a partial list.
    names.clear();
  }
  return names;
}

// Delegates to the provider's helper; the base helper answers true for every statement.
bool TDBDictionary::IsSingleSelect(const std::string& statement) const { return Helper().IsSingleSelect(statement); }

// ---- TUniDBDictionary ----

std::vector<std::string> TUniDBDictionary::GetTables(const std::string& schema) {
  // The type filter "BASE TABLE" leaves out views, which GetViews lists with "VIEW".
  return ReadTableNames(schema, "BASE TABLE");
}

std::vector<std::string> TUniDBDictionary::GetViews(const std::string& schema) {
  return ReadTableNames(schema, "VIEW");
}

std::vector<std::string> TUniDBDictionary::ReadTableNames(const std::string& schema, const std::string& tableType) {
  TUniConnection& connection = RequireConnection();
  TUniMetaData metaData(&connection);
  metaData.SetMetaDataKind(TUniMetaData::kTables);
  // The catalog restriction is the connection's current database. The schema passes through
  // NormalizeName, so a subclass can adapt the name before it is matched.
  metaData.Restrictions().Set("TABLE_CATALOG", connection.Database());
  metaData.Restrictions().Set("TABLE_SCHEMA", NormalizeName(schema));
  metaData.Restrictions().Set("TABLE_TYPE", tableType);
  metaData.Open();
  std::vector<std::string> names;
  for (; !metaData.Eof(); metaData.Next()) names.push_back(metaData.FieldByName("TABLE_NAME").AsString());
  return names;
}

// ---- TMysqlDBDictionary ----

std::unique_ptr<TDBHelper> TMysqlDBDictionary::CreateHelper() const { return std::make_unique<TMysqlDBHelper>(); }

// Unlike TMysqlDBDictionary::GetTableInfo, this keeps every index row, PRIMARY included. The
// primary key therefore appears in IndexColumnLists as a unique index.
void TMysqlDBDictionary::ReadIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
  ReadStatistics(RequireConnection(), schema, table,
                 [&](const std::string& index, const std::string& column, const std::string& nonUnique) {
                   AddIndexColumn(info, index, column, nonUnique);
                 });
}

std::vector<std::string> TMysqlDBDictionary::GetSchemas() {
  TUniQuery query(&RequireConnection());
  // Returns every row of INFORMATION_SCHEMA.SCHEMATA, so all schemas visible on the server are
  // listed, not only the connection's database.
  query.SetSQL("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA");
  query.Open();
  std::vector<std::string> schemas;
  for (; !query.Eof(); query.Next()) schemas.push_back(query.FieldByName("SCHEMA_NAME").AsString());
  return schemas;
}

TNameValueList TMysqlDBDictionary::GetFieldDBTypes(const std::string& schema, const std::string& table) {
  TLog::GetGlobal().Info("TMysqlDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  TUniQuery query(&RequireConnection());
  query.SetSQL(
      "SELECT COLUMN_NAME, COLUMN_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and TABLE_NAME "
      "=:table ORDER BY ORDINAL_POSITION");
  query.ParamByName("schema").SetAsString(schema);
  query.ParamByName("table").SetAsString(table);
  query.Open();
  TNameValueList types;
  // COLUMN_TYPE keeps lengths and modifiers, lower-cased, so "VARCHAR(20)" is stored as
  // "varchar(20)"; entries follow ordinal position.
  for (; !query.Eof(); query.Next()) types.Set(query.Fields(0).AsString(), LowerAscii(query.Fields(1).AsString()));
  return types;
}

// Builds the full description in two passes on one connection: columns from
// INFORMATION_SCHEMA.COLUMNS, then index rows from STATISTICS, then the hook.
TTableInfo TMysqlDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  TLog::GetGlobal().Info("TMysqlDBDictionary.GetTableInfo: " + schema + "." + table);
  TUniConnection& connection = RequireConnection();
  TTableInfo info;
  info.SchemaName = schema;
  info.TableName = table;
  TUniQuery query(&connection);
  query.SetSQL(
      "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, "
      "NUMERIC_SCALE, EXTRA FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table "
      "ORDER BY ORDINAL_POSITION");
  query.ParamByName("schema").SetAsString(schema);
  query.ParamByName("table").SetAsString(table);
  query.Open();
  for (; !query.Eof(); query.Next()) {
    const std::string name = query.FieldByName("COLUMN_NAME").AsString();
    std::string type = LowerAscii(query.FieldByName("DATA_TYPE").AsString());
    // DATA_TYPE holds only the bare name, so sizes are added back. DECIMAL with precision 10 and
    // scale 2 becomes "decimal(10,2)", and varchar of length 255 becomes "varchar(255)". Types
    // such as int stay bare. Decimal and numeric match as substrings; the char-like types must
    // match exactly.
    if (type.find("decimal") != std::string::npos || type.find("numeric") != std::string::npos) {
      type += "(" + query.FieldByName("NUMERIC_PRECISION").AsString() + "," +
              query.FieldByName("NUMERIC_SCALE").AsString() + ")";
    } else if (type == "char" || type == "varchar" || type == "enum" || type == "varbinary") {
      type += "(" + query.FieldByName("CHARACTER_MAXIMUM_LENGTH").AsString() + ")";
    }
    info.Fields.push_back(name);
    info.ColumnTypes.Set(name, type);
    // NOT NULL is true only when IS_NULLABLE is exactly "NO".
    info.NotNullFlags.Set(name,
                          query.FieldByName("IS_NULLABLE").AsString() == "NO" ? TTableInfo::kTrue : TTableInfo::kFalse);
    // Every column starts as non-key, and the PRIMARY rows read afterwards mark the key columns.
    // That is why the columns must be read first.
    info.PrimaryKeyFlags.Set(name, TTableInfo::kFalse);
    // Auto-increment is set only when EXTRA equals "auto_increment" exactly; an EXTRA holding any
    // further text counts as false.
    info.AutoIncrementFlags.Set(
        name, query.FieldByName("EXTRA").AsString() == "auto_increment" ? TTableInfo::kTrue : TTableInfo::kFalse);
    info.DefaultValues.Set(name, query.FieldByName("COLUMN_DEFAULT").AsString());
  }
  // The column result is closed before the statistics query opens another query on the same
  // connection.
  query.Close();
  ReadStatistics(connection, schema, table,
                 [&](const std::string& index, const std::string& column, const std::string& nonUnique) {
                   // PRIMARY rows only mark key columns and stay out of the index lists. All other
                   // indexes are collected as ReadIndexes does.
                   if (index == "PRIMARY") {
                     info.PrimaryKeyFlags.Set(column, TTableInfo::kTrue);
                   } else {
                     AddIndexColumn(info, index, column, nonUnique);
                   }
                 });
  // The hook runs last here too, so an override sees columns, key flags and indexes together.
  AfterGetTableInfo(info);
  return info;
}

}  // namespace corvina
