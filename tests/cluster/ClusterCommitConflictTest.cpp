// A certification failure: another node commits a change to rows the writer's open transaction
// holds, so the cluster refuses the writer's commit as a deadlock. The rows since the last commit
// run again, batched or row by row, and every node ends with the writer's rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ClusterFixture.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "db/SessionList.h"
#include "load/LoadTestSupport.h"
#include "load/MysqlWriter.h"
#include "tables/DBTableStruct.h"

namespace corvina {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class ClusterCommitConflictTest : public test::ClusterFixture {
 protected:
  // A writer of a load through the first node, keyed on id; declared in the order it is built.
  struct TLoad {
    TUniConnection Loader;
    TDBTableStruct Description;
    TMysqlWriter Writer;
  };
  void Prepare(TLoad& load, const std::string& table, const std::string& loadType, std::int32_t connections) {
    Configure(load.Loader, 0);
    load.Loader.Connect();
    TDBTableStruct& description = load.Description;
    description.SetConnection(&load.Loader);
    description.SetSchemaName(Cluster.Schema);
    description.SetTableName(table);
    description.SetLoadType(loadType);
    description.SetUpdateKey("id");
    description.SetConnections(connections);
    description.FillStruct();
    load.Writer.SetTableStruct(&description);
    load.Writer.SetConnection(&load.Loader);
  }
  // Until every row is in the open transactions (seen uncommitted) and the writer's connections
  // are idle: their commits are their next statements.
  void WaitUntilWritten(const std::string& table, int rows, const std::vector<std::uint64_t>& sessions) {
    TUniConnection watcher;
    Configure(watcher, 0);
    watcher.Connect();
    watcher.ExecSQL("set session transaction isolation level read uncommitted");
    std::vector<std::string> ids;
    for (const std::uint64_t id : sessions) ids.push_back(std::to_string(id));
    const std::string idle = "select (select count(*) from `" + table + "` where v = 'new') = " + std::to_string(rows) +
                             " and (select count(*) from information_schema.processlist where id in (" +
                             JoinText(ids, ",") + ") and command = 'Sleep') = " + std::to_string(ids.size());
    for (int i = 0; i < 3000 && test::Scalar(watcher, idle) != "1"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(test::Scalar(watcher, idle), "1") << "the rows were not written";
  }
};

TEST_F(ClusterCommitConflictTest, ACommitRefusedByCertificationRunsTheOpenRowsAgain) {
  struct Case {
    const char* name;
    const char* columns;  // id, v and maybe u, which is set to the id
    int rows;             // all in one transaction
    const char* strategy;
    const char* logLine;
  };
  const Case cases[] = {
      // Four full batches of two small fields.
      {"batched", "id INT PRIMARY KEY, v VARCHAR(20)", 4000, "batch_operate", "The open batches run again (1 of 3)"},
      // A second unique key keeps the upsert row by row; fewer rows than one commit interval.
      {"row by row", "id INT PRIMARY KEY, v VARCHAR(20), u INT UNIQUE", 40, "one_by_one",
       "The rows since the last commit run again"},
  };
  test::RegisterLoadClasses();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TScopedTable table(Node(0), "conflict", c.columns);
    const std::string rows = std::to_string(c.rows);
    Node(0).ExecSQL("insert into `" + table.Name() + "` (id, v) select seq, 'old' from seq_1_to_" + rows);

    TLoad load;
    Prepare(load, table.Name(), "Upsert", 1);
    TMysqlWriter& writer = load.Writer;

    TMemoryLogAppender log;
    TLog::GetGlobal().AddAppender(&log);
    writer.BeforeWork();
    const int fields = static_cast<int>(load.Description.FieldNames().size());
    for (int id = 1; id <= c.rows; ++id) {
      writer.NewRecord();
      for (int field = 0; field < fields; ++field) writer.SetValue(field, field == 1 ? "new" : std::to_string(id));
      writer.Write();
    }
    WaitUntilWritten(table.Name(), c.rows, {load.Loader.ConnectionId()});
    Node(1).ExecSQL("update `" + table.Name() + "` set v = 'other' where id = 5");
    ASSERT_EQ(test::Scalar(Node(1), "select row_count()"), "1");

    EXPECT_NO_THROW(writer.Flush());
    writer.AfterWork();
    TLog::GetGlobal().RemoveAppender(&log);

    EXPECT_EQ(writer.Strategy(), c.strategy);
    EXPECT_THAT(log.GetText(), HasSubstr(c.logLine));
    EXPECT_THAT(log.GetText(), HasSubstr("Deadlock"));
    for (int node = 0; node < kNodes; ++node) {
      EXPECT_EQ(test::Scalar(Node(node), "select count(*) from `" + table.Name() + "` where v = 'new'"), rows)
          << "node " << node + 1;
    }
    const std::vector<std::string> sums = NodeChecksums(table.Name(), "id, v");
    EXPECT_THAT(sums, Each(sums[0]));
  }
}

// Two connections commit one after the other: the second is refused by certification, its rows
// run again, and one of them now meets the key another node took meanwhile. That row is reported
// and named, not lost, and the rows of the first connection stay committed once.
TEST_F(ClusterCommitConflictTest, ARowFailingOnlyWhenAConnectionRunsAgainIsReported) {
  test::RegisterLoadClasses();
  const test::TScopedTable table(Node(0), "conflict", "id INT PRIMARY KEY, v VARCHAR(20)");
  TLoad load;
  Prepare(load, table.Name(), "Append", 2);
  TMysqlWriter& writer = load.Writer;

  writer.BeforeWork();
  // One full batch for each connection: rows 1-1000 on the first, 1001-2000 on the second.
  constexpr int kRows = 2000;
  for (int id = 1; id <= kRows; ++id) {
    writer.NewRecord();
    writer.SetValue(0, std::to_string(id));
    writer.SetValue(1, "new");
    writer.Write();
  }
  const std::vector<TServerSession> helpers = load.Loader.HelperSessions()->Get();
  ASSERT_EQ(helpers.size(), 1U);
  WaitUntilWritten(table.Name(), kRows, {load.Loader.ConnectionId(), helpers[0].Id});
  Node(1).ExecSQL("insert into `" + table.Name() + "` values (1500, 'other')");

  EXPECT_THAT([&] { writer.Flush(); }, ThrowsMessage<Error>(HasSubstr("1500")));
  EXPECT_EQ(writer.ErrorCount(), 1);
  EXPECT_THAT(writer.FailedRowIndexes(), ElementsAre(1499));
  EXPECT_THAT(writer.ErrorListText(), HasSubstr("Duplicate entry '1500'"));
  writer.AfterWork();
  for (int node = 0; node < kNodes; ++node) {
    EXPECT_EQ(test::Scalar(Node(node), "select count(*) from `" + table.Name() + "` where v = 'new'"), "1999")
        << "node " << node + 1;
    EXPECT_EQ(test::Scalar(Node(node), "select v from `" + table.Name() + "` where id = 1500"), "other")
        << "node " << node + 1;
  }
}

}  // namespace
}  // namespace corvina
