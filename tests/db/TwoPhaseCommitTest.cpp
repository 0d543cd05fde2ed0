// Commits in two phases through a journal: what the journal is told, what a failing journal or a
// deadlock leaves, and how transactions left prepared by a dead client are ended.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "base/CommitJournal.h"
#include "db/DbTestSupport.h"
#include "db/PreparedTransactions.h"

namespace corvina {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// XA ids are server-wide: each test process has its own, so tests running side by side never
// meet (nor settle) each other's transactions.
const std::string& Prefix() {
  // Letters, digits and dashes: the only ids settling takes up.
  static const std::string prefix = [] {
    std::string name = test::UniqueName("xa") + "-";
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
  }();
  return prefix;
}

std::string Xid(int number) { return Prefix() + std::to_string(number); }

class TRecordingJournal final : public TCommitJournal {
 public:
  std::string TransactionPrefix() const override { return Prefix(); }
  std::string DecidedTransaction() const override { return Decided; }
  std::string NextTransactionId() override { return TransactionPrefix() + std::to_string(++Count); }
  void Prepared(const std::string& id) override {
    if (Refuse) throw Error("the journal cannot be written");
    Decided = id;
    Told.push_back(id);
  }
  std::string Decided;
  std::vector<std::string> Told;
  bool Refuse = false;
  int Count = 0;
};

class TwoPhaseCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::ConfigureTestConnection(Connection));
    Connection.Connect();
    Table = std::make_unique<test::TScopedTable>(Connection, "xa", "id INT PRIMARY KEY");
    ASSERT_TRUE(SupportsTwoPhaseCommit(Connection));
  }
  void TearDown() override {
    Connection.SetCommitJournal(nullptr);
    if (!Connection.Connected()) Connection.Connect();
    SettlePreparedTransactions(Connection, Prefix(), {});
  }
  std::string Count() { return test::Scalar(Connection, "select count(*) from `" + Table->Name() + "`"); }
  void Insert(TUniConnection& connection, int id) {
    connection.ExecSQL("insert into `" + Table->Name() + "` values (" + std::to_string(id) + ")");
  }
  // A transaction left prepared by a client that died.
  void PrepareAndDie(const std::string& xid, int id) {
    TUniConnection dead;
    ASSERT_TRUE(test::ConfigureTestConnection(dead));
    dead.Connect();
    dead.ExecSQL("xa start '" + xid + "'");
    Insert(dead, id);
    dead.ExecSQL("xa end '" + xid + "'");
    dead.ExecSQL("xa prepare '" + xid + "'");
  }

  TUniConnection Connection;
  std::unique_ptr<test::TScopedTable> Table;
  TRecordingJournal Journal;
};

TEST_F(TwoPhaseCommitTest, EachCommitIsPreparedAndToldBeforeItCommits) {
  Connection.SetCommitJournal(&Journal);
  Connection.StartWork();
  Insert(Connection, 1);
  Connection.Commit();
  Connection.StartTransaction();
  Insert(Connection, 2);
  Connection.Commit();
  EXPECT_THAT(Journal.Told, ElementsAre(Xid(1), Xid(2)));
  EXPECT_EQ(Count(), "2");

  // A journal that cannot record the commit: nothing of it stays.
  Journal.Refuse = true;
  Connection.StartWork();
  Insert(Connection, 3);
  EXPECT_THROW(Connection.Commit(), Error);
  EXPECT_EQ(Count(), "2");
  EXPECT_FALSE(Connection.InXaTransaction());
}

