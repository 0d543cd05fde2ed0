// Loads over several connections against the test server: the table, the counters and the
// bad-record file are those of one connection, whatever the rows the connections meet on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CliDbFixture.h"
#include "support/FreePort.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;

constexpr int kRows = 12000;

class CliParallelTest : public test::CliDbFixture {
 protected:
  // Rows whose server rejects some (an amount out of range, a day that does not exist) in many
  // batches, and a few that repeat the key of a row in another batch.
  std::string Rows(const std::string& name) const {
    std::string text = "order_id,order_date,customer,amount,note\n";
    for (int i = 1; i <= kRows; ++i) {
      const int id = i % 2503 == 0 ? i - 1500 : i;
      const std::string day = i % 1511 == 0 ? "31/02/2026" : "03/01/2026";
      const std::string amount = i % 997 == 0 ? "99999999999999" : std::to_string(i % 89) + ".25";
      text += std::to_string(id) + "," + day + ",customer " + std::to_string(i) + "," + amount + ",note " +
              std::to_string(i) + "\n";
    }
    return Dir.Write(name, text);
  }

  using TRun = TLoggedRun;

  // One session run; extra holds more [Load] keys.
  TRun Load(const std::string& name, const std::string& table, int loadType, const std::string& extra,
            const std::vector<std::string>& args = {}, const std::string& errorsToAllow = "50") {
    std::string load = FileSessionLoad(Rows(name + ".csv"), table, loadType);
    load.replace(load.find("ErrorsToAllow=50"), 16, "ErrorsToAllow=" + errorsToAllow);
    return RunLogged(name, load + extra, args);
  }

  // The table's rows in key order, as one text.
  std::string Contents(const std::string& table) {
    Connection.ExecSQL("set session group_concat_max_len = 64000000");
    return test::Scalar(Connection,
                        "select md5(group_concat(concat_ws('|', order_id, order_date, customer, "
                        "ifnull(amount, 'NULL'), ifnull(note, 'NULL')) order by order_id separator "
                        "'\\n')) from `" +
                            table + "`");
  }
};

