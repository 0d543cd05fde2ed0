#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

// Format names that stand for something other than a layout of tokens.
inline constexpr const char* kCannotDetect = "Cannot Detect";
inline constexpr const char* kIsoDateFormat = "ISODate";
inline constexpr const char* kExcelTime = "Excel Time";
inline constexpr const char* kExcelDate = "Excel Date";
inline constexpr const char* kExcelDateTime = "Excel DateTime";

// One row of the format table: the format name in the system's notation and its pattern.
struct TDateFormatEntry {
  std::string Name;
  std::string Pattern;
};

// The ordered format table (90 rows); the first row whose pattern matches wins.
const std::vector<TDateFormatEntry>& DateFormatTable();
inline constexpr std::size_t kDateFormatCount = 90;

// The time-zone pattern that the value rewriting removes from the end of a value.
inline constexpr const char* kTrailingZonePattern = R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)";

// Recognises the layout of one date or time value. The patterns are compiled once per process
// and shared; each detector keeps its own match buffers, so a detector serves one thread.
class TDateFormatDetector {
 public:
  static constexpr int kNotDetected = -1;

  TDateFormatDetector();
  ~TDateFormatDetector();
  TDateFormatDetector(const TDateFormatDetector&) = delete;
  TDateFormatDetector& operator=(const TDateFormatDetector&) = delete;

  // The format name, or "Cannot Detect".
  const std::string& DetectFormat(std::string_view value);
  // The row of DateFormatTable() that matches first, or kNotDetected.
  int DetectFormatIndex(std::string_view value);
  // Whether the value matches the pattern of that row of DateFormatTable() (any row, not only
  // the first that matches).
  bool Matches(std::string_view value, int row);

 private:
  struct TMatchBuffers;
  const std::string& Normalized(std::string_view value);
  std::unique_ptr<TMatchBuffers> FBuffers;
};

// Compiles every pattern of the table now rather than at the first value (start-up, benchmarks).
void PrepareDateFormatPatterns();

}  // namespace corvina
