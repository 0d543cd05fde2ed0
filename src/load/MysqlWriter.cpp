#include "load/MysqlWriter.h"

#include "base/RttiUtil.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "formats/MysqlDateFormatParser.h"
#include "load/SqlCreator.h"
#include "load/SqlText.h"
#include "tables/TableStruct.h"

namespace corvina {

void TMysqlWriter::ChooseStrategy() {
  TSqlCreator& creator = SqlCreator();
  creator.Prepare();
  const std::string loadType = LowerAscii(RequireTableStruct().LoadType());
  if (creator.HasBlobField()) {
    SetStrategy(kOneByOne);
  } else if ((loadType == "append" || loadType == "replace") && TableIsTransactional()) {
    // Each batch is rolled back before its replay, which needs an engine with transactions.
    SetStrategy(kBatchOperate);
  } else {
    SetStrategy(kOneByOne);
  }
}

bool TMysqlWriter::TableIsTransactional() const {
  const TTableStruct& table = RequireTableStruct();
  TUniQuery query(Connection());
  query.SetSQL(
      "select e.TRANSACTIONS from information_schema.TABLES t "
      "join information_schema.ENGINES e on e.ENGINE = t.ENGINE "
      "where t.TABLE_SCHEMA = coalesce(nullif(:schema_name, ''), database()) and t.TABLE_NAME = :table_name");
  query.ParamByName("schema_name").SetAsString(TrimCopy(table.SchemaName()));
  query.ParamByName("table_name").SetAsString(TrimCopy(table.TableName()));
  query.Open();
  const bool transactional = query.Eof() || !SameTextAscii(query.Fields(0).AsView(), "NO");
  query.Close();
  return transactional;
}

void RegisterMysqlWriterClasses() {
  TRttiUtil::RegisterClass<TMysqlWriter>(TMysqlWriter::kQualifiedName);
  const std::string parser = TDBKinds::ClassName("Mysql", TDBKinds::kDateFormatParser);
  if (!TRttiUtil::IsRegistered(parser)) TRttiUtil::RegisterClass<TMysqlDateFormatParser>(parser);
}

}  // namespace corvina
