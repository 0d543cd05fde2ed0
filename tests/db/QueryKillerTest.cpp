// A stop ends the statement of the destination connection and of every connection listed as
// writing for it, each waiting here on a row lock held by another session.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/DbTestSupport.h"
#include "db/QueryKiller.h"
#include "db/SessionList.h"
#include "load/BatchWorker.h"

namespace corvina {
namespace {

// Rounds with zero and two helpers: every connection runs the same update on row 1 while holder
// keeps that row locked, so each one waits until Kill ends it.
TEST(QueryKillerTest, EndsTheStatementOfTheConnectionAndOfEachOfItsHelpers) {
  TUniConnection holder;
  ASSERT_TRUE(test::ConfigureTestConnection(holder));
  holder.Connect();
  const test::TScopedTable table(holder, "kill", "id INT PRIMARY KEY, v INT");
  holder.ExecSQL("insert into `" + table.Name() + "` values (1, 0)");
  for (const int helperCount : {0, 2}) {
    SCOPED_TRACE(std::to_string(helperCount) + " helpers");
    std::vector<std::unique_ptr<TUniConnection>> connections;
    std::vector<TServerSession> helpers;
    for (int i = 0; i <= helperCount; ++i) {
      connections.push_back(std::make_unique<TUniConnection>());
      ASSERT_TRUE(test::ConfigureTestConnection(*connections.back()));
      connections.back()->Connect();
      if (i > 0) {
        const TUniConnection& helper = *connections.back();
        // A helper is described to the killer only by server, port and connection id, not by its
        // connection object.
        helpers.push_back({helper.Server(), helper.Port(), helper.ConnectionId()});
      }
    }
    TUniConnection& main = *connections.front();
    // Listed on main, the helpers let one Kill reach sessions the killer was never armed with.
    main.HelperSessions()->Set(helpers);
    TQueryKiller killer;
    killer.Arm(&main);

    holder.StartTransaction();
    // The row lock lives in holder's open transaction and is released only by the Rollback after
    // all workers finish.
    holder.ExecSQL("select v from `" + table.Name() + "` where id = 1 for update");
    std::vector<std::unique_ptr<TBatchWorker>> workers;
    std::vector<std::string> errors(connections.size());
    for (std::size_t i = 0; i < connections.size(); ++i) {
      workers.push_back(std::make_unique<TBatchWorker>());
      workers.back()->Start([&, i] {
        try {
          connections[i]->ExecSQL("update `" + table.Name() + "` set v = v + 1 where id = 1");
          errors[i] = "not stopped";
        } catch (const TDBError& e) {
          // A killed statement records an empty string, any other failure records its message, and
          // finishing records "not stopped", so only an empty entry counts as stopped.
          errors[i] = e.QueryKilled() ? "" : e.what();
        }
      });
    }
    // Every connection waits on the lock before the stop.
    const std::string waiting =
        "select count(*) from information_schema.processlist where info like 'update `" + table.Name() + "`%'";
    // Polls until the processlist shows one waiting update per connection; a kill sent earlier
    // could miss a statement that was not yet running.
    while (test::Scalar(holder, waiting) != std::to_string(connections.size())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(killer.Kill());
    for (const auto& worker : workers) worker->Wait();
    holder.Rollback();
    for (std::size_t i = 0; i < connections.size(); ++i) {
      EXPECT_EQ(errors[i], "") << "connection " << i;
      EXPECT_TRUE(connections[i]->Connected()) << "a stopped statement leaves its connection open";
    }
  }
}

}  // namespace
}  // namespace corvina
