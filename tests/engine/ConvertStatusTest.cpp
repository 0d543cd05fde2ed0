/*
 * Tests when TConvertStatus raises OnProgress. ReportProgress takes the current tick, and an event
 * fires only when at least ProgressStep rows (converted plus rejected) and kProgressIntervalMs
 * have both passed since the previous event. Start resets both marks.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "base/Clock.h"
#include "engine/ConvertStatus.h"

namespace corvina {
namespace {

TEST(TConvertStatus, ProgressWaitsForTheStepAndTheIntervalWhicheverIsRarer) {
  TConvertStatus status;
  int events = 0;
  std::int32_t rowsAtLastEvent = -1;
  status.OnProgress = [&](TConvertStatus& s) {
    ++events;
    rowsAtLastEvent = s.ConvertedRows + s.ErrorRows;
  };
  status.ProgressStep = 10;
  status.Start();
  // t0 is read after Start, so every step's time is an offset from the run's start.
  const std::uint64_t t0 = TClock::TickCount();
  constexpr std::uint64_t kInterval = TConvertStatus::kProgressIntervalMs;
  const struct {
    const char* name;
    std::int32_t converted;
    std::int32_t errors;
    std::uint64_t atMs;
    int eventsAfter;
  } steps[] = {
      {"a step of rows, but too soon", 10, 0, t0 + 1, 0},
      {"the interval passed, but less than a step of rows", 9, 0, t0 + 5 * kInterval, 0},
      {"both: rejected rows count as rows", 8, 2, t0 + 5 * kInterval, 1},
      {"the next step comes too soon after that event", 20, 0, t0 + 5 * kInterval + kInterval - 1, 1},
      {"and is raised once the interval is over", 21, 0, t0 + 6 * kInterval, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    status.ConvertedRows = step.converted;
    status.ErrorRows = step.errors;
    // The time is passed in, so the test sets the clock itself instead of sleeping.
    status.ReportProgress(step.atMs);
    EXPECT_EQ(events, step.eventsAfter);
  }
  EXPECT_EQ(rowsAtLastEvent, 21);
}

TEST(TConvertStatus, ANewRunStartsCountingAfresh) {
  TConvertStatus status;
  int events = 0;
  status.OnProgress = [&](TConvertStatus&) { ++events; };
  status.Start();
  status.ConvertedRows = 5;
  status.ReportProgress(TClock::TickCount() + 1000);
  ASSERT_EQ(events, 1);
  // The restart must clear the row mark of 5 from the first run; otherwise 1 row would count as
  // fewer than none since the last event.
  status.Start();
  status.ConvertedRows = 1;
  status.ReportProgress(TClock::TickCount() + 1000);
  EXPECT_EQ(events, 2) << "the rows of the last run do not hold the first event of this one back";
}

}  // namespace
}  // namespace corvina
