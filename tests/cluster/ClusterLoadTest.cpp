// Loads by the built program into the three-node cluster: every node ends with the same rows, and
// a node that goes away mid-load fails the item with the rows committed present once on the others.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ClusterFixture.h"
#include "cli/CliRunner.h"
#include "db/UniQuery.h"

namespace corvina {
namespace {

using ::testing::Each;
using ::testing::HasSubstr;

constexpr const char* kColumns = "id INT PRIMARY KEY, name VARCHAR(40) NOT NULL, amount DECIMAL(12,2), day DATE";
constexpr const char* kChecked = "id, name, amount, day";

class ClusterLoadTest : public test::ClusterFixture {
 protected:
  // Rows 1..count; the name and amount follow from the id, so a table can be checked against them.
  std::string DataFile(int count) const {
    std::string rows = "id,name,amount,day\n";
    rows.reserve(static_cast<std::size_t>(count) * 40);
    for (int id = 1; id <= count; ++id) {
      rows += std::to_string(id) + ",customer " + std::to_string(id) + "," + std::to_string(id % 1000) + "." +
              std::to_string(id % 10) + "0," + std::to_string(id % 28 + 1) + "/03/2026\n";
    }
    return Dir.Write("rows.csv", rows);
  }
  // Rows of the table that hold exactly what DataFile wrote for their id.
  std::string RowsAsInFile(int node, const std::string& table) {
    return test::Scalar(Node(node),
                        "select count(*) from `" + table +
                            "` where name = concat('customer ', id) and amount = id % 1000 + (id % 10) / 10 "
                            "and day = makedate(2026, 59 + id % 28 + 1)");
  }
  std::string Session(const std::string& data, const std::string& table, int loadType, int node,
                      int connections = 1) const {
    return Dir.Write("load.ldr",
                     "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + data +
                         "\r\nSourceEncodingName=Auto Detect\r\nTxtStartRow=1\r\nSourceDelimiter=,\r\n"
                         "SourceQuotedBy=\"\r\nSourceHeader=-1\r\nSourceMultiLine=0\r\nDestSchema=" +
                         Cluster.Schema + "\r\nDestTable=" + table + "\r\nLoadType=" + std::to_string(loadType) +
                         "\r\nUpdateKey=id\r\nDestFields=id#int##|name#varchar(40)##|"
                         "amount#decimal(12,2)##|day#date#dd/mm/yyyy#\r\nErrorsToAllow=0\r\nConnections=" +
                         std::to_string(connections) + "\r\n" + TargetDB(node) + ServerList(node, connections));
  }
  // One connection per node, the first to the given node.
  std::string ServerList(int node, int connections) const {
    if (connections == 1) return {};
    std::string list;
    const std::vector<std::string> nodes = NodeAddresses();
    for (int i = 0; i < kNodes; ++i) list += (i > 0 ? "," : "") + nodes[static_cast<std::size_t>((node + i) % kNodes)];
    return "Servers=" + list + "\r\n";
  }
  // Transactions each node has committed from its own clients.
  std::vector<long> LocalCommits() {
    std::vector<long> commits;
    for (int node = 0; node < kNodes; ++node) {
      TUniQuery query(&Node(node));
      query.SetSQL("show global status like 'wsrep_local_commits'");
      query.Open();
      commits.push_back(std::stol(query.Fields(1).AsString()));
    }
    return commits;
  }
  std::vector<std::string> Args(const std::string& session) const { return {"session=" + session, "logfile=" + Log}; }
  std::string Log = Dir.File("job.log");
};

// A few hundred thousand rows appended through one node and upserted (half new keys, half
// changed) through another: every node holds the file's rows, and the commits are one-phase.
TEST_F(ClusterLoadTest, AppendAndBatchedUpsertLeaveTheSameRowsOnEveryNode) {
  constexpr int kRows = 200000;
  const std::string data = DataFile(kRows);
  struct Case {
    const char* name;
    int loadType;
    int node;
    bool prefilled;  // the even ids are in the table already, with other values
    const char* pathLine;
    int connections;  // more than one: one per node
  };
  const Case cases[] = {
      {"append", 0, 0, false, "Commits are made in one phase", 1},
      {"upsert", 3, 1, true, "Upsert runs in batches: the key `id` is the table's only unique key.", 1},
      {"append over every node", 0, 0, false, "The rows are written over 3 connections.", 3},
      {"upsert over every node", 3, 2, true, "The rows are written over 3 connections.", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TScopedTable table(Node(0), "cluster", kColumns);
    if (c.prefilled) {
      Node(0).ExecSQL("insert into `" + table.Name() + "` select seq * 2, 'old', 0, '2000-01-01' from seq_1_to_" +
                      std::to_string(kRows / 2));
    }
    const std::vector<long> before = LocalCommits();
    const test::TCliRun run =
        test::RunCli(Args(Session(data, table.Name(), c.loadType, c.node, c.connections)), Dir.Path());
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    const std::vector<long> after = LocalCommits();
    for (int node = 0; node < kNodes; ++node) {
      // Each node took commits of its own exactly when a connection wrote to it.
      const bool wrote = c.connections == kNodes || node == c.node;
      EXPECT_EQ(after[static_cast<std::size_t>(node)] > before[static_cast<std::size_t>(node)], wrote) << node;
    }
    const std::string log = test::TempDir::Read(Log);
    EXPECT_THAT(log, HasSubstr(c.pathLine));
    EXPECT_THAT(log, HasSubstr("Commits are made in one phase: the server does not offer two-phase commits"));
    for (int node = 0; node < kNodes; ++node) EXPECT_EQ(RowsAsInFile(node, table.Name()), std::to_string(kRows));
    const std::vector<std::string> sums = NodeChecksums(table.Name(), kChecked);
    EXPECT_THAT(sums, Each(sums[0]));
  }
}

// The node the load writes to stops: the item fails naming the lost connection and the rows
// committed, which the other nodes hold exactly once; the node rejoins with the same rows.
TEST_F(ClusterLoadTest, ANodeStoppedMidLoadFailsTheItemWithItsCommittedRowsOnTheOthers) {
  constexpr int kRows = 20000;
  constexpr int kBlocked = 15000;
  constexpr int kStopped = 2;
  const std::string data = DataFile(kRows);
  const test::TScopedTable table(Node(0), "cluster", kColumns);
  // Small packets make the load commit every few hundred rows (the node's setting ends with it).
  Node(kStopped).ExecSQL("set global max_allowed_packet = 65536");
  // A row inserted by another session and not committed: the load waits there until its node stops.
  Node(kStopped).StartTransaction();
  Node(kStopped).ExecSQL("insert into `" + table.Name() + "` values (" + std::to_string(kBlocked) +
                         ", 'blocker', 0, '2026-03-01')");
  const test::TCliChild child = test::StartCli(Args(Session(data, table.Name(), 0, kStopped)), Dir.Path());
  const std::string count = "select count(*) from `" + table.Name() + "`";
  for (int i = 0; i < 6000 && test::Scalar(Node(0), count) == "0"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(test::Scalar(Node(0), count), "0") << "the load committed nothing";
  NodeService("halt", kStopped);
  Nodes[kStopped]->Disconnect();  // the blocker's session ended with its node
  const test::TCliRun run = test::WaitCli(child);
  NodeService("revive", kStopped);

  EXPECT_EQ(run.Status, 1) << run.Stderr;
  EXPECT_THAT(run.Stderr, HasSubstr("Connecting again failed 3 times"));
  // No row is blamed for the node going away.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("rows_bad.txt")));
  std::smatch committed;
  ASSERT_TRUE(std::regex_search(run.Stderr, committed,
                                std::regex("Rows committed: ([0-9]+); the row to resume from: ([0-9]+)")))
      << run.Stderr;
  const int rows = std::stoi(committed[1].str());
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, kBlocked);
  EXPECT_EQ(std::stoi(committed[2].str()), rows + 1);  // no row rejected: every row before it is committed
  for (int node = 0; node < kNodes; ++node) {
    SCOPED_TRACE(node);
    EXPECT_EQ(test::Scalar(Node(node), count), committed[1].str());
    EXPECT_EQ(RowsAsInFile(node, table.Name()), committed[1].str());
  }
  const std::vector<std::string> sums = NodeChecksums(table.Name(), kChecked);
  EXPECT_THAT(sums, Each(sums[0]));
}

}  // namespace
}  // namespace corvina
