// Date detection, date conversion with a known format and number rewriting: the per-value work
// of an import. Baselines measured in the same run: copying the value, and one compiled pattern.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "formats/DateFormatDetector.h"
#include "formats/MysqlDateFormatParser.h"
#include "formats/NumberFormatParser.h"
#include "formats/Pcre.h"
#include "platform/LocaleSettings.h"

namespace corvina {
namespace {

// Layouts from the top of the table, from its end, and text that matches nothing.
constexpr std::array<std::string_view, 12> kDetectMix = {
    "12/25/2020",
    "2020-01-31 10:20:30",
    "31.01.2020",
    "2020-01-31",
    "20200131",
    "10/Oct/2000:13:55:36 -0700",
    "2020-01-31T10:20:30Z",
    "2020:01:31 10:20:30+01:00",
    "2020-01-31 10:20:30 UTC",
    "43831",
    "43831.5",
    "not a date",
};

// Baseline: the cost of copying each mix value into a reused string, which the detection
// benchmarks also pay to read it.
void BM_CopyValue(benchmark::State& state) {
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    // i walks through the twelve mix values in turn, wrapping after the last.
    out.assign(kDetectMix[i++ % kDetectMix.size()]);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CopyValue);

void BM_OnePatternMatch(benchmark::State& state) {
  // A single compiled pattern tried on every mix value, hits and misses alike: the cost of one
  // match.
  const TPcrePattern pattern(DateFormatTable()[18].Pattern);  // "yyyy-mm-dd hh24:mi:ss"
  // The match data is made once outside the loop, so its allocation is not timed.
  const TPcreMatchData data = pattern.NewMatchData();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(pattern.Match(kDetectMix[i++ % kDetectMix.size()], data.get()));
}
BENCHMARK(BM_OnePatternMatch);

// Baseline for the one-pass detector: the rows' own patterns tried in order, as each is listed.
void BM_DetectFormatRowByRowMix(benchmark::State& state) {
  // Every table row is compiled before timing begins, and one match-data block made from the first
  // pattern is used for all rows.
  std::vector<TPcrePattern> rows;
  for (const auto& entry : DateFormatTable()) rows.emplace_back(entry.Pattern);
  const TPcreMatchData data = rows.front().NewMatchData();
  std::string upper;
  std::size_t i = 0;
  for (auto _ : state) {
    upper.assign(kDetectMix[i++ % kDetectMix.size()]);
    // ASCII lower-case letters are upper-cased before matching, e.g. "10/Oct/2000" becomes
    // "10/OCT/2000".
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    int found = -1;
    // Rows are tried in table order until the first match; found stays -1 when no row matches.
    for (std::size_t r = 0; r < rows.size() && found < 0; ++r) {
      if (rows[r].Match(upper, data.get())) found = static_cast<int>(r);
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_DetectFormatRowByRowMix);

void BM_DetectFormatMix(benchmark::State& state) {
  TDateFormatDetector detector;
  std::size_t i = 0;
  // The detector is built once outside the loop, so only DetectFormatIndex is timed.
  for (auto _ : state) benchmark::DoNotOptimize(detector.DetectFormatIndex(kDetectMix[i++ % kDetectMix.size()]));
}
BENCHMARK(BM_DetectFormatMix);

void BM_DetectFormatOne(benchmark::State& state, std::string_view value) {
  TDateFormatDetector detector;
  for (auto _ : state) benchmark::DoNotOptimize(detector.DetectFormatIndex(value));
}
// Single values timed on their own, including text that is not a date, to compare one hit or miss
// with the mixed average.
BENCHMARK_CAPTURE(BM_DetectFormatOne, row3, std::string_view("12/25/2020"));
BENCHMARK_CAPTURE(BM_DetectFormatOne, row19, std::string_view("2020-01-31 10:20:30"));
BENCHMARK_CAPTURE(BM_DetectFormatOne, row88, std::string_view("43831.5"));
BENCHMARK_CAPTURE(BM_DetectFormatOne, none, std::string_view("not a date"));

// ConvertDate of the writer: the field's setting resolved once, each value prepared into a buffer.
void BM_ConvertDateKnown(benchmark::State& state, const char* setting, std::string_view value) {
  TMysqlDateFormatParser parser(LocaleSettings::English());
  // The setting is resolved once before the loop; each iteration only prepares one value into the
  // reused buffer.
  const TDateValueFormat format = parser.ResolveSetting(setting);
  std::string out;
  for (auto _ : state) {
    parser.PrepareValueInto(format, value, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK_CAPTURE(BM_ConvertDateKnown, plain, "%Y-%m-%d %H:%i:%s", std::string_view("2020-01-31 10:20:30"));
BENCHMARK_CAPTURE(BM_ConvertDateKnown, month_name, "%d %M %Y", std::string_view("31 Jan 2020"));
BENCHMARK_CAPTURE(BM_ConvertDateKnown, mail_zone, "%w, %d %M %Y %H:%i:%s TZR",
                  std::string_view("Wed, 04 Mar 2020 10:00:00 +0100"));
BENCHMARK_CAPTURE(BM_ConvertDateKnown, fraction7, "%Y-%m-%d %H:%i:%s.%f",
                  std::string_view("2020-01-31 10:20:30.1234567"));
BENCHMARK_CAPTURE(BM_ConvertDateKnown, serial, "Excel DateTime", std::string_view("43831.5"));
BENCHMARK_CAPTURE(BM_ConvertDateKnown, per_record, "detect per record", std::string_view("2020-01-31 10:20:30"));

// The same through the text setting, as PrepareValue (value, setting) is called.
void BM_PrepareValueBySetting(benchmark::State& state) {
  TMysqlDateFormatParser parser(LocaleSettings::English());
  const std::string setting = "%Y-%m-%d %H:%i:%s";
  // Here the text setting is passed on every call, so resolving it is paid per value, for
  // comparison with the plain case above.
  for (auto _ : state) benchmark::DoNotOptimize(parser.PrepareValue("2020-01-31 10:20:30", setting));
}
BENCHMARK(BM_PrepareValueBySetting);

// ParseNumber of the writer: the column classified by its first value, then every value rewritten.
void BM_ParseNumber(benchmark::State& state, std::string_view value, TNumberTarget target) {
  const TNumberFormatParser parser(LocaleSettings::English());
  // format is kept across iterations, so the classification the first call can make is reused and
  // the remaining iterations time the rewrite alone.
  TNumberFormat format = TNumberFormat::nfUndefined;
  std::string out;
  for (auto _ : state) {
    parser.ParseNumberInto(format, value, target, out);
    benchmark::DoNotOptimize(out.data());
  }
}
// Each capture pairs one value shape with a target, so the same value is timed for both SQL and DB
// output.
BENCHMARK_CAPTURE(BM_ParseNumber, normal_sql, std::string_view("1234.5"), TNumberTarget::SQL);
BENCHMARK_CAPTURE(BM_ParseNumber, normal_db, std::string_view("1234.5"), TNumberTarget::DB);
BENCHMARK_CAPTURE(BM_ParseNumber, thousands_sql, std::string_view("1,234,567.25"), TNumberTarget::SQL);
BENCHMARK_CAPTURE(BM_ParseNumber, comma_decimal_sql, std::string_view("1.234,50"), TNumberTarget::SQL);
BENCHMARK_CAPTURE(BM_ParseNumber, trailing_minus_sql, std::string_view("75-"), TNumberTarget::SQL);
BENCHMARK_CAPTURE(BM_ParseNumber, boolean_sql, std::string_view("yes"), TNumberTarget::SQL);
BENCHMARK_CAPTURE(BM_ParseNumber, hex_sql, std::string_view("1A2B"), TNumberTarget::SQL);
BENCHMARK_CAPTURE(BM_ParseNumber, dollar_sql, std::string_view("$1,200"), TNumberTarget::SQL);

void BM_ClassifyNumber(benchmark::State& state) {
  const TNumberFormatParser parser(LocaleSettings::English());
  // Classification alone, with no rewriting, timed on a plain decimal.
  for (auto _ : state) benchmark::DoNotOptimize(parser.Classify("1234.5"));
}
BENCHMARK(BM_ClassifyNumber);

}  // namespace
}  // namespace corvina

// BENCHMARK_MAIN supplies main, which parses the benchmark flags and runs every registered
// benchmark.
BENCHMARK_MAIN();
