// Loads that meet a lost connection, a server that goes away, a lock held by another session, a
// value too large for one packet, or a stop signal, run by the built program against a server of
// their own (started here, so it can be stopped and started again without disturbing other tests).
// Every source row ends in the table exactly once or in the bad-record file as a bad row, or the
// job fails naming the row to resume from.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

#include "CliRunner.h"
#include "db/DbTestSupport.h"
#include "run/LoadCheckpoint.h"
#include "support/FreePort.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

const std::string kService = std::string(CORVINA_EXAMPLES) + "/../scripts/services/mariadb.sh";
// Each row waits a little in the server, so a load of a few thousand rows lasts about a second.
constexpr int kRows = 6000;

// The server of this file: stopped at the end of the tests.
class PrivateServer {
 public:
  static PrivateServer& Get() {
    static PrivateServer server;
    return server;
  }
  void Service(const std::string& command) {
    const std::string line = "CORVINA_SERVICES_DIR='" + FDir.Path() +
                             "' CORVINA_TEST_DB_PORT=" + std::to_string(FPort) + " CORVINA_TEST_DB_POOL=64M bash '" +
                             kService + "' " + command + " > '" + FDir.Path() + "/service.out' 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << command << ": " << test::TempDir::Read(FDir.Path() + "/service.out");
  }
  // Started again after a halt: the settings of the tests are set again.
  void Revive() {
    Service("revive");
    Settle();
  }
  // Small packets make the loads commit every few hundred rows; short lock waits keep the lock
  // tests quick.
  void Settle() {
    TUniConnection root;
    Configure(root);
    root.Connect();
    root.ExecSQL("set global max_allowed_packet = 65536");
    root.ExecSQL("set global innodb_lock_wait_timeout = 1");
  }
  void Configure(TUniConnection& connection) const {
    connection.SetServer("127.0.0.1");
    connection.SetPort(FPort);
    connection.SetUsername("corvina_test");
    connection.SetPassword(kPassword);
    connection.SetDatabase("corvina_test");
  }
  std::string TargetDB() const {
    return "[TargetDB]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(FPort) +
           "\r\nUsername=corvina_test\r\nPassword=" + kPassword +
           "\r\nPasswordEncrypted=0\r\nDatabase=corvina_test\r\nUseSSH=0\r\n";
  }
  ~PrivateServer() {
    const std::string line = "CORVINA_SERVICES_DIR='" + FDir.Path() + "' bash '" + kService + "' stop >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(line.c_str());
  }

 private:
  static constexpr const char* kPassword = "corvina-test-pw";
  PrivateServer() : FDir(false), FPort(test::UnusedLocalPort()) {
    Service("start");
    Settle();
  }

  test::TempDir FDir;
  int FPort;
};

using TChild = test::TCliChild;
using test::StartCli;

test::TCliRun Wait(const TChild& child) { return test::WaitCli(child); }

class CliInterruptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateServer::Get().Configure(Connection);
    Connection.Connect();
    // No key: a row loaded twice would show.
    Table = std::make_unique<test::TScopedTable>(
        Connection, "cut", "id INT NOT NULL, day DATE, name VARCHAR(80), amount DECIMAL(12,2), note TEXT");
    Connection.ExecSQL("create trigger `" + Table->Name() + "_slow` before insert on `" + Table->Name() +
                       "` for each row set new.note = if(sleep(0.0002) = 0, new.note, new.note)");
    std::string rows = "id,day,name,amount,note\n";
    for (int id = 1; id <= kRows; ++id) {
      rows += std::to_string(id) + ",03/01/2026,customer " + std::to_string(id) + "," + std::to_string(id % 97) +
              ".50,a note of some length for row " + std::to_string(id) + "\n";
    }
    Data = Dir.Write("rows.csv", rows);
    WriteSession(0);
  }

  void WriteSession(int loadType, const std::string& table = {}) {
    Dir.Write("load.ldr", "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + Data +
                              "\r\nSourceEncodingName=Auto Detect\r\nTxtStartRow=1\r\nSourceDelimiter=,\r\n"
                              "SourceQuotedBy=\"\r\nSourceHeader=-1\r\nSourceMultiLine=0\r\nDestSchema=corvina_test"
                              "\r\nDestTable=" +
                              (table.empty() ? Table->Name() : table) + "\r\nLoadType=" + std::to_string(loadType) +
                              "\r\nDestFields=id#int##|day#date#dd/mm/yyyy#|name#varchar(80)##|amount#decimal(12,2)##|"
                              "note#text##\r\nErrorsToAllow=0\r\n" +
                              PrivateServer::Get().TargetDB());
  }
  std::vector<std::string> Args(bool resume = false) const {
    std::vector<std::string> args{"session=" + Dir.File("load.ldr"), "logfile=" + Log};
    if (resume) args.push_back("resume=1");
    if (Connections > 1) args.push_back("connections=" + std::to_string(Connections));
    return args;
  }
  TChild Start(bool resume = false) { return StartCli(Args(resume), Dir.Path()); }
  test::TCliRun RunToEnd(bool resume = false) { return test::RunCli(Args(resume), Dir.Path()); }

  // Waits until the program's session inserts into the table; its connection id.
  std::string WaitForInsert() {
    TUniConnection watcher;
    PrivateServer::Get().Configure(watcher);
    watcher.Connect();
    for (int i = 0; i < 500; ++i) {
      const std::string id = test::Scalar(watcher,
                                          "select id from information_schema.processlist where info like "
                                          "'insert into%" +
                                              Table->Name() + "%' limit 1");
      if (!id.empty()) return id;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the program never inserted";
    return {};
  }

  // SIGTERM once the program inserts: it ends with status 1, "Stopped", then one line of what the
  // table holds (which it does) and what was rolled back.
  void StopWhileInserting() {
    const TChild child = Start();
    WaitForInsert();
    ::kill(child.Pid, SIGTERM);
    const test::TCliRun stopped = Wait(child);
    EXPECT_EQ(stopped.Status, 1) << stopped.Stderr;
    const std::string log = test::TempDir::Read(Log);
    std::smatch counts;
    ASSERT_TRUE(
        std::regex_search(log, counts, std::regex("Stopped\r?\n.*Rows committed: (\\d+), rows rolled back: (\\d+);")))
        << log;
    EXPECT_EQ(counts[1].str(), test::Scalar(Connection, "select count(*) from `" + Table->Name() + "`"));
  }

  void ExpectEveryRowOnce() {
    if (!Connection.Connected()) Connection.Connect();
    EXPECT_EQ(test::Scalar(Connection, "select count(*) from `" + Table->Name() + "`"), std::to_string(kRows));
    EXPECT_EQ(test::Scalar(Connection, "select count(distinct id) from `" + Table->Name() + "`"),
              std::to_string(kRows));
  }
  // The run went on after a lost connection and loaded every row once, none rejected; its log.
  std::string ExpectEveryRowOnceAfterAReconnect(const TChild& child) {
    const test::TCliRun run = Wait(child);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    ExpectEveryRowOnce();
    EXPECT_FALSE(BadFileExists());
    const std::string log = test::TempDir::Read(Log);
    EXPECT_THAT(log, HasSubstr("The connection to the database was lost: "));
    EXPECT_THAT(log, HasSubstr("Connected again; the load continues from row "));
    return log;
  }
  bool BadFileExists() const { return fs::exists(Dir.File("rows_bad.txt")); }
  bool HasCheckpoint() const {
    for (const auto& entry : fs::recursive_directory_iterator(Dir.Path())) {
      if (entry.path().extension() == ".checkpoint") return true;
    }
    return false;
  }
  // After the server went away and came back.
  void Reconnect() {
    Connection.Disconnect();
    Connection.Connect();
  }

  test::TempDir Dir;
  int Connections = 1;  // the connections that write
  TUniConnection Connection;
  std::unique_ptr<test::TScopedTable> Table;
  std::string Data;
  std::string Log = Dir.File("job.log");
};

