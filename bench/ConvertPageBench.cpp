// The wizard's convert page on a saved session: loads it into a wizard, runs it as the summary
// page's "Next" does, and prints the run's milliseconds and the longest gap between two event
// pumps. With stop=N it presses "Stop" once the bar reaches row N and prints the milliseconds
// from the click to the end of the run; lock=1 holds a lock on the table from another session
// first and presses "Stop" while the load waits for it. With trace=MS a watchdog prints the main
// thread's stack to stderr once in every gap between pumps longer than MS: what runs that long
// without a pump (addresses for addr2line). Run by hand (bench/convert_page_vs_cli.sh).
//   corvina_bench_convert SESSION [stop=N] [lock=1] [trace=MS]
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/ClassRegistration.h"
#include "app/PelloraSessionObjectFactory.h"
#include "app/WizardObjectFactory.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "model/ConvertSession.h"
#include "model/ConvertTypeOptions.h"
#include "model/SessionManager.h"
#include "platform/EventPump.h"
#include "ui/wizard/OutputDlg.h"
#include "ui/wizard/logic/ConvertWizard.h"
#include "ui/wizard/logic/ViewConfiguration.h"
#include "ui/workspace/QtServices.h"
#include "ui/workspace/UiClasses.h"

namespace corvina {
namespace {

using TClockType = std::chrono::steady_clock;

double MsBetween(TClockType::time_point from, TClockType::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::atomic<std::int64_t> gLastPumpNs{0};  // steady clock, 0 before the first pump

std::int64_t NowNs() { return TClockType::now().time_since_epoch().count(); }

void PrintStack(int) {
  static const char kHeader[] = "--- stack in a gap between pumps\n";
  void* frames[48];
  const int count = backtrace(frames, 48);
  if (write(STDERR_FILENO, kHeader, sizeof kHeader - 1) < 0) return;
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

// Signals the main thread once in each gap longer than the limit; its handler prints the stack.
class TGapTracer {
 public:
  explicit TGapTracer(int limitMs) : FMain(pthread_self()), FLimitNs(std::int64_t{limitMs} * 1'000'000) {
    if (limitMs <= 0) return;
    backtrace(FWarm, 1);  // loads the unwinder outside the signal handler
    signal(SIGPROF, PrintStack);
    FThread = std::thread([this] { Watch(); });
  }
  ~TGapTracer() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }

 private:
  void Watch() {
    std::int64_t traced = -1;
    while (!FStop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const std::int64_t last = gLastPumpNs.load();
      if (last == 0 || last == traced || NowNs() - last < FLimitNs) continue;
      traced = last;
      pthread_kill(FMain, SIGPROF);
    }
  }

  pthread_t FMain;
  std::int64_t FLimitNs;
  void* FWarm[1] = {};
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// The desktop program's pump, timing the gaps between two pumps.
class TGapPump final : public TThrottledEventPump {
 public:
  double LongestGapMs = 0;
  double LongestGapAtMs = 0;  // where it ended, from the start of the run
  long Pumps = 0;
  TClockType::time_point Start = TClockType::now();

 protected:
  void Pump() override {
    const TClockType::time_point now = TClockType::now();
    if (Pumps++ > 0 && MsBetween(FLast, now) > LongestGapMs) {
      LongestGapMs = MsBetween(FLast, now);
      LongestGapAtMs = MsBetween(Start, now);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, TQtEventPump::kMaxPumpMs);
    FLast = TClockType::now();
    gLastPumpNs = FLast.time_since_epoch().count();
  }

 private:
  TClockType::time_point FLast;
};

bool StatementWaits(TUniConnection& probe, std::uint64_t id) {
  TUniQuery query(&probe);
  query.SetSQL("select count(*) from information_schema.processlist where id = " + std::to_string(id) +
               " and command <> 'Sleep' and time_ms > 100");
  query.Open();
  return query.Fields(0).AsInteger() > 0;
}

int Run(const std::string& session, int stopRow, bool lock, int traceMs) {
  RegisterStartupClasses();
  RegisterUiClasses();
  TDBObjectFactory database("Mysql");
  database.Logon()->LogonFromParams({"server=" + Env("CORVINA_TEST_DB_HOST"), "port=" + Env("CORVINA_TEST_DB_PORT"),
                                     "username=" + Env("CORVINA_TEST_DB_USER"),
                                     "password=" + Env("CORVINA_TEST_DB_PASSWORD"),
                                     "database=" + Env("CORVINA_TEST_DB_SCHEMA")});
  TPelloraSessionObjectFactory factory;
  TSessionWizardFactory wizardFactory{factory};
  wizardFactory.SetDestFactory(&database);
  TSessionManager manager;
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  type->SourceStoreType = "File";
  T1To1Wizard wizard(*type, wizardFactory, manager);
  wizard.Build();
  wizard.Configuration().LoadSessionFile(session);
  auto* page = dynamic_cast<TOutputDlg*>(wizard.ConvertPage());

  TUniConnection holder;
  holder.CopySettingsFrom(*database.Connection());
  if (lock) {
    holder.Connect();
    holder.ExecSQL("start transaction");
    holder.ExecSQL("select * from bench_orders for update");
  }
  TClockType::time_point clicked{};
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    const bool now = lock ? StatementWaits(holder, database.Connection()->ConnectionId())
                          : page->findChild<QProgressBar*>("pbConvert")->value() >= stopRow;
    if (!now) return;
    stopper.stop();
    clicked = TClockType::now();
    page->StopButton()->click();
  });
  if (stopRow > 0 || lock) stopper.start(5);

  TGapPump pump;
  const TGapTracer tracer(traceMs);
  SetCurrentEventPump(&pump);
  const TClockType::time_point start = TClockType::now();
  pump.Start = start;
  wizard.SummaryNext(nullptr);
  const TClockType::time_point end = TClockType::now();
  gLastPumpNs = 0;
  SetCurrentEventPump(nullptr);
  if (lock) holder.ExecSQL("rollback");
  std::printf("run_ms %.0f longest_pump_gap_ms %.1f ending_at_ms %.0f pumps %ld", MsBetween(start, end),
              pump.LongestGapMs, pump.LongestGapAtMs, pump.Pumps);
  if (clicked != TClockType::time_point{}) std::printf(" stop_to_end_ms %.0f", MsBetween(clicked, end));
  std::printf("\n");
  return 0;
}

}  // namespace
}  // namespace corvina

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: corvina_bench_convert SESSION [stop=N] [lock=1] [trace=MS]\n");
    return 2;
  }
  int stopRow = 0;
  bool lock = false;
  int traceMs = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("stop=", 0) == 0) stopRow = std::atoi(arg.c_str() + 5);
    if (arg == "lock=1") lock = true;
    if (arg.rfind("trace=", 0) == 0) traceMs = std::atoi(arg.c_str() + 6);
  }
  return corvina::Run(argv[1], stopRow, lock, traceMs);
}