// Append and Replace (of a table holding other rows) over three connections, named by the
// session or by the argument, against one connection on the same rows.
TEST_F(CliParallelTest, ThreeConnectionsLeaveWhatOneLeaves) {
  const test::TScopedTable other(Connection, "cli_par", kColumns);
  struct TCase {
    const char* Name;
    int LoadType;
    std::string Extra;
    std::vector<std::string> Args;
  };
  const TCase cases[] = {
      {"append", 0, "Connections=3\r\n", {}},
      {"replace", 1, "", {"connections=3"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::string& table : {Table->Name(), other.Name()}) {
      Connection.ExecSQL("truncate table `" + table + "`");
      Connection.ExecSQL("insert into `" + table +
                         "` values (5, '2020-01-01', 'old five', 1, null), "
                         "(99999, '2020-01-01', 'old', 2, null)");
    }
    const TRun one = Load(std::string(c.Name) + "1", Table->Name(), c.LoadType, "");
    const TRun three = Load(std::string(c.Name) + "3", other.Name(), c.LoadType, c.Extra, c.Args);
    EXPECT_EQ(one.Cli.Status, 2) << one.Cli.Stderr;
    EXPECT_EQ(three.Cli.Status, 2) << three.Cli.Stderr;
    EXPECT_THAT(three.Log, HasSubstr("The rows are written over 3 connections."));
    EXPECT_EQ(Contents(other.Name()), Contents(Table->Name()));
    EXPECT_EQ(three.Loaded, one.Loaded);
    EXPECT_EQ(three.Rejected, one.Rejected);
    ASSERT_FALSE(one.Loaded.empty()) << one.Log;
    EXPECT_EQ(std::stoi(one.Loaded) + std::stoi(one.Rejected), kRows);
    EXPECT_EQ(test::TempDir::Read(Dir.File(std::string(c.Name) + "3_bad.txt")),
              test::TempDir::Read(Dir.File(std::string(c.Name) + "1_bad.txt")));
    // Replace empties the table once, before any row is written: the old rows are gone, the
    // file's rows all there.
    EXPECT_EQ(test::Scalar(Connection, "select count(*) from `" + other.Name() + "` where customer like 'old%'"),
              c.LoadType == 1 ? "0" : "2");
  }
}

// Batched Upsert and Update over three connections, with keys repeated in batches far apart,
// against one connection (whose batches give what row by row gives) on a table holding half the
// keys.
TEST_F(CliParallelTest, KeyedLoadsOverThreeConnectionsLeaveWhatOneLeaves) {
  const test::TScopedTable other(Connection, "cli_par", kColumns);
  for (const int loadType : {3, 2}) {
    const std::string name = loadType == 3 ? "upsert" : "update";
    SCOPED_TRACE(name);
    for (const std::string& table : {Table->Name(), other.Name()}) {
      Connection.ExecSQL("truncate table `" + table + "`");
      Connection.ExecSQL("insert into `" + table + "` select seq * 2, '2020-01-01', concat('old ', seq), seq, null " +
                         "from seq_1_to_" + std::to_string(kRows / 4));
    }
    const TRun one = Load(name + "1", Table->Name(), loadType, "UpdateKey=order_id\r\n");
    const TRun three = Load(name + "3", other.Name(), loadType, "UpdateKey=order_id\r\n", {"connections=3"});
    EXPECT_EQ(one.Cli.Status, 2) << one.Cli.Stderr;
    EXPECT_EQ(three.Cli.Status, 2) << three.Cli.Stderr;
    EXPECT_THAT(three.Log, HasSubstr(" runs in batches: "));
    EXPECT_THAT(three.Log, HasSubstr("The rows are written over 3 connections."));
    EXPECT_EQ(Contents(other.Name()), Contents(Table->Name()));
    EXPECT_EQ(three.Loaded, one.Loaded);
    EXPECT_EQ(three.Rejected, one.Rejected);
    EXPECT_EQ(test::TempDir::Read(Dir.File(name + "3_bad.txt")), test::TempDir::Read(Dir.File(name + "1_bad.txt")));
  }
}

// Connection i logs on to entry i mod count of the server list, the first one too.
TEST_F(CliParallelTest, EachConnectionGoesToItsEntryOfTheServerList) {
  const std::string good = Db.Host + ":" + std::to_string(Db.Port);
  const std::string closed = "127.0.0.1:" + std::to_string(test::UnusedLocalPort());
  struct TCase {
    const char* Name;
    std::string Servers;
    bool FromArguments;
    int Status;
    std::string Message;
  };
  const TCase cases[] = {
      {"two entries of one server", good + ",localhost:" + std::to_string(Db.Port), false, 2, ""},
      {"as an argument", good + "," + good, true, 2, ""},
      {"second entry closed", good + "," + closed, false, 1, "Can't connect to server on '127.0.0.1'"},
      {"first entry closed", closed + "," + good, false, 1, "Can't connect to server on '127.0.0.1'"},
      {"entry without a port number", good + ",127.0.0.1:x", false, 1, "has an invalid entry: 127.0.0.1:x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Connection.ExecSQL("truncate table `" + Table->Name() + "`");
    const std::string load = FileSessionLoad(OrdersFile(), Table->Name()) + "Connections=2\r\n";
    std::vector<std::string> args{"logfile=" + Log};
    if (c.FromArguments) {
      args = WithLogon({"session=" + Dir.Write("servers.ldr", load), "servers=" + c.Servers});
    } else {
      args.push_back("session=" + Dir.Write("servers.ldr", load + TargetDBSection() + "Servers=" + c.Servers + "\r\n"));
    }
    const test::TCliRun run = test::RunCli(args, Dir.Path(), PasswordEnv());
    EXPECT_EQ(run.Status, c.Status) << run.Stderr;
    EXPECT_EQ(Count(), c.Status == 2 ? "3" : "0");
    EXPECT_THAT(run.Stderr, HasSubstr(c.Message));
  }
}

// The error limit ends the load on every connection: what the table holds is what the log
// counts as loaded, and the rejected rows are those of the bad-record file.
TEST_F(CliParallelTest, TheErrorLimitStopsEveryConnection) {
  const TRun run = Load("limit", Table->Name(), 0, "Connections=3\r\n", {}, "4");
  EXPECT_NE(run.Cli.Status, 0);
  EXPECT_THAT(run.Log, HasSubstr("Maxinum error count (4) exceeded."));
  ASSERT_FALSE(run.Loaded.empty()) << run.Log;
  EXPECT_EQ(Count(), run.Loaded);
  EXPECT_LT(std::stoi(run.Loaded) + std::stoi(run.Rejected), kRows);
  const std::string bad = test::TempDir::Read(Dir.File("limit_bad.txt"));
  // A header line, then a line per rejected row.
  EXPECT_EQ(std::to_string(std::count(bad.begin(), bad.end(), '\n') - 1), run.Rejected);
}

}  // namespace
}  // namespace corvina
