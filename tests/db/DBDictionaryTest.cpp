/*
 * Checks the MySQL dictionary against the live test database: listing schemas, tables and views,
 * describing columns, keys and indexes, building statements, naming the connection, and behaving
 * on failure. Before each test the fixture connects and hands the connection to the dictionary,
 * skipping the test when no test database is configured. Each test makes its own uniquely named
 * table, so tests do not see one another's objects. Boolean column facts come back as the strings
 * "-1" for set and "0" for unset.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DbTestSupport.h"

namespace corvina {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

class TMysqlDBDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so Connect runs only once the settings were found.
    if (!test::ConfigureTestConnection(FConnection)) GTEST_SKIP();
    FConnection.Connect();
    // Every catalogue call goes through this connection, so it must be set before any test body
    // runs.
    FDictionary.SetConnection(&FConnection);
    FSchema = test::TestSchema();
  }
  TUniConnection FConnection;
  TMysqlDBDictionary FDictionary;
  std::string FSchema;
};

TEST_F(TMysqlDBDictionaryTest, ListsSchemasTablesAndViews) {
  test::TScopedTable table(FConnection, "dict_t", "id int");
  const std::string view = test::UniqueName("dict_v");
  // EXPECT failures do not stop the test, so the drop of the view at the end still runs.
  FConnection.ExecSQL("create view `" + view + "` as select id from `" + table.Name() + "`");
  EXPECT_THAT(FDictionary.GetSchemas(), Contains(FSchema));
  EXPECT_THAT(FDictionary.GetSchemas(), Contains("information_schema"));
  EXPECT_EQ(FDictionary.DefaultSchema(), FSchema);
  const auto tables = FDictionary.GetTables(FSchema);
  EXPECT_THAT(tables, Contains(table.Name()));
  // Tables and views are listed apart: a view never appears among the tables, nor the table among
  // the views.
  EXPECT_THAT(tables, Not(Contains(view)));
  const auto views = FDictionary.GetViews(FSchema);
  EXPECT_THAT(views, Contains(view));
  EXPECT_THAT(views, Not(Contains(table.Name())));
  FConnection.ExecSQL("drop view `" + view + "`");
}

TEST_F(TMysqlDBDictionaryTest, SchemaThatDoesNotExistHasNoTables) {
  // A missing schema yields empty results from all three lookups rather than an exception.
  EXPECT_THAT(FDictionary.GetTables(test::UniqueName("no_such_schema")), IsEmpty());
  EXPECT_THAT(FDictionary.GetTableInfo(test::UniqueName("no_such_schema"), "t").Fields, IsEmpty());
  EXPECT_THAT(FDictionary.GetFieldNames(test::UniqueName("no_such_schema"), "t"), IsEmpty());
}

// Catalogue values are bound: quotes in names neither break nor widen the statements.
TEST_F(TMysqlDBDictionaryTest, NamesWithQuotesAreBoundNotPasted) {
  // The name holds both a single quote and a backtick, so the create succeeds only if
  // QualifiedName quotes both.
  const std::string name = test::UniqueName("it's`q");
  const std::string qualified = FDictionary.Helper().QualifiedName(FSchema, name);
  FConnection.ExecSQL("create table " + qualified + " (`a'b` int primary key)");
  EXPECT_THAT(FDictionary.GetTables(FSchema), Contains(name));
  EXPECT_THAT(FDictionary.GetFieldNames(FSchema, name), ElementsAre("a'b"));
  const TTableInfo info = FDictionary.GetTableInfo(FSchema, name);
  EXPECT_THAT(info.Fields, ElementsAre("a'b"));
  EXPECT_EQ(info.PrimaryKeyFlags.Value("a'b"), "-1");
  // This table name is shaped like an injection; were it pasted into the catalogue query it could
  // match every table, so an empty list shows the value is bound.
  EXPECT_THAT(FDictionary.GetFieldDBTypes(FSchema, "x' or '1'='1").Items(), IsEmpty());
  // Checking the listing after the drop confirms DropTableSql quoted the odd name correctly.
  FConnection.ExecSQL(FDictionary.DropTableSql(FSchema, name));
  EXPECT_THAT(FDictionary.GetTables(FSchema), Not(Contains(name)));
}

TEST_F(TMysqlDBDictionaryTest, DescribesColumnsKeysAndIndexes) {
  test::TScopedTable table(FConnection, "dict_info",
                           "id int not null auto_increment, Price decimal(10,2) default 1.50, code varchar(20) "
                           "not null, kind char(3), note text, pair_a int, pair_b int, big bigint, "
                           "primary key (id), unique key uk_code (code), unique key uk_pair (pair_a, pair_b), "
                           "key ix_kind (kind)");
  const TTableInfo info = FDictionary.GetTableInfo(FSchema, table.Name());
  EXPECT_EQ(info.SchemaName, FSchema);
  EXPECT_EQ(info.TableName, table.Name());
  // Field names keep their declared case, as "Price" shows.
  EXPECT_THAT(info.Fields, ElementsAre("id", "Price", "code", "kind", "note", "pair_a", "pair_b", "big"));
  EXPECT_EQ(info.ColumnTypes.Value("id"), "int");
  EXPECT_EQ(info.ColumnTypes.Value("price"), "decimal(10,2)");
  EXPECT_EQ(info.ColumnTypes.Value("code"), "varchar(20)");
  EXPECT_EQ(info.ColumnTypes.Value("kind"), "char(3)");
  EXPECT_EQ(info.ColumnTypes.Value("note"), "text");
  EXPECT_EQ(info.NotNullFlags.Value("id"), "-1");
  EXPECT_EQ(info.NotNullFlags.Value("kind"), "0");
  EXPECT_EQ(info.AutoIncrementFlags.Value("id"), "-1");
  EXPECT_EQ(info.AutoIncrementFlags.Value("code"), "0");
  EXPECT_EQ(info.PrimaryKeyFlags.Value("id"), "-1");
  EXPECT_EQ(info.PrimaryKeyFlags.Value("code"), "0");
  EXPECT_EQ(info.DefaultValues.Value("Price"), "1.50");
  // A composite index lists its columns comma-joined in index order; the primary key is not
  // reported as an index.
  EXPECT_EQ(info.IndexColumnLists.Value("uk_pair"), "pair_a,pair_b");
  EXPECT_EQ(info.IndexKinds.Value("uk_pair"), "UNIQUE");
  EXPECT_EQ(info.IndexColumnLists.Value("ix_kind"), "kind");
  EXPECT_EQ(info.IndexKinds.Value("ix_kind"), "NON_UNIQUE");
  EXPECT_FALSE(info.IndexColumnLists.Contains("PRIMARY"));

  const TNameValueList types = FDictionary.GetFieldDBTypes(FSchema, table.Name());
  EXPECT_EQ(types.Names().front(), "id");
  EXPECT_EQ(types.Value("price"), "decimal(10,2)");
  // Here the type carries its display width, unlike the plain "int" that GetTableInfo gives for
  // id.
  EXPECT_EQ(types.Value("big"), "bigint(20)");

  // A two-column unique index gives nothing; the primary key and a one-column unique key do.
  EXPECT_THAT(FDictionary.GetUniqueKeyColumns(FSchema, table.Name()), ElementsAre("id", "code"));
}

TEST_F(TMysqlDBDictionaryTest, StatementsAndFieldNames) {
  test::TScopedTable table(FConnection, "dict_names", "b int, a varchar(3)");
  EXPECT_EQ(FDictionary.SelectAllSql(FSchema, table.Name()), "select * from `" + FSchema + "`.`" + table.Name() + "`");
  // An empty schema leaves the table name unqualified.
  EXPECT_EQ(FDictionary.SelectCountSql("", table.Name()), "select count(1) from `" + table.Name() + "`");
  EXPECT_EQ(FDictionary.DropTableSql("s", "t"), "drop table `s`.`t`");
  EXPECT_THAT(FDictionary.GetFieldNames(FSchema, table.Name()), ElementsAre("b", "a"));
  EXPECT_THAT(FDictionary.GetFieldNames(FSchema, "missing_table_x"), IsEmpty());
  EXPECT_TRUE(FDictionary.IsSingleSelect("select 1"));
  // A nested select does not count as a single select.
  EXPECT_FALSE(FDictionary.IsSingleSelect("select (select 1)"));
  EXPECT_EQ(FDictionary.Helper().ClassName(), "TMysqlDBHelper");
}

TEST_F(TMysqlDBDictionaryTest, DisplayNameOfTheConnection) {
  test::TestDbSettings s;
  ASSERT_TRUE(test::LoadTestDbSettings(s));
  // The display name is user@host:port:schema, built from the connection's settings.
  EXPECT_EQ(FDictionary.ConnectionDisplayName(), s.User + "@" + s.Host + ":" + std::to_string(s.Port) + ":" + s.Schema);
  FConnection.Disconnect();
  FConnection.SetDatabase("");
  // With the database cleared, the schema part and its colon are left out; no open connection is
  // needed.
  EXPECT_EQ(FDictionary.ConnectionDisplayName(), s.User + "@" + s.Host + ":" + std::to_string(s.Port));
}

TEST_F(TMysqlDBDictionaryTest, CatalogueFailureRaisesTheDatabaseMessage) {
  FConnection.Disconnect();
  // On a closed connection GetSchemas throws, while GetFieldNames returns an empty list instead.
  EXPECT_THROW(FDictionary.GetSchemas(), TDBError);
  EXPECT_THAT(FDictionary.GetFieldNames(FSchema, "t"), IsEmpty());
}

}  // namespace
}  // namespace corvina
