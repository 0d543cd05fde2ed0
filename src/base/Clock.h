#pragma once

#include <cstdint>
#include <string>

namespace corvina {

struct TLocalTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

class TClock {
 public:
  // Milliseconds of the steady clock, for elapsed times.
  static std::uint64_t TickCount();
  static TLocalTime LocalNow();
  // "yyyy-mm-dd hh:mm:ss:zzz", the stamp of log lines.
  static std::string LogStamp(const TLocalTime& t);
  static std::string LogStamp() { return LogStamp(LocalNow()); }
};

}  // namespace corvina
