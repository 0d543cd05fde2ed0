// The desktop program's costs that an import or a start pays: one call of the event pump (which
// mostly returns at once), one real pump, and building and showing the main window. Runs offscreen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "app/ClassRegistration.h"
#include "db/DBObjectFactory.h"
#include "ui/workspace/MainForm.h"
#include "ui/workspace/QtServices.h"
#include "ui/workspace/UiClasses.h"

namespace {

// The row loop's call after every row: counted, the clock read every 64th call.
void BM_PumpCallPerRow(benchmark::State& state) {
  corvina::TQtEventPump pump;
  for (auto _ : state) pump.ProcessMessages();
}
BENCHMARK(BM_PumpCallPerRow);

// One real pump with nothing to do (what every ~30 ms of an import costs at least).
void BM_PumpNow(benchmark::State& state) {
  corvina::TQtEventPump pump;
  for (auto _ : state) pump.ProcessMessagesNow();
}
BENCHMARK(BM_PumpNow);

// The main window built, shown and drawn once.
void BM_MainWindowShown(benchmark::State& state) {
  corvina::TDBObjectFactory factory("Mysql");
  for (auto _ : state) {
    corvina::TMainFormContext context;
    context.DestFactory = &factory;
    context.ShowStartOnLaunch = false;
    context.LogonOnFirstShow = false;
    corvina::TMainForm form(context);
    form.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(form.grab());
  }
}
BENCHMARK(BM_MainWindowShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const auto start = std::chrono::steady_clock::now();
  QApplication app(argc, argv);
  corvina::RegisterStartupClasses();
  corvina::RegisterUiClasses();
  const auto ready = std::chrono::steady_clock::now();
  std::printf("QApplication and class registration: %.1f ms\n",
              std::chrono::duration<double, std::milli>(ready - start).count());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
