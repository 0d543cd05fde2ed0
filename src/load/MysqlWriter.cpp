/*
 * Chooses how rows reach a MySQL table, either one by one or in batches. The choice rests on blob
 * fields, the load type, whether the table's engine has transactions and the table's unique keys.
 * The engine and the keys are read from information_schema, using the table description's schema
 * and name. For update and upsert, the reason for row-by-row writing is logged.
 * RegisterMysqlWriterClasses registers the writer and, if absent, the MySQL date format parser.
 */
#include "load/MysqlWriter.h"

#include "base/Log.h"
#include "base/RttiUtil.h"
#include "base/TextUtil.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "formats/MysqlDateFormatParser.h"
#include "load/SqlCreator.h"
#include "load/SqlText.h"
#include "tables/TableStruct.h"

namespace corvina {

void TMysqlWriter::ChooseStrategy() {
  TSqlCreator& creator = SqlCreator();
  // The creator is prepared before any of its field queries below.
  creator.Prepare();
  // Lowercasing makes the load type comparisons case-insensitive.
  const std::string loadType = LowerAscii(RequireTableStruct().LoadType());
  // Blob fields force row by row whatever the load type, so this test comes first.
  if (creator.HasBlobField()) {
    SetStrategy(kOneByOne);
  } else if ((loadType == "append" || loadType == "replace") && TableIsTransactional()) {
    // Each batch is rolled back before its replay, which needs an engine with transactions.
    SetStrategy(kBatchOperate);
  } else if (loadType == "update" || loadType == "upsert") {
    const std::string why = WhyKeyedRowByRow(loadType);
    // An empty reason means batches.
    SetStrategy(why.empty() ? kBatchOperate : kOneByOne);
    const std::string name = loadType == "update" ? "Update" : "Upsert";
    // The choice is logged either way, for example "Upsert runs row by row: the table has no
    // unique key.".
    TLog::GetLogger("cmdline").Info(why.empty() ? name + " runs in batches: the key " +
                                                      creator.QuoteName(RequireTableStruct().UpdateKey()) +
                                                      " is the table's only unique key."
                                                : name + " runs row by row: " + why + ".");
  } else {
    // This covers other load types and append or replace on a table without transactions.
    SetStrategy(kOneByOne);
  }
}

// Batches give an update or upsert the same result as single rows only where the key finds at
// most one row and no other unique key can turn a row into a conflict.
std::string TMysqlWriter::WhyKeyedRowByRow(const std::string& loadType) const {
  const TTableStruct& table = RequireTableStruct();
  const std::string& key = table.UpdateKey();
  bool mapped = false;
  bool others = false;
  for (const std::string& name : table.FieldNames()) {
    if (SameTextAscii(name, key)) {
      mapped = true;
    } else {
      others = true;
    }
  }
  // An empty key, or a key that matches no mapped field name case-insensitively, rules out
  // batches.
  if (key.empty() || !mapped) return "the key is not among the mapped fields";
  if (!others) return "no field besides the key is mapped";
  if (!TableIsTransactional()) return "the table's engine has no transactions";
  // Only update needs parameter arrays; upsert skips this test.
  if (loadType == "update" && !Connection()->SupportsArrayBinding()) {
    return "the server takes no parameter arrays for updates";
  }
  const std::vector<std::string> keys = UniqueKeys();
  // For example, keys {"id"} with update key "ID" allow batches, while {"id", "email"} or none
  // force row by row.
  if (keys.size() != 1 || !SameTextAscii(keys.front(), key)) {
    return keys.empty() ? "the table has no unique key" : "the key is not the table's only unique key";
  }
  return {};
}

// A catalogue query about the destination table (parameters schema_name and table_name).
void TMysqlWriter::OpenCatalogQuery(TUniQuery& query, const std::string& sql) const {
  const TTableStruct& table = RequireTableStruct();
  query.SetSQL(sql);
  // Names are trimmed, and an empty schema falls back to the connection's current database in the
  // SQL.
  query.ParamByName("schema_name").SetAsString(TrimCopy(table.SchemaName()));
  query.ParamByName("table_name").SetAsString(TrimCopy(table.TableName()));
  query.Open();
}

std::vector<std::string> TMysqlWriter::UniqueKeys() const {
  TUniQuery query(Connection());
  OpenCatalogQuery(query,
                   "select group_concat(COLUMN_NAME order by SEQ_IN_INDEX separator ',') from "
                   "information_schema.STATISTICS where TABLE_SCHEMA = coalesce(nullif(:schema_name, ''), database()) "
                   "and TABLE_NAME = :table_name and NON_UNIQUE = 0 group by INDEX_NAME");
  std::vector<std::string> keys;
  // Each unique index gives one row, with its columns comma-joined in index order.
  for (; !query.Eof(); query.Next()) keys.push_back(query.Fields(0).AsString());
  query.Close();
  return keys;
}

bool TMysqlWriter::TableIsTransactional() const {
  TUniQuery query(Connection());
  OpenCatalogQuery(
      query,
      "select e.TRANSACTIONS from information_schema.TABLES t "
      "join information_schema.ENGINES e on e.ENGINE = t.ENGINE "
      "where t.TABLE_SCHEMA = coalesce(nullif(:schema_name, ''), database()) and t.TABLE_NAME = :table_name");
  // A missing row counts as transactional; only the value "NO" marks an engine without
  // transactions.
  const bool transactional = query.Eof() || !SameTextAscii(query.Fields(0).AsView(), "NO");
  query.Close();
  return transactional;
}

void RegisterMysqlWriterClasses() {
  TRttiUtil::RegisterClass<TMysqlWriter>(TMysqlWriter::kQualifiedName);
  const std::string parser = TDBKinds::ClassName("Mysql", TDBKinds::kDateFormatParser);
  // An existing registration under the parser name is left in place.
  if (!TRttiUtil::IsRegistered(parser)) TRttiUtil::RegisterClass<TMysqlDateFormatParser>(parser);
}

}  // namespace corvina
