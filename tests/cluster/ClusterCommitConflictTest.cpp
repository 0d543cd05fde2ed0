// A certification failure: another node commits a change to rows the writer's open transaction
// holds, so the cluster refuses the writer's commit as a deadlock. The batches since the last
// commit run again, and every node ends with the writer's rows.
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

TEST_F(ClusterCommitConflictTest, ACommitRefusedByCertificationRunsTheOpenBatchesAgain) {
  constexpr int kRows = 4000;  // four full batches of two small fields
  test::RegisterLoadClasses();
  const test::TScopedTable table(Node(0), "conflict", "id INT PRIMARY KEY, v VARCHAR(20)");
  Node(0).ExecSQL("insert into `" + table.Name() + "` select seq, 'old' from seq_1_to_" + std::to_string(kRows));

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
  for (int id = 1; id <= kRows; ++id) {
    writer.NewRecord();
    writer.SetValue(0, std::to_string(id));
    writer.SetValue(1, "new");
    writer.Write();
  }
  // Every batch has run in the open transaction (seen uncommitted), and the writer's connection
  // is idle: the commit is its next statement.
  TUniConnection watcher;
  Configure(watcher, 0);
  watcher.Connect();
  watcher.ExecSQL("set session transaction isolation level read uncommitted");
  const std::string idle = "select (select count(*) from `" + table.Name() + "` where v = 'new') = " +
                           std::to_string(kRows) + " and exists (select 1 from information_schema.processlist where id = " +
                           std::to_string(loader.ConnectionId()) + " and command = 'Sleep')";
  for (int i = 0; i < 3000 && test::Scalar(watcher, idle) != "1"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(test::Scalar(watcher, idle), "1") << "the batches did not run" << test::Scalar(watcher, "select count(*) from `" + table.Name() + "` where v = 'new'");
  Node(1).ExecSQL("update `" + table.Name() + "` set v = 'other' where id = 5");

  EXPECT_NO_THROW(writer.Flush());
  writer.AfterWork();
  TLog::GetGlobal().RemoveAppender(&log);

  EXPECT_EQ(writer.Strategy(), "batch_operate");
  EXPECT_THAT(log.GetText(), HasSubstr("The open batches run again (1 of 3)"));
  EXPECT_THAT(log.GetText(), HasSubstr("Deadlock"));
  for (int node = 0; node < kNodes; ++node) {
    EXPECT_EQ(test::Scalar(Node(node), "select count(*) from `" + table.Name() + "` where v = 'new'"),
              std::to_string(kRows))
        << "node " << node + 1;
  }
  const std::vector<std::string> sums = NodeChecksums(table.Name(), "id, v");
  EXPECT_THAT(sums, Each(sums[0]));
}

}  // namespace
}  // namespace corvina
