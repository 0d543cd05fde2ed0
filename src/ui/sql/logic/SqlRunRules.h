#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvina {

// The decisions and texts of a run of the SQL window.
class TSqlRunRules {
 public:
  static constexpr const char* kExecuting = "Executing...";
  static constexpr int kProgressStep = 1000;     // affected rows between progress lines
  static constexpr int kMaxColumnWidth = 200;    // pixels; wider columns are cut
  static constexpr int kMinIndicatorWidth = 30;  // pixels of the record-number column
  static constexpr int kChunkRows = 1000;        // rows fetched per step

  // Trimmed, lower-cased text starting "select" or "pragma": opened as a query.
  static bool IsQuery(std::string_view text);
  // Counting stays on unless the text starts "pragma" or contains " pivot" (lower-cased).
  static bool KeepsCounting(std::string_view text);
  // A trimmed message of exactly "Invalid expression": the query is opened once more.
  static bool IsRetryMessage(std::string_view message);
  // "select * from [x]" loses its first "[" and first "]".
  static std::string StripSelectBrackets(std::string text);

  // "Executing... " + total + " Affected".
  static std::string ProgressLine(std::uint64_t total);
  // After the query ran a statement without rows: count + " Affected" when it affected any,
  // else nothing.
  static std::string QueryExecutedLine(std::uint64_t rowsAffected);
  // After each statement: whether the total crossed a multiple of the step.
  static bool IsProgressPoint(std::uint64_t before, std::uint64_t after);
  // count + " record(s)  " + seconds + " second(s)" (the count part only while counting).
  static std::string QueryStatus(bool counting, std::int64_t count, double seconds);
  // total + " Affected" and seconds + " seconds. ", one per line.
  static std::string ScriptSummary(std::uint64_t total, double seconds);
  // Seconds as the window shows them: three decimals.
  static std::string Seconds(double seconds);
  // Width of the record-number column: 30, or digits x font size + 11 when that is larger.
  static int IndicatorWidth(std::int64_t recordNumber, int fontSize);
};

}  // namespace corvina
