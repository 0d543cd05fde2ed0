#include "formats/DateFormatDetector.h"

#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "formats/FormatText.h"
#include "formats/Pcre.h"

namespace corvina {
namespace {

// All rows in one alternation, each alternative ending with a mark that names its row. An
// alternation tries its branches in order and every branch is anchored at the start, so the
// branch that matches is the first row that matches on its own; one call replaces all of them.
const TPcrePattern& CombinedPattern() {
  static const TPcrePattern pattern = [] {
    std::string combined;
    const auto& table = DateFormatTable();
    for (std::size_t row = 0; row < table.size(); ++row) {
      if (row > 0) combined += '|';
      combined += "(?:" + table[row].Pattern + ")(*:" + std::to_string(row) + ")";
    }
    // Every row starts with "^": trying later start positions can only fail. Detection needs
    // no groups, and leaving them uncaptured spares the engine some 500 capture slots per call.
    return TPcrePattern(combined, PCRE2_ANCHORED | PCRE2_NO_AUTO_CAPTURE);
  }();
  return pattern;
}

// Each row on its own, for the test of one row.
const std::vector<std::unique_ptr<TPcrePattern>>& RowPatterns() {
  static const std::vector<std::unique_ptr<TPcrePattern>> patterns = [] {
    std::vector<std::unique_ptr<TPcrePattern>> rows;
    for (const TDateFormatEntry& entry : DateFormatTable()) {
      rows.push_back(std::make_unique<TPcrePattern>(entry.Pattern, PCRE2_ANCHORED | PCRE2_NO_AUTO_CAPTURE));
    }
    return rows;
  }();
  return patterns;
}

const std::string& CannotDetectName() {
  static const std::string name = kCannotDetect;
  return name;
}

}  // namespace

struct TDateFormatDetector::TMatchBuffers {
  std::string Value;  // the value as the patterns see it
  TPcreMatchData Data;
  std::vector<TPcreMatchData> RowData;  // per row, made on first use
};

TDateFormatDetector::TDateFormatDetector() : FBuffers(std::make_unique<TMatchBuffers>()) {
  FBuffers->Data = CombinedPattern().NewMatchData();
  FBuffers->Value.reserve(64);
}

TDateFormatDetector::~TDateFormatDetector() = default;

const std::string& TDateFormatDetector::Normalized(std::string_view value) {
  std::string& text = FBuffers->Value;
  text.assign(TrimView(value));
  UpperAsciiInPlace(text);
  formats::DequoteInPlace(text, '"');
  formats::DequoteInPlace(text, '\'');
  return text;
}

bool TDateFormatDetector::Matches(std::string_view value, int row) {
  const auto& patterns = RowPatterns();
  if (row < 0 || static_cast<std::size_t>(row) >= patterns.size()) return false;
  const std::string& text = Normalized(value);
  if (text.empty()) return false;
  auto& data = FBuffers->RowData;
  if (data.empty()) data.resize(patterns.size());
  const auto index = static_cast<std::size_t>(row);
  if (!data[index]) data[index] = patterns[index]->NewMatchData();
  return patterns[index]->Match(text, data[index].get());
}

int TDateFormatDetector::DetectFormatIndex(std::string_view value) {
  const std::string& text = Normalized(value);
  if (text.empty() || !CombinedPattern().Match(text, FBuffers->Data.get())) return kNotDetected;
  const auto* mark = reinterpret_cast<const char*>(pcre2_get_mark(FBuffers->Data.get()));
  int row = kNotDetected;
  if (mark != nullptr) std::from_chars(mark, mark + std::char_traits<char>::length(mark), row);
  return row;
}

const std::string& TDateFormatDetector::DetectFormat(std::string_view value) {
  const int index = DetectFormatIndex(value);
  return index == kNotDetected ? CannotDetectName() : DateFormatTable()[static_cast<std::size_t>(index)].Name;
}

void PrepareDateFormatPatterns() { (void)CombinedPattern(); }

}  // namespace corvina