TEST_F(TwoPhaseCommitTest, ADeadlockEndsTheTransactionAndTheNextOneStartsClean) {
  Connection.ExecSQL("insert into `" + Table->Name() + "` values (10), (20)");
  Connection.SetCommitJournal(&Journal);
  Connection.StartWork();
  Connection.ExecSQL("update `" + Table->Name() + "` set id = 11 where id = 10");
  TUniConnection rival;
  ASSERT_TRUE(test::ConfigureTestConnection(rival));
  rival.Connect();
  rival.StartTransaction();
  // More work than ours: the server picks ours as the deadlock's victim.
  for (int id = 100; id < 150; ++id) Insert(rival, id);
  rival.ExecSQL("update `" + Table->Name() + "` set id = 21 where id = 20");
  std::thread blocked([&] {
    try {
      rival.ExecSQL("update `" + Table->Name() + "` set id = 12 where id = 10");
    } catch (const TDBError&) {
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  bool deadlock = false;
  try {
    Connection.ExecSQL("update `" + Table->Name() + "` set id = 22 where id = 20");
  } catch (const TDBError& e) {
    deadlock = e.LockConflict();
  }
  blocked.join();
  rival.Rollback();
  ASSERT_TRUE(deadlock);
  Connection.StartTransaction();  // the ended XA transaction is rolled back first
  Insert(Connection, 30);
  Connection.Commit();
  EXPECT_EQ(test::Scalar(Connection, "select group_concat(id order by id) from `" + Table->Name() + "`"), "10,20,30");
}

// A client that died after the prepare: the decided transaction is committed, any other of the
// prefix rolled back, and transactions of other prefixes are left alone.
TEST_F(TwoPhaseCommitTest, PreparedTransactionsOfADeadClientAreEndedByTheJournalsDecision) {
  PrepareAndDie(Xid(7), 7);
  PrepareAndDie(Xid(8), 8);
  PrepareAndDie("corvina-other-9", 9);
  const std::string line = SettlePreparedTransactions(Connection, Prefix(), Xid(7));
  EXPECT_THAT(line, HasSubstr("completed (" + Xid(7) + ")"));
  EXPECT_THAT(line, HasSubstr("rolled back (1 transaction)"));
  EXPECT_EQ(test::Scalar(Connection, "select group_concat(id) from `" + Table->Name() + "`"), "7");
  EXPECT_EQ(SettlePreparedTransactions(Connection, Prefix(), Xid(7)), "");
  SettlePreparedTransactions(Connection, "corvina-other-", {});
}

// Several connections commit as one: each prepares, the journal records all of them (ids joined by
// commas), then each commits; a dead client's shared decision commits every id it names.
TEST_F(TwoPhaseCommitTest, ACommitSharedByConnectionsIsPreparedWholeAndEndedWhole) {
  TUniConnection second;
  ASSERT_TRUE(test::ConfigureTestConnection(second));
  second.Connect();
  Connection.SetCommitJournal(&Journal);
  second.SetCommitJournal(&Journal);
  Connection.StartWork();
  Insert(Connection, 1);
  second.StartWork();
  Insert(second, 2);
  const std::string first = Connection.PrepareWork();
  const std::string other = second.PrepareWork();
  EXPECT_EQ(first, Xid(1));
  EXPECT_EQ(other, Xid(2));
  EXPECT_FALSE(Connection.InXaTransaction());
  EXPECT_EQ(second.PrepareWork(), "") << "nothing open, nothing prepared";
  Connection.CommitPrepared(first);
  second.CommitPrepared(other);
  second.SetCommitJournal(nullptr);
  EXPECT_EQ(Count(), "2");

  PrepareAndDie(Xid(7), 7);
  PrepareAndDie(Xid(8), 8);
  PrepareAndDie(Xid(9), 9);
  const std::string line = SettlePreparedTransactions(Connection, Prefix(), Xid(7) + "," + Xid(8));
  // In the order the server lists them.
  EXPECT_THAT(line, AnyOf(HasSubstr("completed (" + Xid(7) + "," + Xid(8) + ")"),
                          HasSubstr("completed (" + Xid(8) + "," + Xid(7) + ")")));
  EXPECT_THAT(line, HasSubstr("rolled back (1 transaction)"));
  EXPECT_EQ(test::Scalar(Connection, "select group_concat(id order by id) from `" + Table->Name() + "`"), "1,2,7,8");
}

}  // namespace
}  // namespace corvina
