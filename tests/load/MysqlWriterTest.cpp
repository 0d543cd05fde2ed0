/*
 * Runs TMysqlWriter against a test schema on a live server and checks what it leaves in the table,
 * which strategy it picks and how it reports failures. Open builds a scoped table, fills a
 * TDBTableStruct from it and binds the writer. Most tests then push rows through test::RunRows,
 * which mimics the row loop, and compare the result with test::TableRows. The writer loads in
 * batches ("batch_operate") unless the key, the engine or a blob column keeps it row by row
 * ("one_by_one"). A failed batch is replayed to find its bad rows, and the tests check that good
 * rows land once and bad ones are named by position.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "base/Errors.h"
#include "base/Log.h"
#include "db/DbTestSupport.h"
#include "db/SessionList.h"
#include "engine/DataWriter.h"
#include "load/BatchOperateExecutor.h"
#include "load/LoadRunner.h"
#include "load/LoadTestSupport.h"
#include "load/MysqlWriter.h"
#include "load/UniDBWriter.h"
#include "tables/DBTableStruct.h"

namespace corvina {
namespace {

using test::TRows;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class MysqlWriterTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body when no test connection is configured.
  void SetUp() override {
    test::RegisterLoadClasses();
    ASSERT_TRUE(test::ConfigureTestConnection(FConnection));
    FConnection.Connect();
  }

  // Creates the table, fills the description from it and binds the writer to the connection.
  void Open(const std::string& columns, const std::string& loadType, const std::string& key = {}) {
    // Each call puts a new TScopedTable in place of the last, so a test can call Open once per
    // loop case and start each case on its own empty table.
    FTableGuard = std::make_unique<test::TScopedTable>(FConnection, "load", columns);
    FTable.SetConnection(&FConnection);
    FTable.SetSchemaName(test::TestSchema());
    FTable.SetTableName(FTableGuard->Name());
    FTable.SetLoadType(loadType);
    FTable.SetUpdateKey(key);
    // FillStruct comes after schema, table name, load type and key are set, and after the table
    // exists, since it reads the description from that table.
    FTable.FillStruct();
    FWriter.SetTableStruct(&FTable);
    FWriter.SetConnection(&FConnection);
  }
  const std::string& Name() const { return FTableGuard->Name(); }
  std::vector<std::string> Rows() { return test::TableRows(FConnection, Name()); }

  // The single session shared by the writer, the table helpers and the row checks. Session
  // settings changed by a test, such as autocommit or sql_mode, therefore reach the writer too.
  TUniConnection FConnection;
  std::unique_ptr<test::TScopedTable> FTableGuard;
  // Declared before FWriter, so it is destroyed after the writer that holds its address.
  TDBTableStruct FTable;
  TMysqlWriter FWriter;
};

// Every case starts from the row (1,'a'). Append adds to it and Replace empties the table first.
// Update changes only existing keys, so key 9 is dropped, and Upsert updates key 1 and inserts key
// 2.
TEST_F(MysqlWriterTest, EveryLoadTypeLoads) {
  struct Row {
    const char* name;
    const char* loadType;
    const char* key;
    const char* strategy;
    TRows rows;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"append", "Append", "", "batch_operate", {{"2", "b"}, {"3", "c"}}, {"1|a", "2|b", "3|c"}},
      {"replace", "Replace", "", "batch_operate", {{"5", "e"}}, {"5|e"}},
      {"update", "Update", "id", "batch_operate", {{"1", "A"}, {"9", "z"}}, {"1|A"}},
      {"upsert", "Upsert", "id", "batch_operate", {{"1", "A"}, {"2", "b"}}, {"1|A", "2|b"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Open("id int primary key, name varchar(20)", row.loadType, row.key);
    FConnection.ExecSQL("insert into `" + Name() + "` values (1, 'a')");
    const test::TLoadResult result = test::RunRows(FWriter, row.rows);
    EXPECT_EQ(FWriter.Strategy(), row.strategy);
    EXPECT_TRUE(result.Errors.empty()) << (result.Errors.empty() ? "" : result.Errors.front());
    EXPECT_EQ(Rows(), row.expected);
  }
}

// Updates and upserts in batches leave the same table, counts and rejected rows as row by row:
// existing, new and unchanged keys, empty values, a key twice in one batch, rows that fail.
TEST_F(MysqlWriterTest, BatchedUpdatesAndUpsertsGiveTheRowByRowResult) {
  // Chosen to stress the batch path: key 3 has empty values and key 5 has text for int n. Key 4
  // comes twice, key 6 has a name longer than varchar(10), key 9 is new and key 1 is written
  // twice.
  const TRows rows = {{"1", "A", "10"},
                      {"2", "b", "2"},
                      {"3", "", ""},
                      {"4", "d", "4"},
                      {"5", "e", "x"},
                      {"4", "D", "40"},
                      {"6", std::string(20, 'z'), "6"},
                      {"9", "i", "9"},
                      {"1", "AA", "11"}};
  const std::string columns = "id int primary key, name varchar(10), n int";
  const std::string before = " values (1,'a',1),(2,'b',2),(3,'c',null),(4,'dd',null)";
  // The long name fails only where a row takes it: an update of key 6 matches nothing.
  const struct {
    const char* loadType;
    int errors;
    TArrayBinding binding;
  } cases[] = {
      {"Update", 1, TArrayBinding::Auto}, {"Upsert", 2, TArrayBinding::Auto}, {"Upsert", 2, TArrayBinding::MultiRow}};
  for (const auto& [loadType, errors, binding] : cases) {
    SCOPED_TRACE(std::string(loadType) + (binding == TArrayBinding::MultiRow ? " multi-row" : ""));
    Open(columns, loadType, "id");
    FWriter.SetArrayBinding(binding);
    FConnection.ExecSQL("insert into `" + Name() + "`" + before);
    const test::TLoadResult batched = test::RunRows(FWriter, rows);
    EXPECT_EQ(FWriter.Strategy(), "batch_operate");

    // The reference is a second table with the same starting rows, loaded by TUniDBWriter one row
    // at a time.
    const test::TScopedTable single(FConnection, "single", columns);
    FConnection.ExecSQL("insert into `" + single.Name() + "`" + before);
    TDBTableStruct table;
    table.SetConnection(&FConnection);
    table.SetSchemaName(test::TestSchema());
    table.SetTableName(single.Name());
    table.SetLoadType(loadType);
    table.SetUpdateKey("id");
    table.FillStruct();
    TUniDBWriter rowByRow;
    rowByRow.SetTableStruct(&table);
    rowByRow.SetConnection(&FConnection);
    const test::TLoadResult expected = test::RunRows(rowByRow, rows);
    EXPECT_EQ(rowByRow.Strategy(), "one_by_one");

    // Equal tables, equal error counts and the same rejected source rows in the same order.
    EXPECT_EQ(Rows(), test::TableRows(FConnection, single.Name()));
    EXPECT_EQ(batched.ErrorRows, expected.ErrorRows);
    EXPECT_EQ(batched.BadRows, expected.BadRows);
    EXPECT_EQ(batched.ErrorRows, errors);
  }
}

// Where batches could differ from single rows the load stays row by row.
TEST_F(MysqlWriterTest, KeysThatBatchesCannotServeKeepUpdatesRowByRow) {
  const struct {
    const char* columns;
    const char* key;
  } cases[] = {
      {"id int primary key, code int unique, name varchar(5)", "id"},  // a second unique key
      {"id int, name varchar(5)", "id"},                               // no unique key
      {"id int primary key, code int, name varchar(5)", "code"},       // the key is not unique
  };
  for (const auto& c : cases) {
    for (const char* loadType : {"Update", "Upsert"}) {
      SCOPED_TRACE(std::string(c.columns) + " " + loadType);
      Open(c.columns, loadType, c.key);
      // An empty run suffices: the choice here depends only on the columns and the key, not on any
      // row.
      test::RunRows(FWriter, {});
      EXPECT_EQ(FWriter.Strategy(), "one_by_one");
    }
  }
}

// DescText backquotes schema and table. A sample becomes necessary only once a date column is set
// to "Auto Detect", and ReadSourceSample then replaces that setting with a format found from the
// sample values.
TEST_F(MysqlWriterTest, DescriptionsAndSampleNeeds) {
  Open("id int, d date", "Append");
  EXPECT_EQ(FWriter.DescText(), "To Table: `" + test::TestSchema() + "`.`" + Name() + "`");
  EXPECT_FALSE(FWriter.NeedsSourceStruct());
  EXPECT_FALSE(FWriter.NeedsSample());
  FTable.DateFormats().Set("d", "Auto Detect");
  EXPECT_TRUE(FWriter.NeedsSample());
  FWriter.ReadSourceSample({{"1", "31.01.2020"}, {"2", "15.02.2020"}});
  EXPECT_EQ(FTable.DateFormats().Value("d"), "%d.%m.%Y");
}

TEST_F(MysqlWriterTest, ZeroMappedFieldsFailBeforeAnyStatement) {
  Open("id int", "Replace");
  FConnection.ExecSQL("insert into `" + Name() + "` values (1)");
  // With no mapped fields, BeforeWork throws before any statement. The surviving row 1 shows
  // Replace never cleared the table.
  FTable.SetFieldNames({});
  EXPECT_THAT([&] { FWriter.BeforeWork(); }, ThrowsMessage<Error>(StrEq("FieldNames is not init.")));
  EXPECT_THAT(Rows(), ElementsAre("1"));
}

TEST_F(MysqlWriterTest, UpdateWithoutAMappedKeyIsRefused) {
  // "code" is not a column of this table, so it cannot be a mapped field, and the message quotes
  // the key.
  Open("id int, name varchar(5)", "Update", "code");
  EXPECT_THAT(
      [&] { FWriter.BeforeWork(); },
      ThrowsMessage<Error>(StrEq("The load type Update needs a key field among the mapped fields; key: \"code\"")));
}

// A failed batch rolls back everything since the last commit: the batches before it in the same
// transaction run again, and no good row may be lost or written twice.
TEST_F(MysqlWriterTest, FailedBatchReplayWritesTheGoodRowsOnce) {
  struct Case {
    const char* name;
    int rows;
    std::vector<int> bad;
  };
  // The bad rows put the failure in the first batch, after several open batches, in two separate
  // batches, and several times within one batch.
  const Case cases[] = {
      {"first batch", 1000, {500}},
      {"after three open batches", 5000, {3500}},
      {"two batches apart", 6000, {1500, 4200}},
      {"several in one batch", 3000, {1001, 1002, 1500, 1999, 2000, 2500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open("id int primary key, s varchar(10)", "Append");
    TRows rows;
    for (int i = 1; i <= c.rows; ++i) {
      const bool bad = std::find(c.bad.begin(), c.bad.end(), i) != c.bad.end();
      // A 300-character value cannot fit varchar(10), so exactly the listed rows fail.
      rows.push_back({std::to_string(i), bad ? std::string(300, 'x') : "v"});
    }
    const test::TLoadResult result = test::RunRows(FWriter, rows);
    const auto good = static_cast<int>(c.rows - c.bad.size());
    EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + Name() + "`"), std::to_string(good));
    // Both counts equal to the number of good rows shows none was lost or written twice.
    EXPECT_EQ(test::Scalar(FConnection, "select count(distinct id) from `" + Name() + "`"), std::to_string(good));
    EXPECT_EQ(result.ErrorRows, static_cast<int>(c.bad.size()));
    ASSERT_EQ(result.BadRows.size(), c.bad.size());
    // BadRows come back in source order, each identified by its id.
    for (std::size_t k = 0; k < c.bad.size(); ++k) EXPECT_EQ(result.BadRows[k][0], std::to_string(c.bad[k]));
  }
}

// With autocommit off the session may hold work of its own in the open transaction; a failed
// batch must not roll it back.
TEST_F(MysqlWriterTest, AFailedBatchKeepsTheSessionsOwnOpenWork) {
  Open("id int primary key, s varchar(5)", "Append");
  const test::TScopedTable other(FConnection, "own", "id int");
  // With autocommit off, this insert stays in the same session's open transaction that the
  // writer's batches join.
  FConnection.ExecSQL("set autocommit=0");
  FConnection.ExecSQL("insert into `" + other.Name() + "` values (7)");
  const test::TLoadResult result = test::RunRows(FWriter, {{"1", "a"}, {"2", "much too long"}, {"3", "c"}});
  // This commit is what makes row 7 last, so counting it below shows the failed batch did not roll
  // it back.
  FConnection.Commit();
  FConnection.ExecSQL("set autocommit=1");
  EXPECT_EQ(result.ErrorRows, 1);
  EXPECT_THAT(Rows(), ElementsAre("1|a", "3|c"));
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + other.Name() + "`"), "1");
}

TEST_F(MysqlWriterTest, AFailedBatchIsReportedWithItsStatement) {
  Open("id int primary key, s varchar(10)", "Append");
  TRows rows;
  for (int i = 1; i <= 1000; ++i) rows.push_back({std::to_string(i), i == 500 ? std::string(300, 'x') : "v"});
  const test::TLoadResult result = test::RunRows(FWriter, rows);
  // One bad row among 1000 gives exactly one error: its position, the replayed insert, then the
  // server's message. FailedValues holds CRLF and that row's values, the text quoted.
  ASSERT_EQ(result.Errors.size(), 1U);
  EXPECT_THAT(result.Errors[0], StartsWith("At: 500, insert into"));
  EXPECT_THAT(result.Errors[0], HasSubstr("Data too long for column 's'"));
  EXPECT_THAT(result.FailedValues, StrEq("\r\n500,'" + std::string(300, 'x') + "'"));
}

// Drives the writer directly with no flush between rows, so all five stay pending until Flush.
// Rows 2 and 4 exceed varchar(3). The message uses 1-based positions while FailedRowIndexes holds
// the 0-based 1 and 3, and the pending count drops to 0 because every row is settled.
TEST_F(MysqlWriterTest, ReplayMessageListsEveryFailedRow) {
  Open("id int primary key, s varchar(3)", "Append");
  FWriter.BeforeWork();
  for (int i = 1; i <= 5; ++i) {
    FWriter.NewRecord();
    FWriter.SetValue(0, std::to_string(i));
    FWriter.SetValue(1, i % 2 == 0 ? "long" : "ok");
    FWriter.Write();
  }
  EXPECT_EQ(FWriter.PendingRowCount(), 5);
  EXPECT_THAT([&] { FWriter.Flush(); }, ThrowsMessage<Error>(StrEq("Write error at index:  2 4")));
  EXPECT_EQ(FWriter.ErrorCount(), 2);
  EXPECT_THAT(FWriter.FailedRowIndexes(), ElementsAre(1, 3));
  EXPECT_EQ(FWriter.PendingRowCount(), 0);
  FWriter.AfterWork();
  EXPECT_THAT(Rows(), ElementsAre("1|ok", "3|ok", "5|ok"));
}

TEST_F(MysqlWriterTest, BatchesFollowTheFieldWeights) {
  Open("id int, a int, b int, c int, d int, e int, f int, g int, h int, i int", "Append");
  FWriter.BeforeWork();
  const auto* executor = dynamic_cast<const TBatchOperateExecutor*>(FWriter.Executor());
  ASSERT_NE(executor, nullptr);
  // Ten int columns give 1000-row batches. BatchSizeForWeight maps heavier rows to smaller
  // batches: 20 to 800, 49 to 200, 50 to 100.
  EXPECT_EQ(executor->BatchSize(), 1000);
  for (int row = 0; row < 1001; ++row) {
    FWriter.NewRecord();
    for (int i = 0; i < 10; ++i) FWriter.SetValue(i, std::to_string(row));
    FWriter.Write();
  }
  // The first batch may still run while the next row waits: both count as pending.
  EXPECT_EQ(FWriter.PendingRowCount(), 1001);
  FWriter.Flush();
  EXPECT_EQ(FWriter.PendingRowCount(), 0);
  FWriter.Flush();  // nothing left
  FWriter.AfterWork();
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + Name() + "`"), "1001");
  EXPECT_EQ(TBatchOperateExecutor::BatchSizeForWeight(20), 800);
  EXPECT_EQ(TBatchOperateExecutor::BatchSizeForWeight(49), 200);
  EXPECT_EQ(TBatchOperateExecutor::BatchSizeForWeight(50), 100);
}

TEST_F(MysqlWriterTest, WithoutOverlapEachFullBatchRunsAtOnce) {
  Open("id int, s varchar(5)", "Append");
  FWriter.BeforeWork();
  auto* executor = dynamic_cast<TBatchOperateExecutor*>(FWriter.Executor());
  ASSERT_NE(executor, nullptr);
  // With overlap off, the Write that fills a batch runs it before returning. The pending count
  // goes from 999 straight to 0, and the 1001st row starts a new batch.
  executor->SetOverlap(false);
  for (int row = 0; row < 1001; ++row) {
    FWriter.NewRecord();
    FWriter.SetValue(0, std::to_string(row));
    FWriter.SetValue(1, "x");
    FWriter.Write();
    if (row == 998) {
      EXPECT_EQ(FWriter.PendingRowCount(), 999);
    }
    if (row == 999) {
      EXPECT_EQ(FWriter.PendingRowCount(), 0);
    }
  }
  EXPECT_EQ(FWriter.PendingRowCount(), 1);
  FWriter.Flush();
  FWriter.AfterWork();
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + Name() + "`"), "1001");
}

// Batches run ahead of the rows: a failure found later is reported with positions counted from
// the first row whose outcome was still open, and every row is settled before the call returns.
TEST_F(MysqlWriterTest, AFailureFoundLaterNamesItsRowAmongTheOpenOnes) {
  Open("id int primary key, s varchar(3)", "Append");
  TRows rows;
  // Rows 1500 and 9001 fail in batches far apart. RunRows maps FailedRowIndexes back to source
  // rows through its pending list, so the right ids only come back if positions count from the
  // oldest open row.
  for (int i = 1; i <= 12500; ++i) rows.push_back({std::to_string(i), i == 1500 || i == 9001 ? "long" : "ok"});
  const test::TLoadResult result = test::RunRows(FWriter, rows);
  EXPECT_EQ(result.ErrorRows, 2);
  ASSERT_EQ(result.BadRows.size(), 2U);
  EXPECT_EQ(result.BadRows[0][0], "1500");
  EXPECT_EQ(result.BadRows[1][0], "9001");
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + Name() + "`"), "12498");
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + Name() + "` where id in (1500, 9001)"), "0");
}

TEST_F(MysqlWriterTest, ValuesThatDoNotFitAreRowErrors) {
  // Each bad row fails differently: text in int n, a string over varchar(10), a day that does not
  // exist, a bigint out of range and bytes that are not UTF-8. The good rows around them must
  // still load.
  Open("id int primary key, n int, s varchar(10), d date, b bigint, t varchar(10)", "Append");
  FTable.DateFormats().Set("d", "yyyy-mm-dd");
  struct Row {
    const char* name;
    std::vector<std::string> values;
    const char* message;
  };
  const Row cases[] = {
      {"textInInt",
       {"2", "abc", "s", "2021-01-01", "1", "t"},
       "TBatchOperateExecutor.SetValue n\r\n'abc' is not a valid integer value"},
      {"tooLong", {"3", "1", std::string(300, 'y'), "2021-01-01", "1", "t"}, "Data too long for column 's'"},
      {"noSuchDay", {"4", "1", "s", "2021-02-30", "1", "t"}, "2021-02-30"},
      {"bigintOverflow",
       {"5", "1", "s", "2021-01-01", "99999999999999999999", "t"},
       "Out of range value for column 'b'"},
      {"invalidUtf8", {"6", "1", "s", "2021-01-01", "1", "a\xff\xfe"}, "Incorrect string value"},
  };
  TRows rows = {{"1", "1", "good", "2021-01-01", "1", "ok"}};
  for (const Row& c : cases) rows.push_back(c.values);
  // 9223372036854775807 is the largest signed 64-bit value, the top of bigint's range.
  rows.push_back({"7", "7", "good", "2021-12-31", "9223372036854775807", "ok"});
  const test::TLoadResult result = test::RunRows(FWriter, rows);
  EXPECT_THAT(Rows(), ElementsAre("1|1|good|2021-01-01|1|ok", "7|7|good|2021-12-31|9223372036854775807|ok"));
  EXPECT_EQ(result.ErrorRows, 5);
  ASSERT_EQ(result.BadRows.size(), 5U);
  std::string allErrors;
  for (const std::string& e : result.Errors) allErrors += e + "\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_THAT(allErrors, HasSubstr(cases[i].message));
    EXPECT_NE(std::find(result.BadRows.begin(), result.BadRows.end(), cases[i].values), result.BadRows.end());
  }
  // Each replayed row's error names its row number in the run.
  EXPECT_THAT(allErrors, HasSubstr("At: 3, "));
  EXPECT_THAT(allErrors, HasSubstr("At: 5, "));
}

TEST_F(MysqlWriterTest, AColumnNamedWithQuotesAndBlanksLoads) {
  // The column name holds a backquote (doubled in the DDL), a blank and a single quote. Both the
  // bound path and the literal replay must quote it, and "it's" puts a single quote in the data
  // too.
  Open("`id` int primary key, `a``b 'c` varchar(20)", "Append");
  const test::TLoadResult result = test::RunRows(FWriter, {{"1", "x"}, {"2", "it's"}});
  EXPECT_TRUE(result.Errors.empty());
  EXPECT_THAT(Rows(), ElementsAre("1|x", "2|it's"));
  // The replay (literal statements) quotes the name as well.
  Open("`id` int primary key, `a``b 'c` varchar(3)", "Append");
  const test::TLoadResult replayed = test::RunRows(FWriter, {{"1", "x"}, {"2", "toolong"}, {"3", "y'"}});
  EXPECT_EQ(replayed.ErrorRows, 1);
  EXPECT_THAT(Rows(), ElementsAre("1|x", "3|y'"));
}

TEST_F(MysqlWriterTest, StrictAndNoBackslashModesLoadTheSame) {
  // Quotes, backslashes and a comment marker must come back unchanged through the literal replay
  // in each mode.
  const std::string tricky = "O'Brien \\x \\' \"q\" ;--";
  for (const char* mode : {"STRICT_TRANS_TABLES", "", "NO_BACKSLASH_ESCAPES"}) {
    SCOPED_TRACE(mode);
    FConnection.ExecSQL(std::string("set session sql_mode = '") + mode + "'");
    Open("id int primary key, s varchar(40), n int", "Append");
    // A bad row sends the batch through the literal replay.
    const test::TLoadResult result =
        test::RunRows(FWriter, {{"1", tricky, "1"}, {"2", std::string(50, 'z'), "2"}, {"3", "\\", "3"}});
    EXPECT_EQ(result.ErrorRows, 1);
    EXPECT_THAT(Rows(), ElementsAre("1|" + tricky + "|1", "3|\\|3"));
    // The writer leaves the session's sql_mode as the test set it.
    EXPECT_EQ(test::Scalar(FConnection, "select @@SESSION.sql_mode"), mode);
  }
}

TEST_F(MysqlWriterTest, TablesWithoutTransactionsLoadRowByRow) {
  Open("id int primary key, s varchar(3)", "Append");
  // After the switch to MyISAM the writer loads row by row and reports WritesInBatches false, so
  // RunRows takes its non-batch path and names the failing row itself.
  FConnection.ExecSQL("alter table `" + Name() + "` engine=MyISAM");
  const test::TLoadResult result = test::RunRows(FWriter, {{"1", "a"}, {"2", "long"}, {"3", "c"}});
  EXPECT_EQ(FWriter.Strategy(), "one_by_one");
  EXPECT_FALSE(FWriter.WritesInBatches());
  EXPECT_EQ(result.ErrorRows, 1);
  EXPECT_THAT(Rows(), ElementsAre("1|a", "3|c"));
}

TEST_F(MysqlWriterTest, ABlobMappingLoadsRowByRowEvenInAppend) {
  Open("id int primary key, b blob", "Append");
  // Raw bytes including a zero arrive unchanged, and the text "null" is stored as SQL NULL.
  const test::TLoadResult result = test::RunRows(FWriter, {{"1", std::string("\x00\x01\xff", 3)}, {"2", "null"}});
  EXPECT_EQ(FWriter.Strategy(), "one_by_one");
  EXPECT_TRUE(result.Errors.empty());
  EXPECT_EQ(test::Scalar(FConnection, "select hex(b) from `" + Name() + "` where id = 1"), "0001FF");
  EXPECT_EQ(test::Scalar(FConnection, "select b from `" + Name() + "` where id = 2"), "NULL");
}

TEST_F(MysqlWriterTest, ReplaceFallsBackToDeleteWhenTruncateIsRefused) {
  Open("id int primary key, s varchar(5)", "Replace");
  FConnection.ExecSQL("insert into `" + Name() + "` values (1, 'old')");
  const std::string child = test::UniqueName("child");
  // A child table with a foreign key on the target makes truncate fail, so Replace must clear the
  // old row with delete.
  FConnection.ExecSQL("create table `" + child + "` (p int, foreign key (p) references `" + Name() + "` (id))");
  const test::TLoadResult result = test::RunRows(FWriter, {{"2", "new"}});
  EXPECT_TRUE(result.Errors.empty());
  EXPECT_THAT(Rows(), ElementsAre("2|new"));
  // A session with autocommit off: a failed batch must not undo the delete.
  FConnection.ExecSQL("set autocommit=0");
  const test::TLoadResult failed = test::RunRows(FWriter, {{"3", "new"}, {"4", "much too long"}});
  FConnection.ExecSQL("set autocommit=1");
  FConnection.ExecSQL("drop table `" + child + "`");
  EXPECT_EQ(failed.ErrorRows, 1);
  // Only row 3 remains: the delete of row 2 held even though the batch with row 4 failed and was
  // replayed.
  EXPECT_THAT(Rows(), ElementsAre("3|new"));
}

TEST_F(MysqlWriterTest, ThePortableMultiRowPathLoadsAndReplays) {
  Open("id int primary key, s varchar(3), d date", "Append");
  FTable.DateFormats().Set("d", "dd/mm/yyyy");
  // With the multi-row binding, dates must still convert by dd/mm/yyyy, an empty date must store
  // NULL and a failed batch must replay. Query then reports that binding as the last one used.
  FWriter.SetArrayBinding(TArrayBinding::MultiRow);
  const test::TLoadResult result =
      test::RunRows(FWriter, {{"1", "a", "31/01/2021"}, {"2", "long", "01/02/2021"}, {"3", "c", ""}});
  EXPECT_EQ(result.ErrorRows, 1);
  EXPECT_THAT(Rows(), ElementsAre("1|a|2021-01-31", "3|c|NULL"));
  EXPECT_EQ(FWriter.Query().LastArrayBinding(), TArrayBinding::MultiRow);
}

TEST_F(MysqlWriterTest, DatesDetectedPerRecordLoadOnEveryPath) {
  for (const char* loadType : {"Append", "Upsert"}) {
    SCOPED_TRACE(loadType);
    Open("id int primary key, d date, s varchar(3)", loadType, "id");
    // With per-record detection each value finds its own format, so three notations load into one
    // column for both load types. Row 2 fails on its name only.
    FTable.DateFormats().Set("d", "detect per record");
    const test::TLoadResult result = test::RunRows(
        FWriter,
        {{"1", "31/01/2021", "a"}, {"2", "2021-02-01", "toolong"}, {"3", "Feb 03, 2021", "c"}, {"4", "", "d"}});
    EXPECT_EQ(result.ErrorRows, 1);
    EXPECT_THAT(Rows(), ElementsAre("1|2021-01-31|a", "3|2021-02-03|c", "4|NULL|d"));
  }
}

TEST_F(MysqlWriterTest, RowByRowCommitsAndUpdatesManyRows) {
  // A second unique key keeps the update row by row.
  Open("id int primary key, n int, unique key (n, id)", "Update", "id");
  std::string values;
  for (int i = 1; i <= 120; ++i) values += std::string(i > 1 ? "," : "") + "(" + std::to_string(i) + ",0)";
  FConnection.ExecSQL("insert into `" + Name() + "` values " + values);
  TRows rows;
  // Row 60 carries text for int n and fails alone, and the other 119 rows get n = id. The last
  // check shows the row-by-row path leaves no transaction open.
  for (int i = 1; i <= 120; ++i) rows.push_back({std::to_string(i), i == 60 ? "x" : std::to_string(i)});
  const test::TLoadResult result = test::RunRows(FWriter, rows);
  EXPECT_EQ(FWriter.Strategy(), "one_by_one");
  EXPECT_EQ(result.ErrorRows, 1);
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + Name() + "` where n = id"), "119");
  EXPECT_FALSE(FConnection.InTransaction());
}

// The server ends the writer's transaction (a deadlock, the writer being the lighter side): the
// rows of that transaction written before are run again instead of being lost.
TEST_F(MysqlWriterTest, RowByRowRunsTheRowsOfARolledBackTransactionAgain) {
  Open("id int primary key, n int, unique key (n, id)", "Update", "id");
  FConnection.ExecSQL("insert into `" + Name() + "` values (1,0),(2,0),(3,0),(4,0)");
  const test::TScopedTable heavy(FConnection, "heavy", "id int primary key, n int");
  std::string values;
  for (int i = 1; i <= 200; ++i) values += std::string(i > 1 ? "," : "") + "(" + std::to_string(i) + ",0)";
  FConnection.ExecSQL("insert into `" + heavy.Name() + "` values " + values);

  TUniConnection other;
  ASSERT_TRUE(test::ConfigureTestConnection(other));
  other.Connect();
  other.StartTransaction();
  // Locking all of heavy makes the other transaction the larger one. Locking row 3 sets the trap:
  // the writer takes rows 1 and 2 and then waits on row 3.
  other.ExecSQL("update `" + heavy.Name() + "` set n = 1");          // the heavier transaction
  other.ExecSQL("update `" + Name() + "` set n = 30 where id = 3");  // row 3 locked by the other side
  // Once the writer waits for row 3, the other side asks for row 1, which the writer holds.
  std::thread closer([&] {
    // The pause lets the writer reach row 3 and wait before the other side asks for row 1 and
    // closes the cycle.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    try {
      other.ExecSQL("update `" + Name() + "` set n = 10 where id = 1");
    } catch (const std::exception&) {  // the test below says which side lost
    }
    other.Commit();
  });
  const test::TLoadResult result = test::RunRows(FWriter, {{"1", "100"}, {"2", "200"}, {"3", "300"}, {"4", "400"}});
  closer.join();
  // Only row 3 is reported, with the deadlock message. Rows 1 and 2, rolled back with it, are
  // written again, and row 3 keeps the other side's committed 30.
  ASSERT_EQ(result.ErrorRows, 1);
  EXPECT_THAT(result.Errors[0], HasSubstr("Deadlock"));
  EXPECT_EQ(result.BadRows[0][0], "3");
  EXPECT_THAT(Rows(), ElementsAre("1|100", "2|200", "3|30", "4|400"));
}

// The server rolls back the batches' open transaction (the writer loses a deadlock while a batch
// waits): every batch since the last commit runs again, so no row is lost or written twice.
TEST_F(MysqlWriterTest, BatchesRunAgainWhenTheServerRollsTheTransactionBack) {
  Open("id int primary key, s varchar(5)", "Append");
  const test::TScopedTable heavy(FConnection, "heavy", "id int primary key, n int");
  // 20000 rows updated by the other side make its transaction the heavier one, so the server picks
  // the writer's side as the victim.
  FConnection.ExecSQL("insert into `" + heavy.Name() + "` select seq, 0 from seq_1_to_20000");

  TUniConnection other;
  ASSERT_TRUE(test::ConfigureTestConnection(other));
  other.Connect();
  other.StartTransaction();
  other.ExecSQL("update `" + heavy.Name() + "` set n = 1");              // the heavier side
  other.ExecSQL("insert into `" + Name() + "` values (5000, 'other')");  // the writer will wait here
  std::thread rival([&] {
    // The 1.5-second delay lets the writer's batches reach id 5000 and wait on the other side's
    // row there.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    try {
      other.ExecSQL("select id from `" + Name() + "` where id = 10 for update");  // held by the writer
    } catch (const std::exception&) {  // the checks below say which side lost
    }
    // The rollback removes the other side's row 5000, so the writer's own row 5000 can go in on
    // the rerun.
    other.Rollback();
  });
  TRows rows;
  for (int i = 1; i <= 12000; ++i) rows.push_back({std::to_string(i), "w"});
  TMemoryLogAppender log;
  // The deadlock shows only in the log, caught by a memory appender, because the run itself must
  // report no error.
  TLog::GetGlobal().AddAppender(&log);
  const test::TLoadResult result = test::RunRows(FWriter, rows);
  TLog::GetGlobal().RemoveAppender(&log);
  rival.join();
  EXPECT_THAT(log.GetText(), HasSubstr("Deadlock"));
  // No row errors and 12000 rows all holding 'w': the batches since the last commit ran again with
  // nothing lost or doubled.
  EXPECT_EQ(result.ErrorRows, 0) << (result.Errors.empty() ? "" : result.Errors.front());
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + Name() + "`"), "12000");
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + Name() + "` where s = 'w'"), "12000");
}

// Without two phases several connections commit one after the other. One lost after another
// committed leaves that one's good rows in the table: the interruption names exactly them, so
// that going back to the last commit does not write them twice.
TEST_F(MysqlWriterTest, AConnectionLostAtItsCommitNamesTheRowsTheOthersCommitted) {
  Open("id int primary key, s varchar(5)", "Append");
  // Two connections: the writer's session and one helper session, each taking one full batch.
  FTable.SetConnections(2);
  FWriter.BeforeWork();
  const std::int32_t batch = FWriter.Executor()->BatchSize();
  // One full batch for each connection, the first with a bad row.
  for (std::int32_t row = 0; row < 2 * batch; ++row) {
    FWriter.NewRecord();
    FWriter.SetValue(0, std::to_string(row));
    FWriter.SetValue(1, row == 10 ? "toolong" : "ok");
    FWriter.Write();
  }
  // The helper's server id lets the watcher find it in the processlist and kill it.
  const std::vector<TServerSession> helpers = FConnection.HelperSessions()->Get();
  ASSERT_EQ(helpers.size(), 1U);
  const std::string helper = std::to_string(helpers[0].Id);
  // The helper's batch is done on the server (its rows seen uncommitted): its commit is its next
  // statement.
  TUniConnection watcher;
  ASSERT_TRUE(test::ConfigureTestConnection(watcher));
  watcher.Connect();
  // Read uncommitted lets the watcher see the helper's rows before they commit.
  watcher.ExecSQL("set session transaction isolation level read uncommitted");
  // True once all ids from batch upward are visible and the helper sits in Sleep: its batch is
  // done on the server and its commit not yet sent.
  const std::string done = "select (select count(*) from `" + Name() + "` where id >= " + std::to_string(batch) +
                           ") = " + std::to_string(batch) +
                           " and exists (select 1 from information_schema.processlist where id = " + helper +
                           " and command = 'Sleep')";
  // Polls at most 3000 times at 10 ms, about 30 seconds.
  for (int i = 0; i < 3000 && test::Scalar(watcher, done) != "1"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(test::Scalar(watcher, done), "1");
  // Killing the helper now makes its commit fail after the first connection's rows are already
  // committed.
  watcher.ExecSQL("kill connection " + helper);

  std::vector<std::int32_t> written;
  try {
    FWriter.Flush();
    ADD_FAILURE() << "the lost connection was not reported";
  } catch (const TWriteInterrupted& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.what();
    written = e.WrittenRows();
  }
  std::vector<std::int32_t> expected;
  // The first batch, rows 0 to batch-1 minus the bad row 10, is what the surviving connection
  // committed, so WrittenRows must list exactly those.
  for (std::int32_t row = 0; row < batch; ++row) {
    if (row != 10) expected.push_back(row);
  }
  EXPECT_EQ(written, expected);
  EXPECT_EQ(test::Scalar(FConnection, "select count(*) from `" + Name() + "`"), std::to_string(batch - 1));
  // batch-1 rows with max id batch-1 show none of the helper's batch survived the kill.
  EXPECT_EQ(test::Scalar(FConnection, "select max(id) from `" + Name() + "`"), std::to_string(batch - 1));
  FWriter.RestartWork();
  FWriter.AfterWork();
}

}  // namespace
}  // namespace corvina
