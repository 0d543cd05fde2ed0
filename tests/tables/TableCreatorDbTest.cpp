/*
 * Creates tables on the live test MariaDB server through TMysqlTableCreator and reads the outcome
 * back from information_schema. SetUp connects and wires the connection into the executor and the
 * executor into the creator. NewDesign hands out designs with unique table names and records each
 * one, and TearDown drops every recorded table, so a failed test leaves none behind. AddField
 * fills all per-field maps of a TTableInfo for one column, and Column reads one
 * information_schema.columns value for one field.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../db/DbTestSupport.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "db/UniConnection.h"
#include "tables/TableCreator.h"

namespace corvina {
namespace {

using test::Scalar;

class TMysqlTableCreatorDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::ConfigureTestConnection(FConnection));
    FConnection.Connect();
    FExecutor.SetConnection(&FConnection);
    FCreator.SetExecutor(&FExecutor);
    FSchema = test::TestSchema();
  }
  void TearDown() override {
    // Names are recorded before any create, and drop if exists also covers tables that were never
    // made.
    for (const std::string& table : FTables) FConnection.ExecSQL("drop table if exists `" + FSchema + "`.`" + table + "`");
  }

  TTableInfo NewDesign(const std::string& prefix) {
    TTableInfo design;
    design.SchemaName = FSchema;
    design.TableName = test::UniqueName(prefix);
    FTables.push_back(design.TableName);
    return design;
  }
  static void AddField(TTableInfo& design, const std::string& name, const std::string& type, bool key,
                       const std::string& defaultValue = {}, bool autoIncrement = false) {
    design.Fields.push_back(name);
    design.ColumnTypes.Set(name, type);
    design.PrimaryKeyFlags.Set(name, key ? TTableInfo::kTrue : TTableInfo::kFalse);
    design.NotNullFlags.Set(name, TTableInfo::kTrue);  // ignored: keys decide
    design.AutoIncrementFlags.Set(name, autoIncrement ? TTableInfo::kTrue : TTableInfo::kFalse);
    design.DefaultValues.Set(name, defaultValue);
  }
  // Reads one property, such as column_type or column_default, of one field of the design's table
  // through Scalar.
  std::string Column(const TTableInfo& design, const std::string& field, const std::string& what) {
    return Scalar(FConnection, "select " + what + " from information_schema.columns where table_schema = '" + FSchema +
                                   "' and table_name = '" + design.TableName + "' and column_name = '" + field + "'");
  }

  TUniConnection FConnection;
  TUniSqlExecutor FExecutor;
  TMysqlTableCreator FCreator;
  std::string FSchema;
  std::vector<std::string> FTables;
};

TEST_F(TMysqlTableCreatorDb, CreatesTheDesignedTable) {
  // The prefix holds a blank and a dash, so the generated table name only works when quoted.
  TTableInfo design = NewDesign("tc x-");
  AddField(design, "Id", "int", true, "", true);
  AddField(design, "Code", "varchar(20)", false);
  // The empty type falls back to varchar(255), and the quote in O'Neil appears doubled in the
  // catalogue default.
  AddField(design, "Name", "", false, "O'Neil");
  AddField(design, "we`ird #", "decimal(18, 2)", false, "2.5");
  AddField(design, "Flag", "bit", false, "b'1'");
  // A typed default on timestamp and datetime comes back as current_timestamp(), not as the text
  // given.
  AddField(design, "Seen", "timestamp", false, "typed");
  AddField(design, "Day", "datetime", false, "typed");
  // Index names get cleaned: "ux code" becomes uxcode and "ix.pair" becomes ix_pair. "ix id", over
  // the key alone, gives no index of its own, so only PRIMARY, ix_pair and uxcode appear below.
  design.IndexColumnLists.Set("ux code", "Code");
  design.IndexKinds.Set("ux code", TTableInfo::kUnique);
  design.IndexColumnLists.Set("ix.pair", "Code, we`ird #");
  design.IndexKinds.Set("ix.pair", TTableInfo::kNonUnique);
  design.IndexColumnLists.Set("ix id", "Id");
  design.IndexKinds.Set("ix id", TTableInfo::kNonUnique);
  FCreator.SetTableInfo(&design);
  // On failure the statement text is printed with the assertion.
  ASSERT_TRUE(FCreator.CreateTable()) << FCreator.FullSqlText();

  // Only Id (the key) and Code (a single-column unique index) are NO; every other column is
  // nullable, although AddField marked all of them not null.
  const struct {
    const char* field;
    const char* nullable;
    const char* type;
    const char* defaultValue;
  } expected[] = {
      {"Id", "NO", "int(11)", "NULL"},
      {"Code", "NO", "varchar(20)", "NULL"},
      {"Name", "YES", "varchar(255)", "'O''Neil'"},
      {"we`ird #", "YES", "decimal(18,2)", "2.50"},
      {"Flag", "YES", "bit(1)", "b'1'"},
      {"Seen", "YES", "timestamp", "current_timestamp()"},
      {"Day", "YES", "datetime", "current_timestamp()"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.field);
    EXPECT_EQ(Column(design, e.field, "is_nullable"), e.nullable);
    EXPECT_EQ(Column(design, e.field, "column_type"), e.type);
    EXPECT_EQ(Column(design, e.field, "column_default"), e.defaultValue);
  }
  EXPECT_EQ(Column(design, "Id", "extra"), "auto_increment");
  const std::string where = " where table_schema = '" + FSchema + "' and table_name = '" + design.TableName + "'";
  // The collation comes from the charset and collate clause the creator appends to every create
  // statement.
  EXPECT_EQ(Scalar(FConnection, "select table_collation from information_schema.tables" + where), "utf8mb4_general_ci");
  // Distinct index names ordered by name, each with its non_unique flag, give one compact string
  // to compare.
  EXPECT_EQ(Scalar(FConnection, "select group_concat(distinct concat(index_name, ':', non_unique) order by index_name) "
                                "from information_schema.statistics" + where),
            "ix_pair:1,PRIMARY:0,uxcode:0");
}

// The column type is not valid SQL, so the create has to fail. Either a false return or an
// exception counts as refused.
TEST_F(TMysqlTableCreatorDb, RefusedCreateRunsNoIndex) {
  TTableInfo design = NewDesign("tc_refused");
  AddField(design, "a", "nonsense(", false);
  design.IndexColumnLists.Set("ix_a", "a");
  design.IndexKinds.Set("ix_a", TTableInfo::kNonUnique);
  FCreator.SetTableInfo(&design);
  bool created = true;
  try {
    created = FCreator.CreateTable();
  } catch (const std::exception&) {
    created = false;
  }
  EXPECT_FALSE(created);
  // No index rows exist for the table, so no index statement ran after the failed create.
  EXPECT_EQ(Scalar(FConnection, "select count(*) from information_schema.statistics where table_schema = '" + FSchema +
                                    "' and table_name = '" + design.TableName + "'"),
            "0");
  // The design itself keeps its one field after the failure.
  EXPECT_EQ(design.Fields.size(), 1u);
}

}  // namespace
}  // namespace corvina