// With several connections the one killed may be any of them: the others' open rows are rolled
// back too, and all of them go on from the last commit.
TEST_F(CliInterruptionTest, AKilledConnectionIsOpenedAgainAndEveryRowLoadedOnce) {
  for (const int connections : {1, 3}) {
    SCOPED_TRACE(std::to_string(connections) + " connections");
    Connections = connections;
    Connection.ExecSQL("truncate table `" + Table->Name() + "`");
    const TChild child = Start();
    const std::string id = WaitForInsert();
    Connection.ExecSQL("kill connection " + id);
    const std::string log = ExpectEveryRowOnceAfterAReconnect(child);
    EXPECT_THAT(log, Not(HasSubstr("Not connected to the database")));
    if (connections > 1) {
      EXPECT_THAT(log, HasSubstr("The rows are written over 3 connections."));
    }
  }
}

// Standard input is read once, and only its first bytes are kept: a connection lost after the
// load has read past them fails the job with the rows committed, which are all in the table,
// instead of reading on from the wrong row.
TEST_F(CliInterruptionTest, AConnectionLostOnStandardInputPastItsKeptBytesFailsWithTheRowsCommitted) {
  constexpr int kLongRows = 7000;  // about 28 MiB: more than the 16 MiB that are kept
  std::string rows = "id,day,name,amount,note\n";
  for (int id = 1; id <= kLongRows; ++id)
    rows +=
        std::to_string(id) + ",03/01/2026,customer " + std::to_string(id) + ",1.50," + std::string(4000, 'n') + "\n";
  Data = "-";
  WriteSession(0);
  std::signal(SIGPIPE, SIG_IGN);  // the program stops reading when the job fails
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const TChild child = StartCli(Args(), Dir.Path(), {}, -1, fds[0]);
  ::close(fds[0]);
  std::atomic<std::size_t> written{0};
  std::thread writer([&] {
    while (written < rows.size()) {
      const ssize_t n = ::write(fds[1], rows.data() + written, std::min<std::size_t>(rows.size() - written, 1 << 16));
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  while (written < (21u << 20) && written < rows.size()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string id = WaitForInsert();
  Connection.ExecSQL("kill connection " + id);
  const test::TCliRun run = Wait(child);
  writer.join();

  EXPECT_EQ(run.Status, 1) << run.Stderr;
  EXPECT_THAT(run.Stderr, HasSubstr("The source cannot go back to row "));
  std::smatch committed;
  ASSERT_TRUE(std::regex_search(run.Stderr, committed, std::regex("Rows committed: ([0-9]+);"))) << run.Stderr;
  EXPECT_EQ(test::Scalar(Connection, "select count(*) from `" + Table->Name() + "`"), committed[1].str());
  EXPECT_EQ(test::Scalar(Connection, "select count(distinct id) from `" + Table->Name() + "`"), committed[1].str());
  EXPECT_LT(std::stoi(committed[1].str()), kLongRows);
}

TEST_F(CliInterruptionTest, AServerBackWithinTheRetriesLosesNoRow) {
  const TChild child = Start();
  WaitForInsert();
  PrivateServer::Get().Service("halt");
  PrivateServer::Get().Revive();
  Reconnect();
  const test::TCliRun run = Wait(child);
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  ExpectEveryRowOnce();
  EXPECT_FALSE(BadFileExists());
}

TEST_F(CliInterruptionTest, AServerThatStaysAwayFailsTheJobWhichResumesOnceItIsBack) {
  const TChild child = Start();
  WaitForInsert();
  PrivateServer::Get().Service("halt");
  const test::TCliRun failed = Wait(child);
  PrivateServer::Get().Revive();
  Reconnect();
  EXPECT_EQ(failed.Status, 1) << failed.Stderr;
  EXPECT_THAT(failed.Stderr, HasSubstr("Connecting again failed 3 times"));
  EXPECT_THAT(failed.Stderr, HasSubstr("Rows committed: "));
  EXPECT_THAT(failed.Stderr, HasSubstr("the row to resume from: "));
  EXPECT_FALSE(BadFileExists());

  const test::TCliRun resumed = RunToEnd(true);
  EXPECT_EQ(resumed.Status, 0) << resumed.Stderr;
  ExpectEveryRowOnce();
  EXPECT_THAT(test::TempDir::Read(Log), HasSubstr("Resumed from row "));
  // The checkpoint went with the finished item: nothing left to resume.
  const test::TCliRun again = RunToEnd(true);
  EXPECT_EQ(again.Status, 1);
  EXPECT_THAT(again.Stderr, HasSubstr("no run of it was interrupted (no checkpoint)"));
}

// SIGTERM ends the run at the next row with the row to resume from; a resume is refused for a
// Replace and for a changed source, and a run without resume warns that rows may load twice.
TEST_F(CliInterruptionTest, AStopSignalEndsTheRunCleanlyAndTheRunResumesFromItsCheckpoint) {
  StopWhileInserting();
  const std::string count = test::Scalar(Connection, "select count(*) from `" + Table->Name() + "`");
  EXPECT_LT(std::stoi(count), kRows);

  WriteSession(1);  // Replace
  const test::TCliRun replace = RunToEnd(true);
  EXPECT_EQ(replace.Status, 1);
  EXPECT_THAT(replace.Stderr, HasSubstr("Cannot resume the interrupted load: a Replace empties the table"));
  EXPECT_EQ(test::Scalar(Connection, "select count(*) from `" + Table->Name() + "`"), count);
  WriteSession(0);

  struct stat before {};
  ASSERT_EQ(::stat(Data.c_str(), &before), 0);
  const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Data.c_str(), later, 0), 0);
  const test::TCliRun changed = RunToEnd(true);
  EXPECT_EQ(changed.Status, 1);
  EXPECT_THAT(changed.Stderr, HasSubstr("changed since the interrupted run"));
  const timespec original[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, Data.c_str(), original, 0), 0);

  const test::TCliRun resumed = RunToEnd(true);
  EXPECT_EQ(resumed.Status, 0) << resumed.Stderr;
  ExpectEveryRowOnce();
}

TEST_F(CliInterruptionTest, ARunWithoutResumeAfterAnInterruptionWarns) {
  const TChild child = Start();
  WaitForInsert();
  ::kill(child.Pid, SIGINT);
  EXPECT_EQ(Wait(child).Status, 1);
  Connection.ExecSQL("drop trigger `" + Table->Name() + "_slow`");
  const test::TCliRun again = RunToEnd();
  EXPECT_EQ(again.Status, 0) << again.Stderr;
  EXPECT_THAT(again.Stderr, HasSubstr("[warning]\tThe last run of "));
  EXPECT_THAT(again.Stderr, HasSubstr("rows may be loaded twice"));
  EXPECT_THAT(test::TempDir::Read(Log), HasSubstr("rows may be loaded twice"));
}

// A Replace, which cannot resume, commits its connections one after the other. The second is lost
// while the first waits to commit: the first's rows stay committed, and going back to the last
// commit passes over them, so every row is loaded once.
TEST_F(CliInterruptionTest, AConnectionLostWhileAnotherCommitsLoadsEveryRowOnce) {
  Connections = 2;
  WriteSession(1);  // Replace
  const TChild child = Start();
  WaitForInsert();  // the table is emptied
  TUniConnection admin;
  PrivateServer::Get().Configure(admin);
  admin.Connect();
  admin.ExecSQL("backup stage start");
  admin.ExecSQL("backup stage block_commit");  // statements run, commits wait
  const std::string others =
      "select coalesce(group_concat(id), '') from information_schema.processlist where user = "
      "'corvina_test' and id not in (" +
      std::to_string(admin.ConnectionId()) + ", " + std::to_string(Connection.ConnectionId()) + ", connection_id())";
  std::string idle;
  for (int i = 0; i < 1000 && idle.empty(); ++i) {
    const std::string committing = test::Scalar(Connection, others + " and state like '%backup%'");
    if (!committing.empty()) {
      idle = test::Scalar(Connection, others + " and command = 'Sleep' and id <> " + committing);
    }
    if (idle.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(idle.empty()) << "no connection of the program waited to commit";
  ASSERT_EQ(idle.find(','), std::string::npos) << idle;
  Connection.ExecSQL("kill connection " + idle);
  admin.ExecSQL("backup stage end");
  ExpectEveryRowOnceAfterAReconnect(child);
}

// Killed outright at random moments, then resumed each time: every row once, with one connection
// and with several (whose commit is one over all of them).
TEST_F(CliInterruptionTest, ALoadKilledAtRandomMomentsAndResumedHoldsEveryRowOnce) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayMs(50, 900);
  const auto loaded = [&] { return test::Scalar(Connection, "select count(*) from `" + Table->Name() + "`"); };
  for (const int connections : {1, 3}) {
    SCOPED_TRACE(std::to_string(connections) + " connections");
    Connections = connections;
    Connection.ExecSQL("truncate table `" + Table->Name() + "`");
    bool finished = false;
    for (int kill = 0; kill < 4 && !finished; ++kill) {
      const int delay = delayMs(random);
      SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
      // A run killed before it reached its first row leaves no checkpoint, and nothing in the table.
      const TChild child = Start(HasCheckpoint());
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      ::kill(child.Pid, SIGKILL);
      Wait(child);
      // A resumed run may finish the rest before its kill: then its checkpoint is gone, rightly.
      if (!HasCheckpoint()) {
        const std::string rows = loaded();
        finished = rows == std::to_string(kRows);
        if (!finished) {
          ASSERT_EQ(rows, "0") << "rows in the table without a checkpoint to resume from";
        }
      }
    }
    if (!finished) {
      const test::TCliRun last = RunToEnd(HasCheckpoint());
      EXPECT_EQ(last.Status, 0) << last.Stderr;
    }
    ExpectEveryRowOnce();
    // The server notices the closed sockets of the killed program a moment later.
    std::string left;
    for (int wait = 0; wait < 100 && left != "0"; ++wait) {
      if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      left = test::Scalar(Connection,
                          "select count(*) from information_schema.processlist where user = "
                          "'corvina_test' and id <> connection_id()");
    }
    EXPECT_EQ(left, "0") << "no connection of a run is left";
  }
}

// Stop ends the statements of every connection: what the table holds is what the log says was
// committed, and the resume loads the rest once.
TEST_F(CliInterruptionTest, AStopEndsEveryConnectionAndTheRunResumesOnce) {
  Connections = 3;
  StopWhileInserting();
  // A KILL QUERY that meets a session while it opens the table can leave the slow trigger marked
  // broken in the server's table cache ("Unknown trigger has an error in its body"); the table is
  // opened afresh for the resume.
  Connection.ExecSQL("flush tables `" + Table->Name() + "`");
  const test::TCliRun resumed = RunToEnd(true);
  EXPECT_EQ(resumed.Status, 0) << resumed.Stderr;
  ExpectEveryRowOnce();
}

// Killed between the prepare and the commit of a transaction: when the checkpoint names it, the
// resume completes it (the server still holds it prepared) or finds it committed already, and goes
// on after its rows; a prepared transaction the checkpoint does not name is rolled back.
TEST_F(CliInterruptionTest, AResumeEndsWhatTheKilledRunLeftPreparedAndLoadsEveryRowOnce) {
  for (const bool decidedStillPrepared : {true, false}) {
    SCOPED_TRACE(decidedStillPrepared ? "decided, still prepared" : "decided, committed");
    Connection.ExecSQL("truncate table `" + Table->Name() + "`");
    const TChild child = Start();
    WaitForInsert();
    ::kill(child.Pid, SIGINT);
    ASSERT_EQ(Wait(child).Status, 1);

    std::string checkpointPath;
    for (const auto& entry : fs::recursive_directory_iterator(Dir.Path())) {
      if (entry.path().extension() == ".checkpoint") checkpointPath = entry.path().string();
    }
    ASSERT_FALSE(checkpointPath.empty());
    const TLoadCheckpoint checkpoint(checkpointPath);
    TCheckpointData data = *checkpoint.Read();
    ASSERT_LT(data.Row + 20, kRows);
    // The next fifteen rows, as the killed run would have written them.
    std::ifstream in(Data, std::ios::binary);
    in.seekg(data.Offset);
    std::string line;
    std::vector<std::string> lines;
    // Stopped before its first commit, the run leaves the header before the position.
    if (data.Records == 0 && std::getline(in, line)) {
      data.Offset += static_cast<std::int64_t>(line.size() + 1);
      data.Records += 1;
    }
    for (int k = 0; k < 15 && std::getline(in, line); ++k) lines.push_back(line);
    const auto insert = [&](TUniConnection& connection, std::size_t from, std::size_t count) {
      for (std::size_t k = from; k < from + count; ++k) {
        const std::string id = lines[k].substr(0, lines[k].find(','));
        connection.ExecSQL("insert into `" + Table->Name() + "` (id, day, name, amount, note) values (" + id +
                           ", '2026-01-03', 'customer " + id + "', 1, 'x')");
      }
    };
    const std::string decided = checkpoint.TransactionPrefix() + "test-decided";
    const std::string undecided = checkpoint.TransactionPrefix() + "test-undecided";
    const auto prepare = [&](const std::string& xid, std::size_t from, std::size_t count, bool commit) {
      TUniConnection killed;
      PrivateServer::Get().Configure(killed);
      killed.Connect();
      killed.ExecSQL("xa start '" + xid + "'");
      insert(killed, from, count);
      killed.ExecSQL("xa end '" + xid + "'");
      killed.ExecSQL("xa prepare '" + xid + "'");
      if (commit) killed.ExecSQL("xa commit '" + xid + "'");
    };
    prepare(decided, 0, 10, !decidedStillPrepared);
    prepare(undecided, 10, 5, false);  // a later transaction, prepared but never recorded
    for (std::size_t k = 0; k < 10; ++k) data.Offset += static_cast<std::int64_t>(lines[k].size() + 1);
    data.Records += 10;
    data.Row += 10;
    data.Committed += 10;
    data.Prepared = decided;
    checkpoint.Save(data);

    const test::TCliRun resumed = RunToEnd(true);
    EXPECT_EQ(resumed.Status, 0) << resumed.Stderr;
    ExpectEveryRowOnce();
    TUniQuery recover(&Connection);
    recover.SetSQL("xa recover");
    recover.Open();
    EXPECT_TRUE(recover.Eof()) << "a transaction is still prepared";
    recover.Close();
  }
}

// A lock held by another session: the open batches run again, and once the lock is gone every
// row is in; held for good, the job fails after three runs and rejects no row for it.
TEST_F(CliInterruptionTest, ALockWaitRunsTheOpenBatchesAgainInsteadOfRejectingRows) {
  const test::TScopedTable keyed(Connection, "lock",
                                 "id INT PRIMARY KEY, day DATE, name VARCHAR(80), "
                                 "amount DECIMAL(12,2), note TEXT");
  WriteSession(0, keyed.Name());
  TUniConnection rival;
  PrivateServer::Get().Configure(rival);
  rival.Connect();
  rival.StartTransaction();
  rival.ExecSQL("insert into `" + keyed.Name() + "` (id) values (3000)");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    rival.Rollback();
  });
  const test::TCliRun run = RunToEnd();
  release.join();
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(test::Scalar(Connection, "select count(*) from `" + keyed.Name() + "`"), std::to_string(kRows));
  EXPECT_FALSE(BadFileExists());

  Connection.ExecSQL("truncate table `" + keyed.Name() + "`");
  rival.StartTransaction();
  rival.ExecSQL("insert into `" + keyed.Name() + "` (id) values (3000)");
  const test::TCliRun held = RunToEnd();
  rival.Rollback();
  EXPECT_EQ(held.Status, 1) << held.Stderr;
  EXPECT_THAT(held.Stderr, HasSubstr("could not be written after 3 attempts"));
  EXPECT_THAT(held.Stderr, HasSubstr("Lock wait timeout"));
  EXPECT_THAT(held.Stderr, HasSubstr("the row to resume from: "));
  EXPECT_FALSE(BadFileExists());
}

