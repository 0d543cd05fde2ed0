// Any text through date detection, date preparation under every format and number rewriting:
// a result or a value error (Error), never a crash, a hang or a read out of bounds. The
// one-pass detector and the hand-written zone finder are checked against their patterns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/Errors.h"
#include "formats/DateFormatDetector.h"
#include "formats/DateValue.h"
#include "formats/FormatText.h"
#include "formats/MysqlDateFormatParser.h"
#include "formats/NumberFormatParser.h"
#include "formats/Pcre.h"
#include "platform/LocaleSettings.h"

namespace {

using namespace corvina;

// Built once through the static in the fuzz entry and reused for every input. Rows holds the
// compiled table patterns in table order and shares the Data match block with Zone. Formats holds
// each table entry by name and by database form, plus per-record detection.
struct TFixture {
  TMysqlDateFormatParser English{LocaleSettings::English()};
  TMysqlDateFormatParser German{LocaleSettings::German()};
  TNumberFormatParser DotNumbers{'.'};
  TNumberFormatParser CommaNumbers{','};
  TDateFormatDetector Detector;
  std::vector<TPcrePattern> Rows;
  TPcrePattern Zone{kTrailingZonePattern};
  TPcreMatchData Data;
  std::vector<TDateValueFormat> Formats;

  TFixture() {
    for (const auto& entry : DateFormatTable()) Rows.emplace_back(entry.Pattern);
    Data = Rows.front().NewMatchData();
    for (const auto& entry : DateFormatTable()) {
      Formats.push_back(English.ResolveSetting(entry.Name));
      Formats.push_back(English.ResolveSetting(English.ToDBFormat(entry.Name)));
    }
    Formats.push_back(English.ResolveSetting(TDateFormatParser::kDetectPerRecord));
  }

  // Reference for the detector: the index of the first pattern in table order that matches, or
  // kNotDetected when none does.
  int FirstRow(const std::string& upper) {
    for (std::size_t i = 0; i < Rows.size(); ++i) {
      if (Rows[i].Match(upper, Data.get())) return static_cast<int>(i);
    }
    return TDateFormatDetector::kNotDetected;
  }
};

// Aborting makes the fuzzer record the input as a failure.
void Check(bool condition) {
  if (!condition) std::abort();
}

// Only Error is swallowed; any other exception escapes and counts as a crash.
template <class F>
void ValueErrorAllowed(F&& step) {
  try {
    step();
  } catch (const Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TFixture f;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The detector gets the raw text. The pattern check gets it trimmed, uppercased and stripped of
  // double and single quotes, and both must give the same index.
  const int row = f.Detector.DetectFormatIndex(text);
  std::string upper = UpperAscii(TrimView(text));
  formats::DequoteInPlace(upper, '"');
  formats::DequoteInPlace(upper, '\'');
  Check(row == f.FirstRow(upper));

  // An npos offset must coincide with no match, and a match must start exactly at the found
  // offset.
  const TZoneSpan zone = FindTrailingZone(text);
  const bool zoneMatched = f.Zone.Match(text, f.Data.get());
  Check(zoneMatched == (zone.Offset != std::string::npos));
  if (zoneMatched) Check(pcre2_get_ovector_pointer(f.Data.get())[0] == zone.Offset);

  std::string out;
  // out is reused across calls, so each call writes into a buffer left over from the one before.
  for (const TDateValueFormat& format : f.Formats) {
    ValueErrorAllowed([&] { f.English.PrepareValueInto(format, text, out); });
  }
  ValueErrorAllowed([&] { out = f.German.PrepareValue(text, "dy, dd mon yyyy hh24:mi:ss TZR"); });
  ValueErrorAllowed([&] { out = f.German.PrepareValue(text, TDateFormatParser::kDetectPerRecord); });
  ValueErrorAllowed([&] { (void)f.English.DetectValueDBFormat(text); });
  (void)IsBlankDate(text);

  for (const TNumberFormatParser* numbers : {&f.DotNumbers, &f.CommaNumbers}) {
    // Every text, valid or not, must fall into some defined number class.
    Check(numbers->Classify(text) != TNumberFormat::nfUndefined);
    // Every kind from 0 through nfNormal is tried with both targets, on both parsers.
    for (int kind = 0; kind <= static_cast<int>(TNumberFormat::nfNormal); ++kind) {
      for (const TNumberTarget target : {TNumberTarget::DB, TNumberTarget::SQL}) {
        ValueErrorAllowed([&] { numbers->NormalizeInto(text, static_cast<TNumberFormat>(kind), target, out); });
      }
    }
  }
  return 0;
}
