/*
 * Checks that the SQL script TSqlWriter writes, once executed, leaves a table with the same rows
 * as a direct TMysqlWriter load of the same source, for the Append, Replace, Update and Upsert
 * load types. Each pass builds two scoped tables through NewTable, each seeded with one old row
 * and described the same way. One is loaded directly; the other is loaded by running the written
 * file through TUniScript, and then the rows of the two tables are compared. The source rows mix
 * quotes, backslashes, line breaks, placeholder-like text, comment markers, blank and zero dates,
 * grouped and parenthesised numbers, boolean words and null markers.
 */
#include "load/SqlWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "db/DbTestSupport.h"
#include "db/UniScript.h"
#include "load/LoadRunner.h"
#include "load/LoadTestSupport.h"
#include "load/MysqlWriter.h"
#include "support/TempDir.h"
#include "tables/DBTableStruct.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using test::TRows;

constexpr const char* kColumns =
    "id int primary key, s varchar(40), d date, amount decimal(12,2), flag boolean, note text";

class SqlWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterLoadClasses();
    ASSERT_TRUE(test::ConfigureTestConnection(FConnection));
    FConnection.Connect();
  }

  // A table with its initial rows and a description of it for the given load type.
  std::unique_ptr<test::TScopedTable> NewTable(TDBTableStruct& table, const std::string& loadType) {
    auto guard = std::make_unique<test::TScopedTable>(FConnection, "sqlfile", kColumns);
    // Append seeds id 9, so appended ids 1 to 4 never meet the primary key; the other load types
    // seed id 1, so the first source row meets an existing key.
    const std::string id = loadType == "Append" ? "9" : "1";
    FConnection.ExecSQL("insert into `" + guard->Name() + "` values (" + id + ", 'old', '2000-01-01', 1.00, 0, null)");
    table.SetConnection(&FConnection);
    table.SetSchemaName(test::TestSchema());
    table.SetTableName(guard->Name());
    table.SetLoadType(loadType);
    table.SetUpdateKey("id");
    table.FillStruct();
    table.DateFormats().Set("d", "dd/mm/yyyy");
    table.NullIfValues().Set("note", "-none-");
    return guard;
  }

  static TRows Source() {
    return {{"1", "it's \\ \"new\"", "31/01/2021", "1,234,567.89", "yes", "line1\nline2"},
            {"2", "two", "", "12", "N", "-none-"},
            {"3", ":p_s_0 ; -- x", "01/02/2021", "(5)", "1", "null"},
            {"4", "semi;colon", "0000-00-00 00:00:00.0", "N/A", "", "\xC3\xA4\xE2\x82\xAC"}};
  }

  TUniConnection FConnection;
  test::TempDir FDir;
};

TEST_F(SqlWriterTest, TheFileOfEveryLoadTypeLoadsLikeTheDirectLoad) {
  for (const char* loadType : {"Append", "Replace", "Update", "Upsert"}) {
    SCOPED_TRACE(loadType);
    TDBTableStruct direct;
    const auto directTable = NewTable(direct, loadType);
    TMysqlWriter writer;
    writer.SetTableStruct(&direct);
    writer.SetConnection(&FConnection);
    const test::TLoadResult loaded = test::RunRows(writer, Source());
    // The message after << is evaluated only when the assertion fails, that is when Errors is not
    // empty, so front() is never called on an empty list.
    ASSERT_TRUE(loaded.Errors.empty()) << loaded.Errors.front();

    TDBTableStruct viaFile;
    const auto fileTable = NewTable(viaFile, loadType);
    TSqlWriter sqlWriter;
    sqlWriter.SetFileName(FDir.File(std::string(loadType) + ".sql"));
    sqlWriter.SetEncoding("UTF-8");
    sqlWriter.SetTableStruct(&viaFile);
    EXPECT_TRUE(sqlWriter.NeedsSample());
    // The same rows serve as the sample and as the data, and the sample is given before the rows
    // are run.
    sqlWriter.ReadSourceSample(Source());
    const test::TLoadResult written = test::RunRows(sqlWriter, Source());
    ASSERT_TRUE(written.Errors.empty()) << written.Errors.front();
    EXPECT_EQ(sqlWriter.DescText(), "To File: " + FDir.File(std::string(loadType) + ".sql"));

    const std::string text = test::TempDir::Read(FDir.File(std::string(loadType) + ".sql"));
    // The file opens with the writer's mode comment followed by \r\n.
    EXPECT_THAT(text, StartsWith(std::string(TSqlWriter::kModeComment) + "\r\n"));
    if (std::string(loadType) == "Replace") {
      // Replace clears the old rows with a delete from statement inside the file.
      EXPECT_THAT(text, HasSubstr("delete from `"));
    }
    TUniScript script(&FConnection);
    script.SetSQL(text);
    script.Execute();
    // Both tables started alike and took the same source, so equal rows mean the file loaded
    // exactly as the direct load did.
    EXPECT_EQ(test::TableRows(FConnection, fileTable->Name()), test::TableRows(FConnection, directTable->Name()));
  }
}

}  // namespace
}  // namespace corvina
