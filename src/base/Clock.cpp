/*
 * Reads the steady clock for elapsed milliseconds and the wall clock as local calendar time, and
 * formats a calendar time as the log-line stamp.
 */
#include "base/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace corvina {

std::uint64_t TClock::TickCount() {
  using namespace std::chrono;
  // The steady clock's epoch is unspecified, so only differences between two ticks mean anything.
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TLocalTime TClock::LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // tm counts years from 1900 and months from 0, hence the +1900 and +1. Milliseconds are the
  // nanoseconds divided by 1000000 and truncated, so 999999999 ns gives 999.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,         local.tm_sec,     static_cast<int>(ts.tv_nsec / 1000000)};
}

std::string TClock::LogStamp(const TLocalTime& t) {
  char buffer[32];
  // Each field is zero-padded to a fixed width, so 7 milliseconds is written "007".
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.Year, t.Month, t.Day, t.Hour,
                t.Minute, t.Second, t.Millisecond);
  return buffer;
}

}  // namespace corvina
