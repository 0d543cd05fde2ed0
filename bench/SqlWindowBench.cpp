// The database workspace against the test server (its settings in the environment), offscreen:
// a 1,000,000-row, 5-column result (first screen, fetch to the end with the longest step of the
// window's thread, closing half-read, memory per raw byte), a script of 20,000 INSERTs against
// the command-line job's executor, and the object tree on a schema of many tables and on many
// schemas. Prints medians; the large schema is built once and kept (bench_tree_<n>).
//   corvina_bench_sqlwindow [tables=100000] [schemas=500]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "app/ClassRegistration.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "ui/dbtree/DBObjectView.h"
#include "ui/sql/ResultModel.h"
#include "ui/sql/SqlForm.h"
#include "ui/workspace/UiClasses.h"

namespace {

using corvina::bench::Median;

// The query selects five columns from the server's seq_1_to_1000000 sequence table; the raw-size
// loop and the ResultFigures help text both count five columns.
constexpr const char* kMillion = "select seq, seq * 2, concat('row ', seq), seq % 7, 'abcdefgh' from seq_1_to_1000000";

// An unset variable gives an empty string, which main uses to detect a missing server.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Returns the number after the first /proc/self/status line that starts with key, in kB, or -1 if
// no line matches. For "VmRSS:   123456 kB", atol skips the spaces and stops at " kB".
long ResidentKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  }
  return -1;
}

double Ms(double seconds) { return seconds * 1000; }

