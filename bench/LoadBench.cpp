// The writer side of an import against the server's own LOAD DATA, in the same run: rows of a
// converting order file (dates dd/mm/yyyy, amounts with thousands separators, quoted text with
// commas and doubled quotes) are generated in memory as texts and handed to TMysqlWriter
// ("Append" or "Replace"); the same rows, written to a CSV file, go through LOAD DATA LOCAL INFILE
// with STR_TO_DATE and REPLACE in SET clauses. Both start from an empty table; the tables are
// compared afterwards. Prints every round, the medians and the ratio writer / LOAD DATA, then the
// row-by-row rates of Update and Upsert against one INSERT per row.
//   corvina_bench_load [rows=1000000] [rounds=3] [rowByRowRows=20000] [overlap=1]
// With CORVINA_BENCH_WRITER_ONLY set, only the writer runs (for profiling the server side).
// Needs the server settings: eval "$(bash scripts/services/mariadb.sh env)".
#include <mysql.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "db/MysqlDbClasses.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "load/BatchOperateExecutor.h"
#include "load/MysqlWriter.h"
#include "tables/DBTableStruct.h"

namespace corvina {
namespace {

constexpr int kColumns = 10;
constexpr const char* kColumnsSql =
    "id INT PRIMARY KEY, order_date DATE, ship_date DATE, customer VARCHAR(80), city VARCHAR(40), qty INT, "
    "unit_price DECIMAL(12,2), amount DECIMAL(14,2), discount DECIMAL(5,2), note VARCHAR(200)";

struct TSettings {
  std::string Host, User, Password, Schema;
  unsigned Port = 0;
};

TSettings ReadSettings() {
  const char* vars[] = {"CORVINA_TEST_DB_HOST", "CORVINA_TEST_DB_PORT", "CORVINA_TEST_DB_USER",
                        "CORVINA_TEST_DB_PASSWORD", "CORVINA_TEST_DB_SCHEMA"};
  for (const char* var : vars) {
    if (std::getenv(var) == nullptr) {
      std::fprintf(stderr, "Start the test server first: eval \"$(bash scripts/services/mariadb.sh start)\"\n");
      std::exit(1);
    }
  }
  return {std::getenv(vars[0]), std::getenv(vars[2]), std::getenv(vars[3]), std::getenv(vars[4]),
          static_cast<unsigned>(std::atoi(std::getenv(vars[1])))};
}

// The source rows as texts, back to back, kColumns per row.
struct TSource {
  std::string Text;
  // Offsets and Lengths hold one entry per value in row-major order; Offsets are 32-bit positions
  // into Text.
  std::vector<std::uint32_t> Offsets;  // kColumns + 1 per row... stored as start of each value
  std::vector<std::uint32_t> Lengths;
  int Rows = 0;
  // Finds a value by its flat index row * kColumns + column: row 2, column 3 is entry 23. There is
  // no bounds check, so row must be below Rows.
  std::string_view Value(int row, int column) const {
    const std::size_t i = static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column);
    return {Text.data() + Offsets[i], Lengths[i]};
  }
};

// Prints the value with two decimals, then puts a comma before each digit whose distance from the
// decimal point is a multiple of three. For 1234567.89 the point is at 7, so commas go before i =
// 1 and i = 4, giving "1,234,567.89".
std::string Money(double value) {
  char plain[64];
  std::snprintf(plain, sizeof plain, "%.2f", value);
  std::string digits(plain);
  const std::size_t point = digits.find('.');
  std::string out;
  for (std::size_t i = 0; i < point; ++i) {
    if (i > 0 && (point - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out + digits.substr(point);
}

// Fields without a comma, quote or newline pass unchanged, including empty ones. Others are
// wrapped in quotes with each inner quote doubled: Box marked "fragile" becomes "Box marked
// ""fragile""".
std::string CsvQuote(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The generator is seeded with 42, so every run produces the same rows. Row ids run from 1 to
// rows, and each row's ten values are appended to Text back to back.
TSource Generate(int rows) {
  // These customer names carry non-ASCII bytes, an apostrophe, embedded quotes and commas, so CSV
  // quoting and the utf8mb4 path are both exercised.
  const std::vector<std::string> names = {"Acme Corp", "M\xC3\xBCller & S\xC3\xB6hne GmbH", "O'Brien \"The Builder\" Ltd",
                                          "Nordic Supply, AB", "Caf\xC3\xA9 Lumi\xC3\xA8re", "Pacific Rim, Inc.",
                                          "Zeta Traders"};
  const std::vector<std::string> cities = {"Berlin", "Dublin", "Oslo", "Lyon", "Osaka", "Austin"};
  const std::vector<std::string> notes = {"", "Rush, deliver before noon", "Box marked \"fragile\"",
                                          "Split shipment", "Call first"};
  std::mt19937 random(42);
  // Each call builds a fresh distribution with inclusive bounds; pick(1, 28) can return both 1 and
  // 28.
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  TSource source;
  source.Rows = rows;
  source.Offsets.reserve(static_cast<std::size_t>(rows) * kColumns);
  source.Lengths.reserve(static_cast<std::size_t>(rows) * kColumns);
  char date[48];
  for (int i = 1; i <= rows; ++i) {
    // Days stop at 28 so that ship_date's day, min(d + 2, 28), is valid in every month: d = 10
    // gives 12, and d = 27 gives 28.
    const int d = pick(1, 28), m = pick(1, 12), y = pick(2015, 2026);
    const int qty = pick(1, 500);
    // The first row's amounts have two thousands separators, so the column is read as a plain
    // number notation from its first value on.
    const double price = i == 1 ? 1234567.89 : pick(100, 500000) / 100.0;
    std::string values[kColumns];
    values[0] = std::to_string(i);
    // The environment is read once per row. When CORVINA_BENCH_ISO_DATES is set, both dates are
    // written as yyyy-mm-dd; otherwise they are dd/mm/yyyy.
    const bool iso = std::getenv("CORVINA_BENCH_ISO_DATES") != nullptr;
    for (int k = 0; k < 2; ++k) {
      const int day = k == 0 ? d : std::min(d + 2, 28);
      if (iso) {
        std::snprintf(date, sizeof date, "%d-%02d-%02d", y, m, day);
      } else {
        std::snprintf(date, sizeof date, "%02d/%02d/%d", day, m, y);
      }
      values[1 + k] = date;
    }
    values[3] = names[static_cast<std::size_t>(pick(0, static_cast<int>(names.size()) - 1))];
    values[4] = cities[static_cast<std::size_t>(pick(0, static_cast<int>(cities.size()) - 1))];
    values[5] = std::to_string(qty);
    values[6] = Money(price);
    // Row 1 gets a fixed amount of 12345678.9, printed as "12,345,678.90". Later rows use price *
    // qty.
    values[7] = Money(i == 1 ? 12345678.9 : price * qty);
    char discount[48];
    // The discount runs from 0 to 15 in steps of 0.5; pick 7 gives "3.50".
    std::snprintf(discount, sizeof discount, "%.2f", pick(0, 30) / 2.0);
    values[8] = discount;
    values[9] = notes[static_cast<std::size_t>(pick(0, static_cast<int>(notes.size()) - 1))];
    // The values are concatenated with no separator, and only the recorded offset and length mark
    // where each one starts and ends.
    for (const std::string& v : values) {
      source.Offsets.push_back(static_cast<std::uint32_t>(source.Text.size()));
      source.Lengths.push_back(static_cast<std::uint32_t>(v.size()));
      source.Text += v;
    }
  }
  return source;
}

// Writes one '\n'-terminated line per row with comma-separated, quoted-as-needed fields. This
// matches the field, enclosure and line settings that LoadData passes to LOAD DATA; amounts such
// as "1,234,567.89" get quoted because they contain commas.
void WriteCsv(const TSource& source, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (int row = 0; row < source.Rows; ++row) {
    line.clear();
    for (int c = 0; c < kColumns; ++c) {
      if (c > 0) line += ',';
      line += CsvQuote(std::string(source.Value(row, c)));
    }
    line += '\n';
    out << line;
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Adds user and system time for the whole process. Summing the two microsecond parts can exceed
// one million, which the division by 1e6 still handles.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Sorts a copy of the values. An even count averages the two middle values: {3, 1, 4, 2} gives
// 2.5. It needs at least one value.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// TBench owns two connections to the same server. The TUniConnection feeds the writer; the raw
// MYSQL handle runs table setup, LOAD DATA and the checksums. The table is named after the process
// id, created in the constructor and dropped in the destructor.
class TBench {
 public:
  explicit TBench(const TSettings& settings) : FSettings(settings) {
    RegisterMysqlDbClasses();
    RegisterMysqlWriterClasses();
    FConnection.SetServer(settings.Host);
    FConnection.SetPort(static_cast<int>(settings.Port));
    FConnection.SetUsername(settings.User);
    FConnection.SetPassword(settings.Password);
    FConnection.SetDatabase(settings.Schema);
    FConnection.Connect();
    FRaw = mysql_init(nullptr);
    // The raw connection is forced onto TCP, and LOCAL INFILE is enabled on the client side, which
    // LOAD DATA LOCAL INFILE needs.
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    const unsigned localInfile = 1;
    mysql_options(FRaw, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(FRaw, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    mysql_options(FRaw, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (mysql_real_connect(FRaw, settings.Host.c_str(), settings.User.c_str(), settings.Password.c_str(),
                           settings.Schema.c_str(), settings.Port, nullptr, 0) == nullptr) {
      std::fprintf(stderr, "connect: %s\n", mysql_error(FRaw));
      std::exit(1);
    }
    FTable = "bench_load_" + std::to_string(getpid());
    Exec("drop table if exists `" + FTable + "`");
    Exec("create table `" + FTable + "` (" + kColumnsSql + ") engine=InnoDB default charset=utf8mb4");
  }
  ~TBench() {
    Exec("drop table if exists `" + FTable + "`");
    mysql_close(FRaw);
  }
  TBench(const TBench&) = delete;
  TBench& operator=(const TBench&) = delete;

  void Exec(const std::string& sql) {
    if (mysql_real_query(FRaw, sql.data(), sql.size()) != 0) {
      std::fprintf(stderr, "%s\n%s\n", sql.c_str(), mysql_error(FRaw));
      std::exit(1);
    }
    // Any result set is stored and freed so the next statement on this connection starts clean.
    // Statements that return no result give a null here.
    if (MYSQL_RES* result = mysql_store_result(FRaw)) mysql_free_result(result);
  }

  // Returns the error text if the query fails. Otherwise it returns the first row's fields joined
  // by '|', with SQL NULL written as "NULL", or an empty string when there is no row.
  std::string Scalar(const std::string& sql) {
    Exec("do 0");
    if (mysql_real_query(FRaw, sql.data(), sql.size()) != 0) return mysql_error(FRaw);
    MYSQL_RES* result = mysql_store_result(FRaw);
    MYSQL_ROW row = mysql_fetch_row(result);
    std::string out;
    for (unsigned i = 0; row != nullptr && i < mysql_num_fields(result); ++i) {
      out += (i ? "|" : "") + std::string(row[i] ? row[i] : "NULL");
    }
    mysql_free_result(result);
    return out;
  }

  // Packs the row count, sums, the date extremes and a sum of CRC32s over the text columns into
  // one string. The sums do not depend on row order, so two tables filled in different orders
  // compare equal by plain string equality.
  std::string Checksum() {
    return Scalar("select count(*), sum(amount), sum(unit_price), min(order_date), max(ship_date), sum(discount), "
                  "sum(crc32(concat_ws('|', customer, city, note))) from `" + FTable + "`");
  }

  // Only the LOAD DATA statement is timed, not the truncate. Dates and amounts arrive in user
  // variables and are converted in SET: "27/03/2020" is parsed by str_to_date, and "1,234,567.89"
  // has its commas removed to become 1234567.89.
  double LoadData(const std::string& csv) {
    Exec("truncate table `" + FTable + "`");
    const auto start = std::chrono::steady_clock::now();
    Exec("load data local infile '" + csv + "' into table `" + FTable +
         "` character set utf8mb4 fields terminated by ',' optionally enclosed by '\"' "
         "lines terminated by '\\n' (id, @od, @sd, customer, city, qty, @up, @am, discount, note) "
         "set order_date = str_to_date(@od, '%d/%m/%Y'), ship_date = str_to_date(@sd, '%d/%m/%Y'), "
         "unit_price = replace(@up, ',', ''), amount = replace(@am, ',', '')");
    return Seconds(start);
  }

  // Rows through the writer as the row loop hands them: one std::string per value.
  double Writer(const TSource& source, int rows, const std::string& loadType, const std::string& key,
                bool rowByRowInsert, double* cpu = nullptr, bool overlap = true) {
    // Update and Upsert need the rows already present to match their keys; every other load type
    // starts from an empty table.
    if (loadType != "Update" && loadType != "Upsert") Exec("truncate table `" + FTable + "`");
    TDBTableStruct table;
    table.SetConnection(&FConnection);
    table.SetSchemaName(FSettings.Schema);
    table.SetTableName(FTable);
    table.SetLoadType(loadType);
    table.SetUpdateKey(key);
    // The connection, schema, table, load type and key are all set before FillStruct builds the
    // table description.
    table.FillStruct();
    if (std::getenv("CORVINA_BENCH_ISO_DATES") == nullptr) {
      table.DateFormats().Set("order_date", "dd/mm/yyyy");
      table.DateFormats().Set("ship_date", "dd/mm/yyyy");
    }
    std::unique_ptr<TUniDBWriter> writer;
    if (rowByRowInsert) {
      // TUniDBWriter is the one-INSERT-per-row baseline; TMysqlWriter is the writer being
      // measured.
      writer = std::make_unique<TUniDBWriter>();  // its strategy is always one statement per row
    } else {
      writer = std::make_unique<TMysqlWriter>();
    }
    writer->SetTableStruct(&table);
    writer->SetConnection(&FConnection);
    std::vector<std::string> values(kColumns);
    // The clock starts before BeforeWork, so the writer's setup is part of the figure.
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    writer->BeforeWork();
    // The overlap setting only applies when the executor is a TBatchOperateExecutor; with any
    // other executor the argument has no effect.
    if (auto* batch = dynamic_cast<TBatchOperateExecutor*>(writer->Executor())) batch->SetOverlap(overlap);
    for (int row = 0; row < rows; ++row) {
      writer->NewRecord();
      for (int c = 0; c < kColumns; ++c) {
        // Each value is copied into a reused std::string before SetValue, the same way the row
        // loop hands values over, so that copy is part of the measured cost.
        values[static_cast<std::size_t>(c)].assign(source.Value(row, c));
        writer->SetValue(c, values[static_cast<std::size_t>(c)]);
      }
      writer->Write();
    }
    // Batched writers are flushed before AfterWork, so the last partial batch is included in the
    // timing.
    if (writer->WritesInBatches()) writer->Flush();
    writer->AfterWork();
    const double seconds = Seconds(start);
    if (cpu != nullptr) *cpu = CpuSeconds() - cpuStart;
    return seconds;
  }

 private:
  TSettings FSettings;
  TUniConnection FConnection;
  MYSQL* FRaw = nullptr;
  std::string FTable;
};

// Generates the rows and writes the CSV before the timing starts. It then compares writer and LOAD
// DATA for Append and Replace, and finally measures row-by-row speed on the same source.
int Run(int rows, int rounds, int rowByRowRows, bool overlap) {
  const bool writerOnly = std::getenv("CORVINA_BENCH_WRITER_ONLY") != nullptr;
  const TSettings settings = ReadSettings();
  std::printf("generating %d rows\n", rows);
  const TSource source = Generate(rows);
  const std::string csv = "/tmp/corvina_bench_load_" + std::to_string(getpid()) + ".csv";
  WriteCsv(source, csv);
  // The table lives only as long as bench, so it is dropped when Run returns.
  TBench bench(settings);
  for (const char* loadType : {"Append", "Replace"}) {
    std::vector<double> loadData, writer, cpu;
    std::string loadDataSum, writerSum;
    for (int round = 1; round <= rounds; ++round) {
      // Alternate the order so neither side always meets a freshly emptied buffer pool.
      double w = 0, l = 1, c = 0;
      if (writerOnly) {
        w = bench.Writer(source, rows, loadType, {}, false, &c, overlap);
      } else if (round % 2 == 1) {
        l = bench.LoadData(csv);
        // Each side is checksummed right after it fills the table. Only the last round's pair is
        // left when the loop ends.
        loadDataSum = bench.Checksum();
        w = bench.Writer(source, rows, loadType, {}, false, &c, overlap);
        writerSum = bench.Checksum();
      } else {
        w = bench.Writer(source, rows, loadType, {}, false, &c, overlap);
        writerSum = bench.Checksum();
        l = bench.LoadData(csv);
        loadDataSum = bench.Checksum();
      }
      loadData.push_back(l);
      writer.push_back(w);
      cpu.push_back(c);
      std::printf("%s round %d: LOAD DATA %.2f s, writer %.2f s (client CPU %.2f s), ratio %.2f\n", loadType, round, l,
                  w, c, w / l);
      std::fflush(stdout);
    }
    // In writer-only mode no checksum is taken, so both strings stay empty and nothing is
    // reported.
    if (loadDataSum != writerSum) {
      std::printf("TABLES DIFFER: LOAD DATA [%s] writer [%s]\n", loadDataSum.c_str(), writerSum.c_str());
    }
    const double l = Median(loadData), w = Median(writer);
    std::printf("%s median: LOAD DATA %.2f s, writer %.2f s (client CPU %.2f s), ratio writer/LOAD DATA %.2f, %.0f rows/s\n",
                loadType, l, w, Median(cpu), w / l, rows / w);
  }
  // The CSV is deleted here because the row-by-row part never uses it.
  std::remove(csv.c_str());

  // Row by row: one INSERT per row against Update and Upsert of the same rows, medians of three.
  const int n = std::min(rowByRowRows, rows);
  std::vector<double> insert, update, upsert;
  for (int round = 0; round < 3; ++round) {
    // The Append insert truncates and reloads the first n rows. Update and Upsert then work on
    // those same rows by id, so their order inside the round matters.
    insert.push_back(bench.Writer(source, n, "Append", {}, true));
    update.push_back(bench.Writer(source, n, "Update", "id", false));
    upsert.push_back(bench.Writer(source, n, "Upsert", "id", false));
  }
  // i / u is insert time over update time, so 0.50 means Update moves rows at half the insert
  // rate.
  const double i = Median(insert), u = Median(update), p = Median(upsert);
  std::printf("row by row, %d rows: insert %.0f rows/s, update %.0f rows/s (%.2f of insert), upsert %.0f rows/s (%.2f)\n",
              n, n / i, n / u, i / u, n / p, i / p);
  return 0;
}

}  // namespace
}  // namespace corvina

// Arguments go through atoi, so text that is not a number becomes 0. Any exception that escapes
// Run is printed and the program exits with 1.
int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int rowByRow = argc > 3 ? std::atoi(argv[3]) : 20000;
  const bool overlap = argc > 4 ? std::atoi(argv[4]) != 0 : true;
  try {
    return corvina::Run(rows, rounds, rowByRow, overlap);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
