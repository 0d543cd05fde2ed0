/*
 * Runs TDBTableStruct against the live test MariaDB server. One test creates a scoped table with
 * many column types and checks the names, field types and catalogue types that FillStruct reads
 * back. The other checks that a missing table surfaces the server's error, with the failing query
 * at its front. Both register the load classes and connect before use.
 */
#include "tables/DBTableStruct.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "db/DbTestSupport.h"
#include "load/LoadTestSupport.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;

TEST(DBTableStructTest, FillStructReadsColumnsTypesAndCatalogueTypes) {
  test::RegisterLoadClasses();
  TUniConnection connection;
  ASSERT_TRUE(test::ConfigureTestConnection(connection));
  connection.Connect();
  // The last column name holds a doubled back quote, a literal back quote in the name, and a
  // single quote, so quoting is checked end to end.
  const test::TScopedTable table(
      connection, "struct",
      "i int, b bigint, f tinyint(1), t tinyint, u int unsigned, m decimal(12,2), w decimal(30,4), dbl double, "
      "d date, dt datetime, ts timestamp null, tm time, v varchar(20), c char(3), x text, bl blob, vb varbinary(8), "
      "e enum('a','b'), `Odd ``name`` 'x'` int");
  TDBTableStruct info;
  info.SetConnection(&connection);
  EXPECT_EQ(info.DBType(), "Mysql");
  info.SetSchemaName(test::TestSchema());
  info.SetTableName(table.Name());
  info.FillStruct();
  // 19 is the number of columns in the create list above.
  EXPECT_EQ(info.AllFieldNames().size(), 19U);
  EXPECT_EQ(info.FieldNames(), info.AllFieldNames());
  // tinyint(1) maps to ftBoolean but plain tinyint to ftShortint, decimal(12,2) to ftBCD but
  // decimal(30,4) to ftFMTBcd, and enum reads as ftString.
  EXPECT_THAT(info.FieldTypeNames(),
              ElementsAre("i=ftInteger", "b=ftLargeint", "f=ftBoolean", "t=ftShortint", "u=ftLongWord", "m=ftBCD",
                          "w=ftFMTBcd", "dbl=ftFloat", "d=ftDate", "dt=ftDateTime", "ts=ftDateTime", "tm=ftTime",
                          "v=ftString", "c=ftString", "x=ftMemo", "bl=ftBlob", "vb=ftVarBytes", "e=ftString",
                          "Odd `name` 'x'=ftInteger"));
  EXPECT_EQ(info.FieldDBTypes().Value("m"), "decimal(12,2)");
  // Asking for "V" finds column v, so catalogue type lookups ignore case.
  EXPECT_EQ(info.FieldDBTypes().Value("V"), "varchar(20)");
  EXPECT_TRUE(info.IsDateField("ts"));
}

TEST(DBTableStructTest, AMissingTableFailsWithTheServersMessage) {
  test::RegisterLoadClasses();
  TUniConnection connection;
  ASSERT_TRUE(test::ConfigureTestConnection(connection));
  connection.Connect();
  TDBTableStruct info;
  info.SetConnection(&connection);
  info.SetSchemaName(test::TestSchema());
  info.SetTableName("no_such_table_here");
  try {
    info.FillStruct();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("doesn't exist"));
    // The message starts with the failing select, so the table it named can be seen.
    EXPECT_THAT(e.what(), ::testing::StartsWith("select * from `"));
  }
}

}  // namespace
}  // namespace corvina