// Runs the event loop in 5 ms slices until the form reports it has stopped, so the form's work
// queued for this thread gets delivered.
void Wait(corvina::TSqlForm& form) {
  while (form.Running()) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::unique_ptr<corvina::TDBObjectFactory> LoggedOn(const std::string& schema) {
  auto factory = std::make_unique<corvina::TDBObjectFactory>("Mysql");
  factory->Logon()->LogonFromParams({"server=" + Env("CORVINA_TEST_DB_HOST"), "port=" + Env("CORVINA_TEST_DB_PORT"),
                                     "username=" + Env("CORVINA_TEST_DB_USER"),
                                     "password=" + Env("CORVINA_TEST_DB_PASSWORD"), "database=" + schema});
  return factory;
}

// Five runs measure the time until the first rows appear, waiting at most 60 s, and then time
// closing the form while the rest is unread. A sixth form then fetches to the end and measures
// memory.
void ResultFigures(corvina::TDBObjectFactory& factory) {
  std::vector<double> first, close;
  for (int i = 0; i < 5; ++i) {
    corvina::TSqlForm form;
    // Keeps close() from deleting a form that lives on the stack.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.Bind(factory);
    form.SetSqlText(kMillion);
    QElapsedTimer timer;
    timer.start();
    form.Run();
    while (form.Model()->RowCount() == 0 && timer.elapsed() < 60000) {
      QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    first.push_back(timer.nsecsElapsed() / 1e9);
    Wait(form);
    close.push_back(corvina::bench::Seconds([&] { form.close(); }));
  }
  std::printf("first screen (run to first 1000 rows, counted): median %.1f ms\n", Ms(Median(first)));
  std::printf("close half-read: median %.1f ms\n", Ms(Median(close)));

  const long before = ResidentKb("VmRSS:");
  corvina::TSqlForm form;
  form.setAttribute(Qt::WA_DeleteOnClose, false);
  form.Bind(factory);
  form.SetSqlText(kMillion);
  form.Run();
  Wait(form);
  double longest = 0;
  int steps = 0;
  const double total = corvina::bench::Seconds([&] {
    // Each step calls fetchMore and then pumps events until the row count changes, the end is
    // reached or MemoIsRed reports true. The longest single processEvents call is recorded as the
    // window thread's worst stall.
    while (!form.Model()->AtEnd() && !form.MemoIsRed()) {
      const std::int64_t rows = form.Model()->RowCount();
      form.Model()->fetchMore({});
      while (form.Model()->RowCount() == rows && !form.Model()->AtEnd() && !form.MemoIsRed()) {
        const double step = corvina::bench::Seconds([] { QApplication::processEvents(QEventLoop::AllEvents, 5); });
        longest = std::max(longest, step);
      }
      ++steps;
    }
  });
  std::size_t raw = 0;
  for (std::int64_t row = 0; row < form.Model()->RowCount(); ++row) {
    // Raw byte size is summed over every cell, with a missing value counted as zero bytes.
    for (int c = 0; c < 5; ++c) raw += form.Model()->Raw(row, c).value_or("").size();
  }
  const long after = ResidentKb("VmRSS:");
  std::printf("fetch to end: %lld rows in %d steps, %.2f s; longest step of the window's thread %.1f ms\n",
              static_cast<long long>(form.Model()->RowCount()), steps, total, Ms(longest));
  // Both ratios are against the raw bytes: rows kept uses the model's ByteSize, and resident
  // growth uses the VmRSS difference converted from kB.
  std::printf("memory: raw data %.1f MB, rows kept %.1f MB (%.2fx), resident growth %.1f MB (%.2fx)\n", raw / 1e6,
              form.Model()->ByteSize() / 1e6, static_cast<double>(form.Model()->ByteSize()) / raw,
              (after - before) / 1e3, (after - before) * 1e3 / raw);
  std::printf("peak resident: %ld kB\n", ResidentKb("VmHWM:"));
}

// The executor run is timed from a truncated table. The window is run once untimed to open its
// connection, the table is truncated again, and only the second run is timed.
void ScriptFigures(corvina::TDBObjectFactory& factory) {
  corvina::TUniConnection& connection = *factory.Connection();
  connection.ExecSQL("create table if not exists bench_script (id int, name varchar(20))");
  std::string script;
  for (int i = 0; i < 20000; ++i) {
    script += "insert into bench_script values (" + std::to_string(i) + ", 'name " + std::to_string(i) + "');\n";
  }
  std::vector<double> window, job;
  for (int i = 0; i < 3; ++i) {
    connection.ExecSQL("truncate table bench_script");
    job.push_back(corvina::bench::Seconds([&] { factory.SqlExecutor()->Execute(script); }));
    connection.ExecSQL("truncate table bench_script");
    corvina::TSqlForm form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.Bind(factory);
    form.SetSqlText(script);
    form.Run();  // opens the window's connection first: not part of the figure
    Wait(form);
    connection.ExecSQL("truncate table bench_script");
    window.push_back(corvina::bench::Seconds([&] {
      form.Run();
      Wait(form);
    }));
  }
  connection.ExecSQL("drop table bench_script");
  std::printf("script of 20,000 INSERTs: window median %.2f s, command-line executor median %.2f s (ratio %.2f)\n",
              Median(window), Median(job), Median(window) / Median(job));
}

// The large schema is filled starting from its current table count, so an interrupted build
// resumes where it stopped. The extra bench_s schemas are created here and dropped at the end,
// while the large schema is kept.
void TreeFigures(corvina::TDBObjectFactory& factory, int tables, int schemas) {
  corvina::TUniConnection& connection = *factory.Connection();
  const std::string schema = "bench_tree_" + std::to_string(tables);
  connection.ExecSQL("create database if not exists `" + schema + "`");
  corvina::TUniQuery count(&connection);
  count.SetSQL("select count(*) from information_schema.tables where table_schema = '" + schema + "'");
  count.Open();
  int have = static_cast<int>(count.Fields(0).AsInteger());
  count.Close();
  if (have < tables) {
    std::printf("building %s (%d tables, once)...\n", schema.c_str(), tables);
    for (int i = have; i < tables; ++i) {
      connection.ExecSQL("create table if not exists `" + schema + "`.`t" + std::to_string(i) +
                         "` (id int) engine=MEMORY");
    }
  }
  for (int i = 0; i < schemas; ++i)
    connection.ExecSQL("create database if not exists `bench_s" + std::to_string(i) + "`");

  QTreeWidget tree;
  QLabel label;
  QComboBox box;
  QMenu menu;
  corvina::TDBObjectView view(tree, label, box, menu, nullptr, nullptr);
  factory.Logon()->SwitchDatabase(schema);
  std::vector<double> connect, expand;
  for (int i = 0; i < 5; ++i) {
    // Each of the five rounds times Connect and expanding the Tables group separately.
    connect.push_back(corvina::bench::Seconds([&] { view.Connect(factory); }));
    expand.push_back(corvina::bench::Seconds([&] { view.Group(corvina::TTreeNodeKind::Tables)->setExpanded(true); }));
  }
  std::printf("tree with %d schemas on the server: connect (schemas, no group read: %d reads) median %.1f ms\n",
              box.count(), view.GroupReads() - 5, Ms(Median(connect)));
  std::printf("expanding \"Tables\" with %d tables: median %.1f ms\n",
              view.Group(corvina::TTreeNodeKind::Tables)->childCount(), Ms(Median(expand)));
  view.Clear();
  for (int i = 0; i < schemas; ++i) connection.ExecSQL("drop database if exists `bench_s" + std::to_string(i) + "`");
}

}  // namespace

int main(int argc, char** argv) {
  // Chooses the offscreen platform only when QT_QPA_PLATFORM is not already set, and line-buffers
  // stdout so each figure appears as soon as it is printed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  corvina::RegisterStartupClasses();
  corvina::RegisterUiClasses();
  const int tables = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int schemas = argc > 2 ? std::atoi(argv[2]) : 500;
  if (Env("CORVINA_TEST_DB_HOST").empty()) {
    std::fprintf(stderr, "start the test server first: scripts/services/mariadb.sh start\n");
    return 2;
  }
  const auto factory = LoggedOn(Env("CORVINA_TEST_DB_SCHEMA"));
  ResultFigures(*factory);
  ScriptFigures(*factory);
  TreeFigures(*factory, tables, schemas);
  return 0;
}
