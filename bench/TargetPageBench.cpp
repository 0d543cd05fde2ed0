// The target page against the test server: the table list of a schema of 50,000 tables, and the
// column map of a 1,000-column file against a 1,000-field table (filled and auto-matched).
// Prints medians in milliseconds; run by hand, never by the tests. The schema is made once and
// kept (its creation takes minutes); the work folder receives the generated file.
//   corvina_bench_target WORK_DIR [tables=50000] [columns=1000]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "BenchTiming.h"
#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionManager.h"
#include "platform/UserPrompt.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"
#include "ui/wizard/logic/ViewConfiguration.h"
#include "ui/workspace/UiClasses.h"

namespace corvina {
namespace {

// Database that holds the generated tables and the wide table. It is also the logon's database and
// the dictionary's current schema, and CountTables filters on it.
constexpr const char* kSchema = "corvina_bench_tables";

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Left-pads with zeros to width, so Number(42, 5) gives "00042". A longer text gets no padding,
// since the min clamps the pad to zero: Number(123456, 5) stays "123456".
std::string Number(int value, int width) {
  std::string text = std::to_string(value);
  return std::string(static_cast<std::size_t>(width) - std::min<std::size_t>(text.size(), width), '0') + text;
}

// Counts every entry information_schema lists under kSchema, so the wide table counts too once it
// exists.
long long CountTables(TUniConnection& connection) {
  TUniQuery query(&connection);
  query.SetSQL(std::string("select count(*) from information_schema.tables where table_schema = '") + kSchema + "'");
  query.Open();
  return query.Fields(0).AsInteger();
}

// The many tables, made in batches of statements; a rerun adds only the missing ones.
void MakeTables(TUniConnection& connection, int tables) {
  // The database must exist before CountTables runs on a first run.
  connection.ExecSQL(std::string("create database if not exists `") + kSchema + "`");
  // A count at or above the wanted number skips all creation. Otherwise every index from 0 is
  // issued again, and "if not exists" turns the ones already there into no-ops.
  if (CountTables(connection) >= tables) return;
  std::fprintf(stderr, "making %d tables in %s (once)\n", tables, kSchema);
  for (int i = 0; i < tables; ++i) {
    connection.ExecSQL(std::string("create table if not exists `") + kSchema + "`.`t" + Number(i, 5) +
                       "` (id int) engine=MEMORY");
  }
}

// A table of `columns` fields (every tenth a date) and a file of the same name and columns.
std::string MakeWide(TUniConnection& connection, const std::string& folder, int columns) {
  // The name carries the column count, so each width gets its own table and file.
  const std::string name = "wide_" + std::to_string(columns);
  std::string fields;
  std::string header;
  std::string row;
  for (int c = 0; c < columns; ++c) {
    // Columns c0003, c0013, c0023 and so on are dates; all others are ints.
    const bool date = c % 10 == 3;
    const std::string field = "c" + Number(c, 4);
    fields += (c > 0 ? ", `" : "`") + field + (date ? "` date" : "` int");
    header += (c > 0 ? "," : "") + field;
    // The day is always one digit from 1 to 9, so each date is valid. For example, column 3 gives
    // 3 % 9 + 1 = 4, so "2024-01-04", and column 13 gives "2024-01-05".
    row += (c > 0 ? "," : "") + std::string(date ? "2024-01-0" : "") + std::to_string(c % 9 + 1);
  }
  // Dropped and recreated on each run, so the field list always matches the requested column
  // count.
  connection.ExecSQL(std::string("drop table if exists `") + kSchema + "`.`" + name + "`");
  connection.ExecSQL(std::string("create table `") + kSchema + "`.`" + name + "` (" + fields + ") engine=MEMORY");
  // The file's header uses the same names as the table's fields, so auto-matching can pair every
  // column. Ten identical rows follow.
  const std::string file = folder + "/" + name + ".csv";
  std::ofstream out(file);
  out << header << "\n";
  for (int r = 0; r < 10; ++r) out << row << "\n";
  return file;
}

// Answers every prompt without a window: messages and errors are dropped, Confirm returns the safe
// answer, AskText reports a cancel with the default text, and unknown host keys are refused.
// Nothing blocks the timed runs.
class TSilentPrompt final : public TUserPrompt {
 public:
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&, const std::string&) override {}
  bool Confirm(const std::string&, bool safeAnswer, TConfirmKind) override { return safeAnswer; }
  std::string AskText(const std::string&, const std::string&, const std::string& defaultText, bool& ok) override {
    ok = false;
    return defaultText;
  }
  bool AcceptUnknownHostKey(const std::string&, int, const std::string&, int) override { return false; }
};

}  // namespace
}  // namespace corvina

