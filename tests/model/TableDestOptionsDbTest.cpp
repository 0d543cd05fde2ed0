/*
 * Tests TTableDestOptions against a live test database. SetUp registers the load classes and
 * connects through ConfigureTestConnection. It then creates a scoped four-column table and points
 * the options at it, with the Append load type. The tests check the default schema and how Changed
 * reads the table and applies the mapping. They also check UseAllFields, the update-key rules and
 * writer choice in PrepareConvert, and the error for a missing table. One test saves a session and
 * reads it back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "base/Errors.h"
#include "db/DbTestSupport.h"
#include "engine/DataWriter.h"
#include "load/LoadTestSupport.h"
#include "model/TableDestOptions.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class TableDestOptionsDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterLoadClasses();
    // A fatal failure in SetUp stops the test before its body runs, so every test needs a
    // configured connection.
    ASSERT_TRUE(test::ConfigureTestConnection(FConnection));
    FConnection.Connect();
    // Tests use FTable->Name() rather than "dest", because the table's actual name is taken from
    // the scoped table.
    FTable = std::make_unique<test::TScopedTable>(
        FConnection, "dest", "id int not null primary key, placed date, amount decimal(18,2), note varchar(50)");
    FOptions.SetDestConnection(&FConnection);
    FOptions.TableOptions().DestTable = FTable->Name();
    FOptions.TableOptions().LoadType = "Append";
  }

  // Members are destroyed in reverse order, so the options and the table are released while the
  // connection still exists.
  TUniConnection FConnection;
  std::unique_ptr<test::TScopedTable> FTable;
  TTableDestOptions FOptions;
};

TEST_F(TableDestOptionsDbTest, TheSchemaDefaultsToTheConnectionsDatabase) {
  EXPECT_EQ(FOptions.SchemaOptions().DestSchema, test::TestSchema());
}

TEST_F(TableDestOptionsDbTest, ChangedReadsTheTableAndAppliesTheMapping) {
  // Without a mapping, the mapped field names are all the table's fields in table order.
  FOptions.Changed();
  EXPECT_THAT(FOptions.TableStruct().AllFieldNames(), ElementsAre("id", "placed", "amount", "note"));
  EXPECT_THAT(FOptions.TableStruct().FieldNames(), ElementsAre("id", "placed", "amount", "note"));
  EXPECT_EQ(FOptions.TableStruct().FieldDBTypes().Value("amount"), "decimal(18,2)");
  EXPECT_EQ(FOptions.TableStruct().LoadType(), "Append");

  FOptions.MappedFields = {"note", "id"};
  FOptions.NullIfValues.Set("note", "NA");
  FOptions.Changed();
  EXPECT_THAT(FOptions.TableStruct().FieldNames(), ElementsAre("note", "id"));
  EXPECT_EQ(FOptions.TableStruct().NullIfValues().Value("note"), "NA");
  // Each entry is name#type#date format#NULL text, joined by "|"; the id type reads back from the
  // database as "int(11)".
  EXPECT_EQ(FOptions.DestFieldsText(), "note#varchar(50)##NA|id#int(11)##");
}

TEST_F(TableDestOptionsDbTest, UseAllFieldsDetectsDatesFromTheSample) {
  FOptions.Changed();
  FOptions.UseAllFields();
  EXPECT_THAT(FOptions.MappedFields, ElementsAre("id", "placed", "amount", "note"));
  // Only the date column gets "auto detect"; the other fields get no date format entry.
  EXPECT_EQ(FOptions.DateFormats.Value("placed"), "auto detect");
  EXPECT_EQ(FOptions.DateFormats.Count(), 1u);
}

TEST_F(TableDestOptionsDbTest, UpdateNeedsItsKeyAmongTheMappedFields) {
  // Messages name the table with its schema.
  const std::string table = test::TestSchema() + "." + FTable->Name();
  const struct {
    const char* name;
    const char* loadType;
    const char* key;
    std::vector<std::string> mapped;
    std::string error;
  } cases[] = {
      {"UpdateWithoutKey",
       "Update",
       "",
       {},
       "The load type \"Update\" needs an update key, and none is set for table " + table +
           ": without one every source row would overwrite the whole table"},
      {"UpdateKeyNotMapped",
       "Update",
       "id",
       {"note", "amount"},
       "The load type \"Update\" needs its update key among the mapped fields: \"id\" is not mapped to a field of "
       "table " +
           table},
      {"UpdateKeyMapped", "Update", "ID", {"note", "id"}, ""},
      {"UpdateAllFields", "Update", "id", {}, ""},
      {"UpsertWithoutKey", "Upsert", "", {"id", "note"}, ""},
      {"AppendWithoutKey", "Append", "", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FOptions.TableOptions().LoadType = c.loadType;
    FOptions.TableOptions().UpdateKey = c.key;
    FOptions.MappedFields = c.mapped;
    if (c.error.empty()) {
      EXPECT_NO_THROW(FOptions.PrepareConvert());
      // On success PrepareConvert leaves a writer in place.
      EXPECT_NE(FOptions.DataWriter(), nullptr);
    } else {
      EXPECT_THAT([&] { FOptions.PrepareConvert(); }, ThrowsMessage<Error>(StrEq(c.error)));
    }
  }
}

TEST_F(TableDestOptionsDbTest, ChoosesTheSqlFileWriterOnlyWithAFileName) {
  test::TempDir dir;
  FOptions.PrepareConvert();
  ASSERT_NE(FOptions.DataWriter(), nullptr);
  EXPECT_EQ(FOptions.DataWriter()->ClassName(), "TMysqlWriter");
  EXPECT_EQ(FOptions.DataWriter()->WriteColumnCount(), 4);

  // Ticking SaveToSql alone does not change the writer.
  FOptions.TableOptions().SaveToSql = true;  // ticked, but no file: still loads into the database
  FOptions.PrepareConvert();
  EXPECT_EQ(FOptions.DataWriter()->ClassName(), "TMysqlWriter");

  FOptions.TableOptions().SaveToSqlFile = dir.File("out.sql");
  FOptions.PrepareConvert();
  // With a file name, the SQL file writer is used and describes itself by that file.
  EXPECT_EQ(FOptions.DataWriter()->ClassName(), "TSqlWriter");
  EXPECT_EQ(FOptions.DataWriter()->DescText(), "To File: " + dir.File("out.sql"));
}

TEST_F(TableDestOptionsDbTest, AMissingTableFailsThePreparation) {
  FOptions.TableOptions().DestTable = FTable->Name() + "_missing";
  // The error message names the table that could not be found.
  EXPECT_THAT([&] { FOptions.PrepareConvert(); }, ThrowsMessage<Error>(HasSubstr(FTable->Name() + "_missing")));
}

TEST_F(TableDestOptionsDbTest, LoadingASessionReadsTheTable) {
  test::TempDir dir;
  FOptions.MappedFields = {"id", "note"};
  FOptions.Changed();
  const std::string file = dir.File("s.ldr");
  FOptions.SaveToFile(file, "Load");
  TTableDestOptions loaded;
  loaded.SetDestConnection(&FConnection);
  loaded.LoadFromFile(file, "Load");
  // LoadFromFile restores the names; Changed is called to read the field types from the table
  // again.
  loaded.Changed();
  EXPECT_TRUE(loaded.IsSame(FOptions));
  EXPECT_THAT(loaded.TableStruct().FieldNames(), ElementsAre("id", "note"));
  EXPECT_EQ(loaded.TableStruct().FieldDBTypes().Value("id"), "int(11)");
}

}  // namespace
}  // namespace corvina
