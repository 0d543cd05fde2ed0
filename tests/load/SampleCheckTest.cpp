/*
 * Runs sample rows through a live table's column rules with TSampleCheck::Check and checks that
 * nothing is written: each row comes back either with its values as the table would store them or
 * with a rejection reason. MappedRows rearranges source rows into the selected column order. The
 * fixture opens the test connection and creates a scoped table. It then describes that table with
 * FillStruct and adds a day-first format for d and an N/A null marker for amount, so every case
 * below depends on those SetUp settings.
 */
#include "load/SampleCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "db/DbTestSupport.h"
#include "load/LoadTestSupport.h"
#include "tables/DBTableStruct.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class SampleCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterLoadClasses();
    // ASSERT_TRUE in SetUp stops this SetUp on a failed configuration, so Connect is never tried
    // without settings.
    ASSERT_TRUE(test::ConfigureTestConnection(FConnection));
    FConnection.Connect();
    // The guard owns the created table for the test's lifetime; its generated name, read back with
    // Name, is what the table description and the final count query use.
    FTableGuard = std::make_unique<test::TScopedTable>(
        FConnection, "sample", "id int, d date not null, amount decimal(12,2), name varchar(10)");
    FTable.SetConnection(&FConnection);
    FTable.SetSchemaName(test::TestSchema());
    FTable.SetTableName(FTableGuard->Name());
    FTable.SetLoadType("Append");
    // Connection, schema and table name are all set before FillStruct, which describes the table
    // they name; field names and per-field formats are set after it.
    FTable.FillStruct();
    FTable.SetFieldNames({"id", "d", "amount", "name"});
    FTable.DateFormats().Set("d", "dd/mm/yyyy");
    FTable.NullIfValues().Set("amount", "N/A");
  }

  TUniConnection FConnection;
  std::unique_ptr<test::TScopedTable> FTableGuard;
  TDBTableStruct FTable;
};

TEST_F(SampleCheckTest, ValuesAsStoredAndReasonsOfRejectedRows) {
  struct Case {
    const char* name;
    std::vector<std::string> row;
    std::vector<std::string> values;  // when accepted
    const char* reason;               // part of the reason when rejected
  };
  // Worked cases: 03/01/2026 read day-first becomes 2026-01-03; 1,234.50 loses its grouping comma;
  // 29/02/2026 is rejected because 2026 has no 29 February; elevenchars is one character too long
  // for varchar(10); 1.235 is rounded to the column's two decimals as 1.24, and 1 is stored as
  // 1.00.
  const Case cases[] = {
      {"date and grouped number", {"1001", "03/01/2026", "1,234.50", "Acme"}, {"1001", "2026-01-03", "1234.50", "Acme"}, ""},
      {"NULL text and negative", {"1002", "15/01/2026", "N/A", ""}, {"1002", "2026-01-15", "NULL", ""}, ""},
      {"date that does not exist", {"1004", "29/02/2026", "45.00", "Zeta"}, {}, "d: Incorrect datetime value: '2026-02-29'"},
      {"not an integer", {"12x", "03/01/2026", "1", "a"}, {}, "id: '12x' is not a valid integer value"},
      {"text longer than its column", {"1", "03/01/2026", "1", "elevenchars"}, {}, "CHAR(10)"},
      {"digits beyond the scale rounded", {"1", "03/01/2026", "1.235", "a"}, {"1", "2026-01-03", "1.24", "a"}, ""},
      {"quotes and backslashes kept", {"1", "03/01/2026", "1", "q'\\s"}, {"1", "2026-01-03", "1.00", "q'\\s"}, ""},
  };
  std::vector<std::vector<std::string>> rows;
  for (const Case& c : cases) rows.push_back(c.row);
  const std::vector<TSampleRowCheck> checks = TSampleCheck::Check(FTable, FConnection, rows);
  ASSERT_EQ(checks.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // An empty reason marks a case expected to be accepted, whose values are compared exactly;
    // rejected cases only need the reason to contain the given fragment.
    if (*c.reason == '\0') {
      EXPECT_FALSE(checks[i].Rejected()) << checks[i].Reason;
      EXPECT_EQ(checks[i].Values, c.values);
    } else {
      EXPECT_THAT(checks[i].Reason, HasSubstr(c.reason));
    }
  }
  // Nothing was written.
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + FTableGuard->Name() + "`"), "0");
}

// With Auto Detect the format comes from the whole sample: 31.01.2020 can only be day-first, so
// 15.02.2020 is read as 15 February; the empty amount becomes NULL while the empty name stays an
// empty string.
TEST_F(SampleCheckTest, DateFormatDetectedFromTheSampleAsTheWriterDoes) {
  FTable.DateFormats().Set("d", "Auto Detect");
  const auto checks = TSampleCheck::Check(FTable, FConnection, {{"1", "31.01.2020", "", ""}, {"2", "15.02.2020", "", ""}});
  ASSERT_EQ(checks.size(), 2U);
  EXPECT_THAT(checks[1].Values, ElementsAre("2", "2020-02-15", "NULL", ""));
}

TEST(SampleCheckRows, MappedRowsFollowTheSelectedColumns) {
  // Each index picks the source column for that output position; -1 and an index past a short
  // row's end both give an empty string, so {2,0,-1} turns {a,b,c} into {c,a,""} and {d} into
  // {"",d,""}.
  EXPECT_EQ(TSampleCheck::MappedRows({{"a", "b", "c"}, {"d"}}, {2, 0, -1}),
            (std::vector<std::vector<std::string>>{{"c", "a", ""}, {"", "d", ""}}));
}

}  // namespace
}  // namespace corvina
