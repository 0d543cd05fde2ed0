// Array execution paths against the test server: MariaDB bulk array binding, the portable
// multi-row INSERT and one execute per row, each loading 100,000 rows of 10 columns in batches
// of 1,000 parameter rows with a transaction per batch, as the loader does.
// Needs the server settings: eval "$(bash scripts/services/mariadb.sh env)".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/UniConnection.h"
#include "db/UniQuery.h"

namespace corvina {
namespace {

// 100 batches of 1,000 rows each, with ten parameters per row.
constexpr int kRows = 100000;
constexpr int kBatch = 1000;
constexpr int kColumns = 10;

// Source values are built in memory once and shared by all three benchmarks, so only the load is
// timed.
struct TSourceRows {
  std::vector<std::int64_t> Ints;
  std::vector<double> Doubles;
  std::vector<std::string> Texts;  // 4 per row
  std::vector<std::string> Dates;
};

const TSourceRows& SourceRows() {
  // Built on first use by a static lambda. Texts holds four strings per row at index row*4+t; the
  // other vectors hold one value per row.
  static const TSourceRows rows = [] {
    TSourceRows r;
    r.Ints.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      r.Ints.push_back(std::int64_t{i} * 7919);
      r.Doubles.push_back(i * 0.25);
      for (int t = 0; t < 4; ++t) r.Texts.push_back("text " + std::to_string(i) + "-" + std::to_string(t));
      char date[32];
      // The fields cycle with i: months 1 to 12, days 1 to 28, hours 0 to 23 and minutes 0 to 59,
      // so every string is a valid date and time.
      std::snprintf(date, sizeof date, "2024-%02d-%02d %02d:%02d:00", i % 12 + 1, i % 28 + 1, i % 24, i % 60);
      r.Dates.emplace_back(date);
    }
    return r;
  }();
  return rows;
}

TUniConnection& Connection() {
  // The static connection is connected on the first call and reused after that. All five variables
  // must be set, otherwise the process exits with status 1 before connecting.
  static TUniConnection connection;
  if (connection.Connected()) return connection;
  const char* host = std::getenv("CORVINA_TEST_DB_HOST");
  const char* port = std::getenv("CORVINA_TEST_DB_PORT");
  const char* user = std::getenv("CORVINA_TEST_DB_USER");
  const char* password = std::getenv("CORVINA_TEST_DB_PASSWORD");
  const char* schema = std::getenv("CORVINA_TEST_DB_SCHEMA");
  if (!host || !port || !user || !password || !schema) {
    std::fprintf(stderr, "Start the test server first: eval \"$(bash scripts/services/mariadb.sh start)\"\n");
    std::exit(1);
  }
  connection.SetServer(host);
  connection.SetPort(std::atoi(port));
  connection.SetUsername(user);
  connection.SetPassword(password);
  connection.SetDatabase(schema);
  connection.Connect();
  return connection;
}

// The process id in the name keeps concurrent runs on separate tables; main drops the table when
// the benchmarks end.
const std::string kTable = "bench_bulk_" + std::to_string(::getpid());

void LoadRows(benchmark::State& state, TArrayBinding binding) {
  const TSourceRows& source = SourceRows();
  TUniConnection& connection = Connection();
  // Because of "if not exists", each of the three benchmarks reuses the same table.
  connection.ExecSQL("create table if not exists `" + kTable +
                     "` (c0 bigint, c1 bigint, c2 bigint, c3 double, c4 double, c5 varchar(40), c6 varchar(40), "
                     "c7 varchar(40), c8 varchar(40), c9 datetime)");
  TUniQuery query(&connection);
  query.SetArrayBinding(binding);
  query.SetSQL("insert into `" + kTable +
               "` (c0,c1,c2,c3,c4,c5,c6,c7,c8,c9) \r\n  values (:p0,:p1,:p2,:p3,:p4,:p5,"
               ":p6,:p7,:p8,str_to_date(:p9,'%Y-%m-%d %H:%i:%s')) ");
  // Every parameter holds 1,000 values; the slot of a value is the row's position within the
  // batch, e.g. row 2,345 goes to slot 345 of the third batch.
  query.Params().SetValueCount(kBatch);
  std::vector<TUniParam*> params;
  for (int c = 0; c < kColumns; ++c) params.push_back(&query.Param(c));
  for (auto _ : state) {
    state.PauseTiming();
    // Truncation is kept out of the timing, so each iteration starts from an empty table.
    connection.ExecSQL("truncate table `" + kTable + "`");
    state.ResumeTiming();
    for (int start = 0; start < kRows; start += kBatch) {
      for (int slot = 0; slot < kBatch; ++slot) {
        const auto row = static_cast<std::size_t>(start + slot);
        params[0]->SetInteger(slot, source.Ints[row]);
        params[1]->SetInteger(slot, source.Ints[row] + 1);
        if (row % 10 != 0) params[2]->SetInteger(slot, source.Ints[row] + 2);  // every tenth NULL
        params[3]->SetFloat(slot, source.Doubles[row]);
        params[4]->SetFloat(slot, source.Doubles[row] * 3);
        for (std::size_t t = 0; t < 4; ++t) params[5 + t]->SetText(slot, source.Texts[row * 4 + t]);
        params[9]->SetText(slot, source.Dates[row]);
      }
      // One transaction per batch: ExecuteArray sends the 1,000 parameter rows, then the batch
      // commits; if ExecuteArray throws, Commit is never reached.
      TTransactionScope transaction(connection);
      query.ExecuteArray(kBatch);
      transaction.Commit();
    }
  }
  // The query records the path it actually took; a fallback to another path marks the run as an
  // error instead of reporting the wrong path's time.
  if (query.LastArrayBinding() != binding) state.SkipWithError("the requested path was not taken");
  // An iteration-invariant rate divides 100,000 rows by the iteration's time, e.g. 2,000 ms gives
  // 50,000 rows/s.
  state.counters["rows/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BulkArrayBinding(benchmark::State& state) { LoadRows(state, TArrayBinding::Bulk); }
void BM_MultiRowInsert(benchmark::State& state) { LoadRows(state, TArrayBinding::MultiRow); }
void BM_OneExecutePerRow(benchmark::State& state) { LoadRows(state, TArrayBinding::RowByRow); }

// Each benchmark runs one iteration per repetition, five repetitions in all, on wall time, because
// the server's work happens outside this process.
BENCHMARK(BM_OneExecutePerRow)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_MultiRowInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_BulkArrayBinding)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

}  // namespace
}  // namespace corvina

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The table is dropped only after every benchmark has run; Connection connects again if the
  // connection has closed.
  corvina::Connection().ExecSQL("drop table if exists `" + corvina::kTable + "`");
  return 0;
}