int main(int argc, char** argv) {
  using namespace corvina;
  if (argc < 2) {
    std::fprintf(stderr, "usage: corvina_bench_target WORK_DIR [tables=50000] [columns=1000]\n");
    return 2;
  }
  const std::string folder = argv[1];
  // A non-numeric argument makes atoi return 0.
  const int tables = argc > 2 ? std::atoi(argv[2]) : 50000;
  const int columns = argc > 3 ? std::atoi(argv[3]) : 1000;
  std::filesystem::create_directories(folder);
  // Must be set before QApplication is constructed, so the offscreen platform is used and no
  // display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Both registrations must happen before any wizard is built.
  RegisterStartupClasses();
  RegisterUiClasses();
  TSilentPrompt prompt;
  // Cleared again before return, while prompt is still alive.
  SetCurrentUserPrompt(&prompt);

  TDBObjectFactory database("Mysql");
  database.Logon()->LogonFromParams(
      {"server=" + Env("CORVINA_TEST_DB_HOST", "127.0.0.1"), "port=" + Env("CORVINA_TEST_DB_PORT", "3306"),
       "username=" + Env("CORVINA_TEST_DB_USER", "root"), "password=" + Env("CORVINA_TEST_DB_PASSWORD", ""),
       "database=" + std::string(kSchema)});
  TUniConnection& connection = *database.Connection();
  // The tables and the wide table exist before the wizard is built, so Build fills its table list
  // from the full schema.
  MakeTables(connection, tables);
  const std::string file = MakeWide(connection, folder, columns);
  // Points the dictionary at kSchema, which the target page and GetTables then list.
  database.Dictionary()->SetCurrentSchema(kSchema);

  TPelloraSessionObjectFactory sessions;
  TSessionWizardFactory factory(sessions);
  factory.SetDestFactory(&database);
  TSessionManager manager;
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  type->SourceStoreType = "File";
  T1To1Wizard wizard(*type, factory, manager);
  // Build time includes filling cbbDestTable; its entry count is printed beside it.
  const double build = bench::Seconds([&] { wizard.Build(); });
  auto* target = dynamic_cast<QWidget*>(wizard.TargetPage());
  auto* list = target->findChild<QComboBox*>("cbbDestTable");
  std::printf("wizard built (table list of %d entries): %.1f ms\n", list->count(), build * 1000);

  // The server reads every table's definition to tell tables from views; with fewer cached
  // definitions than tables it reads them from disk each time. Both ways are measured, and how
  // much of it is the server's own catalogue read.
  const auto refresh = [&](const char* label) {
    // Each round times the button's full relist and then the dictionary call alone. The difference
    // is what the page adds on top of the catalogue read.
    std::vector<double> refill;
    std::vector<double> catalogue;
    for (int i = 0; i < 5; ++i) {
      refill.push_back(bench::Seconds([&] { target->findChild<QAbstractButton*>("btnRefreshTables")->click(); }));
      catalogue.push_back(bench::Seconds([&] { (void)database.Dictionary()->GetTables(kSchema); }));
    }
    std::printf("\"Refresh Tables\" on %lld tables (%s), median of 5: %.1f ms, of which the catalogue read "
                "alone %.1f ms\n",
                CountTables(connection), label, bench::Median(refill) * 1000, bench::Median(catalogue) * 1000);
  };
  // The server's current setting is kept as text, so it can be restored unchanged after the second
  // measurement.
  TUniQuery cacheSize(&connection);
  cacheSize.SetSQL("select @@global.table_definition_cache");
  cacheSize.Open();
  const std::string oldCache = cacheSize.Fields(0).AsString();
  cacheSize.Close();
  refresh(("table_definition_cache " + oldCache).c_str());
  // Room for every table plus a margin. The GetTables call that follows fills the cache, so the
  // second series measures warm reads.
  connection.ExecSQL("set global table_definition_cache = " + std::to_string(tables + 1000));
  (void)database.Dictionary()->GetTables(kSchema);
  refresh(("table_definition_cache " + std::to_string(tables + 1000)).c_str());
  // Restores the server-wide setting read before.
  connection.ExecSQL("set global table_definition_cache = " + oldCache);

  auto* source = dynamic_cast<QWidget*>(wizard.SourcePage());
  // The page is shown first. Then its file field is driven the way typing and leaving it would:
  // text set, marked modified, and editingFinished emitted.
  wizard.SourcePage()->ShowPage(nullptr);
  auto* edit = source->findChild<QLineEdit*>("edtDataFile");
  edit->setText(QString::fromStdString(file));
  edit->setModified(true);
  emit edit->editingFinished();
  // With the header checked, the file's first line supplies the column names used for matching.
  source->findChild<QCheckBox*>("chkHeader")->setChecked(true);
  // The time covers everything Next triggers: sampling, choosing the table, reading the catalogue
  // and filling the map.
  const double next = bench::Seconds([&] { dynamic_cast<TWizardDlg*>(wizard.SourcePage())->NextButton()->click(); });
  auto* grid = target->findChild<QTableView*>("grdFields");
  std::printf("source \"Next\" (sample, table chosen, catalogue read, map filled): %.1f ms, %d rows, table %s\n",
              next * 1000, grid->model()->rowCount(), list->currentText().toStdString().c_str());

  // The field-map controller is refilled directly five times, without going through the page.
  TDataConvertController* map = wizard.Configuration().Controller(TConvertSessionViewConfiguration::FieldMap);
  std::vector<double> fill;
  for (int i = 0; i < 5; ++i) fill.push_back(bench::Seconds([&] { map->DestChanged(); }));
  // The last row's column 2 and row index 3's column 3 are printed as a spot check of the match
  // and of the format the fill chose.
  const QModelIndex last = grid->model()->index(grid->model()->rowCount() - 1, 2);
  std::printf("column map of %d columns against %d fields, filled and auto-matched, median of 5: %.1f ms "
              "(last row -> %s, row 4 format %s)\n",
              columns, columns, bench::Median(fill) * 1000, last.data().toString().toStdString().c_str(),
              grid->model()->index(3, 3).data().toString().toStdString().c_str());

  // The page is shown so grab paints real cells. Twenty steps of 50 rows, taken modulo the row
  // count, reach rows 0 to 950 on 1,000 rows. The printed figure is the median of five runs
  // divided by 20.
  target->show();
  std::vector<double> scroll;
  for (int i = 0; i < 5; ++i) {
    scroll.push_back(bench::Seconds([&] {
      for (int step = 0; step < 20; ++step) {
        grid->scrollTo(grid->model()->index((step * 50) % grid->model()->rowCount(), 0));
        (void)grid->grab();
      }
    }));
  }
  std::printf("grid scrolled by 50 rows and painted, median per step: %.2f ms\n", bench::Median(scroll) * 1000 / 20);
  // Cleared before prompt goes out of scope at the end of main.
  SetCurrentUserPrompt(nullptr);
  return 0;
}
