// An Update whose rows name keys the table does not hold: those rows count as loaded, and the job
// log says how many matched no key, the same on every path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "CliDbFixture.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The file's rows; the table holds their even keys. Every tenth row repeats the key of the row two
// before it, in the same batch.
constexpr int kRows = 2600;
constexpr int kStoredKeys = kRows / 2;

class CliUpdateMatchTest : public test::CliDbFixture {
 protected:
  // Rows of the file: even keys are found, odd ones are not; row 4 equals what the table holds;
  // a few rows hold an amount out of range, which fails where the key finds a row and is never
  // looked at where it finds none. Counts the failing rows and the rows whose key is not found.
  std::string Rows(int& unmatched, int& failing) const {
    std::string text = "order_id,order_date,customer,amount,note\n";
    unmatched = 0;
    failing = 0;
    for (int i = 1; i <= kRows; ++i) {
      const int key = i % 10 == 0 ? i - 2 : i;
      const bool bad = i % 701 == 0 || i % 977 == 0;
      failing += bad && key % 2 == 0 ? 1 : 0;
      unmatched += key % 2 != 0 ? 1 : 0;
      if (i == 4) {
        text += "4,01/01/2020,old 4,2.00,n\n";
        continue;
      }
      const std::string amount = bad ? "99999999999999" : std::to_string(i % 89) + ".25";
      text += std::to_string(key) + ",03/01/2026,customer " + std::to_string(i) + "," + amount + ",note\n";
    }
    return Dir.Write("update.csv", text);
  }

  void Fill(const std::string& table) {
    Connection.ExecSQL("insert into `" + table + "` select seq * 2, '2020-01-01', concat('old ', seq * 2), seq, 'n' " +
                       "from seq_1_to_" + std::to_string(kStoredKeys));
  }

  TLoggedRun Load(const std::string& name, const std::string& data, const std::string& table, int loadType,
                  int connections) {
    return RunLogged(name, FileSessionLoad(data, table, loadType) +
                               "UpdateKey=order_id\r\nConnections=" + std::to_string(connections) + "\r\n");
  }

  std::string Contents(const std::string& table) {
    return test::Scalar(Connection,
                        "select md5(group_concat(concat_ws('|', order_id, order_date, customer, amount, note) "
                        "order by order_id separator '\\n')) from `" +
                            table + "`");
  }
};

TEST_F(CliUpdateMatchTest, TheLogCountsTheRowsThatMatchedNoKeyOnEveryPath) {
  int unmatched = 0;
  int failing = 0;
  const std::string data = Rows(unmatched, failing);
  const std::string line = std::to_string(unmatched) + " rows matched no key of the table and changed nothing.";
  // A second unique key keeps an Update row by row.
  const test::TScopedTable single(Connection, "cli_upd", std::string(kColumns) + ", unique key (customer)");
  struct TCase {
    const char* Name;  // of its files too
    const std::string& Table;
    int Connections;
    const char* Path;
  };
  const TCase cases[] = {
      {"row_by_row", single.Name(), 1, "Update runs row by row: "},
      {"batches", Table->Name(), 1, "Update runs in batches: "},
      {"batches_over_two", Table->Name(), 2, "Update runs in batches: "},
  };
  std::string expected;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Connection.ExecSQL("truncate table `" + c.Table + "`");
    Fill(c.Table);
    const TLoggedRun run = Load(c.Name, data, c.Table, 2, c.Connections);
    EXPECT_EQ(run.Cli.Status, 2) << run.Log;
    EXPECT_THAT(run.Log, HasSubstr(c.Path));
    if (c.Connections > 1) {
      EXPECT_THAT(run.Log, HasSubstr("The rows are written over 2 connections."));
    }
    // Once, after the item's rows.
    const std::size_t at = run.Log.find(line);
    ASSERT_NE(at, std::string::npos) << run.Log;
    EXPECT_EQ(run.Log.find("matched no key", at + line.size()), std::string::npos);
    // Rows that matched nothing are loaded all the same.
    EXPECT_EQ(run.Loaded, std::to_string(kRows - failing));
    EXPECT_EQ(run.Rejected, std::to_string(failing));
    EXPECT_EQ(test::Scalar(Connection, "select count(*) from `" + c.Table + "`"), std::to_string(kStoredKeys));
    if (expected.empty()) expected = Contents(c.Table);
    EXPECT_EQ(Contents(c.Table), expected);
  }
  // An Upsert writes every row it counts: no such line.
  Connection.ExecSQL("truncate table `" + Table->Name() + "`");
  Fill(Table->Name());
  const TLoggedRun upsert = Load("upsert", data, Table->Name(), 3, 1);
  ASSERT_FALSE(upsert.Loaded.empty()) << upsert.Log;
  EXPECT_EQ(std::stoi(upsert.Loaded) + std::stoi(upsert.Rejected), kRows);
  EXPECT_THAT(upsert.Log, Not(HasSubstr("matched no key")));
}

}  // namespace
}  // namespace corvina