// A value beyond the server's packet limit is refused alone before it is sent; the connection
// stays and the rows around it load.
TEST_F(CliInterruptionTest, ARowTooLargeForOnePacketIsRejectedAlone) {
  Connection.ExecSQL("drop trigger `" + Table->Name() + "_slow`");
  Data = Dir.Write("rows.csv", "id,day,name,amount,note\n1,03/01/2026,a,1,small\n2,03/01/2026,b,2," +
                                   std::string(100000, 'x') + "\n3,03/01/2026,c,3,small\n");
  WriteSession(0);
  const test::TCliRun run = RunToEnd();
  EXPECT_EQ(run.Status, 2) << run.Stderr;
  EXPECT_EQ(test::Scalar(Connection, "select group_concat(id order by id) from `" + Table->Name() + "`"), "1,3");
  EXPECT_THAT(run.Stderr, HasSubstr("column note holds 100000 bytes"));
  EXPECT_THAT(run.Stderr, HasSubstr("the server's limit (max_allowed_packet) is 65536 bytes"));
  EXPECT_THAT(test::TempDir::Read(Log), Not(HasSubstr("connection to the database was lost")));
  EXPECT_EQ(test::ReadWhole(Dir.File("rows_bad.txt")).find(std::string(100000, 'x')) != std::string::npos, true);
}

