// A certification failure: another node commits a change to rows the writer's open transaction
// holds, so the cluster refuses the writer's commit as a deadlock. The rows since the last commit
// run again, batched or row by row, and every node ends with the writer's rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ClusterFixture.h"
#include "base/Log.h"
#include "load/LoadTestSupport.h"
#include "load/MysqlWriter.h"
#include "tables/DBTableStruct.h"

namespace corvina {
namespace {

using ::testing::Each;
using ::testing::HasSubstr;

class ClusterCommitConflictTest : public test::ClusterFixture {};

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

    TUniConnection loader;
    Configure(loader, 0);
    loader.Connect();
    TDBTableStruct description;
    description.SetConnection(&loader);
    description.SetSchemaName(Cluster.Schema);
    description.SetTableName(table.Name());
    description.SetLoadType("Upsert");
    description.SetUpdateKey("id");
    description.FillStruct();
    TMysqlWriter writer;
    writer.SetTableStruct(&description);
    writer.SetConnection(&loader);

    TMemoryLogAppender log;
    TLog::GetGlobal().AddAppender(&log);
    writer.BeforeWork();
    const int fields = static_cast<int>(description.FieldNames().size());
    for (int id = 1; id <= c.rows; ++id) {
      writer.NewRecord();
      for (int field = 0; field < fields; ++field) writer.SetValue(field, field == 1 ? "new" : std::to_string(id));
      writer.Write();
    }
    // Every row is in the open transaction (seen uncommitted), and the writer's connection is
    // idle: the commit is its next statement.
    TUniConnection watcher;
    Configure(watcher, 0);
    watcher.Connect();
    watcher.ExecSQL("set session transaction isolation level read uncommitted");
    const std::string idle = "select (select count(*) from `" + table.Name() + "` where v = 'new') = " + rows +
                             " and exists (select 1 from information_schema.processlist where id = " +
                             std::to_string(loader.ConnectionId()) + " and command = 'Sleep')";
    for (int i = 0; i < 3000 && test::Scalar(watcher, idle) != "1"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(test::Scalar(watcher, idle), "1") << "the rows were not written";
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

}  // namespace
}  // namespace corvina
