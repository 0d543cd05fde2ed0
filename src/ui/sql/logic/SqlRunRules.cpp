/*
 * Holds the SQL window's run rules as pure static functions, so they can be tested without a
 * connection. They classify statement text and format the status and progress texts.
 */
#include "ui/sql/logic/SqlRunRules.h"

#include <algorithm>
#include <cstdio>

#include "base/TextUtil.h"

namespace corvina {

bool TSqlRunRules::IsQuery(std::string_view text) {
  const std::string lower = LowerAscii(TrimView(text));
  return lower.starts_with("select") || lower.starts_with("pragma");
}

bool TSqlRunRules::KeepsCounting(std::string_view text) {
  const std::string lower = LowerAscii(TrimView(text));
  return !lower.starts_with("pragma") && !Contains(LowerAscii(text), " pivot");
}

bool TSqlRunRules::IsRetryMessage(std::string_view message) { return TrimView(message) == "Invalid expression"; }

std::string TSqlRunRules::StripSelectBrackets(std::string text) {
  // The prefix contains no "[", so find lands on the bracket right after it. Example: "select *
  // from [my t]" becomes "select * from my t". Without a "]" only the "[" is removed.
  if (!text.starts_with("select * from [")) return text;
  text.erase(text.find('['), 1);
  if (const std::size_t close = text.find(']'); close != std::string::npos) text.erase(close, 1);
  return text;
}

std::string TSqlRunRules::ProgressLine(std::uint64_t total) {
  return "Executing... " + std::to_string(total) + " Affected";
}

std::string TSqlRunRules::QueryExecutedLine(std::uint64_t rowsAffected) {
  return rowsAffected == 0 ? std::string() : std::to_string(rowsAffected) + " Affected";
}

// Uses integer division by the step. Example: 999 to 1001 gives 0 then 1, so it is true. 1000 to
// 1999 gives 1 then 1, so it is false.
bool TSqlRunRules::IsProgressPoint(std::uint64_t before, std::uint64_t after) {
  return after / kProgressStep > before / kProgressStep;
}

std::string TSqlRunRules::Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// Example: counting, 42 and 0.5 give "42 record(s)  0.500 second(s)".
std::string TSqlRunRules::QueryStatus(bool counting, std::int64_t count, double seconds) {
  std::string status;
  if (counting) status = std::to_string(count) + " record(s)  ";
  return status + Seconds(seconds) + " second(s)";
}

std::string TSqlRunRules::ScriptSummary(std::uint64_t total, double seconds) {
  return std::to_string(total) + " Affected\n" + Seconds(seconds) + " seconds. ";
}

// Negative numbers count as "0", which is one digit. Example: record 12345 at font size 9 gives 5
// × 9 + 11 = 56 pixels.
int TSqlRunRules::IndicatorWidth(std::int64_t recordNumber, int fontSize) {
  const int digits = static_cast<int>(std::to_string(std::max<std::int64_t>(recordNumber, 0)).size());
  return std::max(kMinIndicatorWidth, digits * fontSize + 11);
}

}  // namespace corvina