// Thousands of rejected rows: messages list twenty row numbers, stderr the first five errors
// and the count, the bad-record file every row.
TEST_F(CliInterruptionTest, ManyRejectedRowsKeepTheMessagesShort) {
  Connection.ExecSQL("drop trigger `" + Table->Name() + "_slow`");
  const test::TScopedTable keyed(Connection, "many",
                                 "id INT PRIMARY KEY, day DATE, name VARCHAR(80), "
                                 "amount DECIMAL(12,2), note TEXT");
  Connection.ExecSQL("insert into `" + keyed.Name() + "` (id) select seq from seq_1_to_" + std::to_string(kRows));
  WriteSession(0, keyed.Name());
  const test::TCliRun run = RunToEnd();
  EXPECT_EQ(run.Status, 2) << run.Stderr;
  EXPECT_THAT(run.Stderr, HasSubstr("\u2026 and "));
  std::size_t errorLines = 0;
  for (std::size_t at = run.Stderr.find("[error]"); at != std::string::npos; at = run.Stderr.find("[error]", at + 1)) {
    ++errorLines;
  }
  EXPECT_LE(errorLines, 6u) << run.Stderr;
  EXPECT_THAT(run.Stderr, HasSubstr(std::to_string(kRows) + " rows can not convert."));
  const std::string bad = test::ReadWhole(Dir.File("rows_bad.txt"));
  EXPECT_EQ(std::count(bad.begin(), bad.end(), '\n'), kRows + 1);
}

}  // namespace
}  // namespace corvina
