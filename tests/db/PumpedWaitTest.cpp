// Statements and commits that wait for the server with the event pump between slices: Stop's
// kill ends a lock wait from inside the pump, and waits while a commit holds it; commits made
// so during a run commit as the blocking ones do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/CommitJournal.h"
#include "db/DbTestSupport.h"
#include "db/PreparedTransactions.h"
#include "db/QueryKiller.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "platform/EventPump.h"
#include "platform/RunActivity.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;

class TCountingPump final : public TEventPump {
 public:
  explicit TCountingPump(std::function<void(int)> onPump) : FOnPump(std::move(onPump)) { SetCurrentEventPump(this); }
  ~TCountingPump() override { SetCurrentEventPump(nullptr); }
  void ProcessMessages() override { FOnPump(++Calls); }
  int Calls = 0;

 private:
  std::function<void(int)> FOnPump;
};

// XA ids are server-wide: one prefix per test process, so tests running side by side never meet.
const std::string& Prefix() {
  // Letters, digits and dashes: the only ids settling takes up.
  static const std::string prefix = [] {
    std::string name = test::UniqueName("pumped") + "-";
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
  }();
  return prefix;
}

class TJournal final : public TCommitJournal {
 public:
  std::string TransactionPrefix() const override { return Prefix(); }
  std::string DecidedTransaction() const override { return {}; }
  std::string NextTransactionId() override { return TransactionPrefix() + std::to_string(++Count); }
  void Prepared(const std::string& id) override { Told.push_back(id); }
  std::vector<std::string> Told;
  int Count = 0;
};

class PumpedWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::ConfigureTestConnection(Connection));
    Connection.Connect();
    Table = std::make_unique<test::TScopedTable>(Connection, "pw", "id INT PRIMARY KEY");
  }
  void TearDown() override {
    TRunActivity::EndRun();
    Connection.SetCommitJournal(nullptr);
    SettlePreparedTransactions(Connection, Prefix(), {});
  }
  std::string Count() { return test::Scalar(Connection, "select count(*) from `" + Table->Name() + "`"); }

  TUniConnection Connection;
  std::unique_ptr<test::TScopedTable> Table;
};

// Another session holds row 1; the insert of row 1 waits. Stop's kill, asked for in a pump, ends
// the wait; asked for while a commit holds kills, it is sent only when the hold ends.
TEST_F(PumpedWaitTest, AKillFromThePumpEndsALockWaitOnceNoCommitHoldsIt) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "not held");
    TUniConnection holder;
    ASSERT_TRUE(test::ConfigureTestConnection(holder));
    holder.Connect();
    holder.ExecSQL("start transaction");
    holder.ExecSQL("insert into `" + Table->Name() + "` values (1)");
    TQueryKiller killer;
    killer.Arm(&Connection);
    const std::string waiting =
        "select count(*) from information_schema.processlist where id = " + std::to_string(Connection.ConnectionId()) +
        " and command <> 'Sleep'";
    std::optional<TKillHold> hold;
    std::vector<std::string> whileHeld;
    int killedAt = 0;
    TCountingPump pump([&](int call) {
      if (call == 1) {
        if (held) hold.emplace();
        killer.Kill();
        killedAt = call;
      } else if (hold && call <= 3) {
        whileHeld.push_back(test::Scalar(holder, waiting));
        if (call == 3) hold.reset();  // the kill goes now
      }
    });
    TUniQuery insert(&Connection);
    insert.SetSQL("insert into `" + Table->Name() + "` values (:id)");
    insert.ParamByName("id").SetAsInteger(1);
    insert.SetPumpedExecute(true);
    bool killed = false;
    try {
      insert.Execute();
    } catch (const TDBError& e) {
      killed = e.QueryKilled();
    }
    holder.ExecSQL("rollback");
    EXPECT_TRUE(killed);
    EXPECT_EQ(killedAt, 1);
    if (held) {
      EXPECT_THAT(whileHeld, ElementsAre("1", "1"));  // still waiting, though Stop was asked
      EXPECT_GE(pump.Calls, 3);
    }
    EXPECT_EQ(Count(), "0");
  }
}

// During a run a commit on the pump's thread goes through the non-blocking calls: plain and in
// two phases, its rows are committed and the journal is told as before.
TEST_F(PumpedWaitTest, CommitsDuringARunCommitTheirRows) {
  TCountingPump pump([](int) {});
  TRunActivity::BeginRun();
  TJournal journal;
  for (const bool twoPhase : {false, true}) {
    SCOPED_TRACE(twoPhase ? "two phases" : "plain");
    Connection.SetCommitJournal(twoPhase ? &journal : nullptr);
    const int id = twoPhase ? 2 : 1;
    if (twoPhase) {
      Connection.StartWork();
    } else {
      Connection.StartTransaction();
    }
    Connection.ExecSQL("insert into `" + Table->Name() + "` values (" + std::to_string(id) + ")");
    Connection.Commit();
    EXPECT_FALSE(Connection.InTransaction());
    EXPECT_EQ(Count(), std::to_string(id));
  }
  EXPECT_THAT(journal.Told, ElementsAre(Prefix() + "1"));
  TRunActivity::EndRun();
}

}  // namespace
}  // namespace corvina
