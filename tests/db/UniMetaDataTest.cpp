/*
 * Checks that TUniMetaData lists table names through the test connection, filtered by restrictions
 * set before Open. The fixture skips every test when no test connection can be configured. Its
 * Names helper opens the metadata, collects TABLE_NAME from each row and closes it again, so one
 * object can be read again after its restrictions change. The cases cover catalogue, schema and
 * type filters, a catalogue restriction used alone, and refusal of a kind other than tables.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "db/DbTestSupport.h"
#include "db/UniMetaData.h"

namespace corvina {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

class TUniMetaDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ConfigureTestConnection(FConnection)) GTEST_SKIP();
    FConnection.Connect();
  }
  std::vector<std::string> Names(TUniMetaData& metaData) {
    std::vector<std::string> names;
    metaData.Open();
    for (; !metaData.Eof(); metaData.Next()) names.push_back(metaData.FieldByName("TABLE_NAME").AsString());
    metaData.Close();
    return names;
  }
  TUniConnection FConnection;
};

TEST_F(TUniMetaDataTest, TablesOfASchemaByType) {
  // The table b is created before a, so a result ordered by creation would fail the order check
  // below.
  test::TScopedTable b(FConnection, "meta_b", "id int");
  test::TScopedTable a(FConnection, "meta_a", "id int");
  TUniMetaData metaData(&FConnection);
  metaData.SetMetaDataKind("Tables");
  metaData.Restrictions().Set("TABLE_CATALOG", FConnection.Database());
  metaData.Restrictions().Set("TABLE_SCHEMA", test::TestSchema());
  metaData.Restrictions().Set("TABLE_TYPE", "BASE TABLE");
  const std::vector<std::string> names = Names(metaData);
  const auto posA = std::find(names.begin(), names.end(), a.Name());
  const auto posB = std::find(names.begin(), names.end(), b.Name());
  ASSERT_NE(posA, names.end());
  ASSERT_NE(posB, names.end());
  EXPECT_EQ(posA < posB, a.Name() < b.Name()) << "ordered by name";

  // Only the type changes; the same object is opened again with the other restrictions kept, and
  // the base table must then be missing.
  metaData.Restrictions().Set("TABLE_TYPE", "VIEW");
  const std::vector<std::string> views = Names(metaData);
  EXPECT_EQ(std::find(views.begin(), views.end(), a.Name()), views.end());
}

TEST_F(TUniMetaDataTest, CatalogueStandsInForAMissingSchema) {
  test::TScopedTable table(FConnection, "meta_cat", "id int");
  TUniMetaData metaData(&FConnection);
  // Neither a kind nor a schema is set here; the test schema, given as the catalogue, must still
  // find the table.
  metaData.Restrictions().Set("TABLE_CATALOG", test::TestSchema());
  const std::vector<std::string> names = Names(metaData);
  EXPECT_NE(std::find(names.begin(), names.end(), table.Name()), names.end());
}

TEST_F(TUniMetaDataTest, OtherKindsAreRefused) {
  TUniMetaData metaData(&FConnection);
  metaData.SetMetaDataKind("Procedures");
  EXPECT_THAT([&] { metaData.Open(); }, ThrowsMessage<Error>(StrEq("Unsupported metadata kind: Procedures")));
}

}  // namespace
}  // namespace corvina
