#include "formats/DateFormatDetector.h"

#include <algorithm>

#include "formats/FormatText.h"
#include "formats/Pcre.h"

namespace corvina {
namespace {

// The compiled table, built once per process on first use.
const std::vector<TPcrePattern>& CompiledPatterns() {
  static const std::vector<TPcrePattern> patterns = [] {
    std::vector<TPcrePattern> compiled;
    compiled.reserve(DateFormatTable().size());
    for (const TDateFormatEntry& entry : DateFormatTable()) compiled.emplace_back(entry.Pattern);
    return compiled;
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
};

TDateFormatDetector::TDateFormatDetector() : FBuffers(std::make_unique<TMatchBuffers>()) {
  // One buffer serves every pattern: sized for the pattern with the most groups.
  const auto& patterns = CompiledPatterns();
  const auto widest = std::max_element(patterns.begin(), patterns.end(), [](const auto& a, const auto& b) {
    std::uint32_t ca = 0;
    std::uint32_t cb = 0;
    pcre2_pattern_info(a.Code(), PCRE2_INFO_CAPTURECOUNT, &ca);
    pcre2_pattern_info(b.Code(), PCRE2_INFO_CAPTURECOUNT, &cb);
    return ca < cb;
  });
  FBuffers->Data = widest->NewMatchData();
  FBuffers->Value.reserve(64);
}

TDateFormatDetector::~TDateFormatDetector() = default;

int TDateFormatDetector::DetectFormatIndex(std::string_view value) {
  std::string& text = FBuffers->Value;
  text.assign(formats::TrimView(value));
  formats::AsciiUpperInPlace(text);
  formats::DequoteInPlace(text, '"');
  formats::DequoteInPlace(text, '\'');
  if (text.empty()) return kNotDetected;

  const auto& patterns = CompiledPatterns();
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (patterns[i].Match(text, FBuffers->Data.get())) return static_cast<int>(i);
  }
  return kNotDetected;
}

const std::string& TDateFormatDetector::DetectFormat(std::string_view value) {
  const int index = DetectFormatIndex(value);
  return index == kNotDetected ? CannotDetectName() : DateFormatTable()[static_cast<std::size_t>(index)].Name;
}

void PrepareDateFormatPatterns() { (void)CompiledPatterns(); }

}  // namespace corvina
