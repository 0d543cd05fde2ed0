// The layout proposal of the sniff job: the parse-options page's detection on its first pass
// (settings as the page starts: "Auto Detect", first line 1, delimiter ",", double quote, no
// header), and whether a quoted field runs over a line break.
#include <algorithm>
#include <string_view>
#include <vector>

#include "app/SniffJob.h"
#include "text/BlockTextReader.h"
#include "text/LineTextParser.h"

namespace corvina {

namespace {

constexpr char16_t kDoubleQuote = u'"';
constexpr char16_t kTab = u'\t';
// Lines looked at for quoted fields that run over a line break.
constexpr std::int32_t kMultiLineProbeLines = 50;

bool Contains(const std::string& line, char c) { return line.find(c) != std::string::npos; }

// One level of the quote removed: enclosing quotes dropped, doubled ones halved.
std::string Unquoted(std::string_view value, char quote) {
  // Anything shorter than two characters, or not enclosed in the quote at both ends, comes back
  // unchanged.
  if (value.size() < 2 || value.front() != quote || value.back() != quote) return std::string(value);
  std::string out;
  const std::string_view inner = value.substr(1, value.size() - 2);
  // Each doubled quote inside is kept once: "a""b" becomes a"b, because the second quote of a pair
  // is skipped.
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) ++i;
  }
  return out;
}

std::string Upper(std::string text) {
  // Only ASCII a-z are raised, so bytes of UTF-8 characters pass through unchanged.
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
  return text;
}

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Works on at most the first two lines. The FCurrent fields hold the parse settings as the page
// starts and are used while detecting, apart from FCurrentHeader, which Detect raises. FDelimiter,
// FQuote and FHeader hold what was found.
class TLayoutDetector {
 public:
  explicit TLayoutDetector(std::vector<std::string> lines) : FLines(std::move(lines)) {}

  // The quote is guessed first with the starting delimiter, then the delimiter with the starting
  // quote, then the header with both results. A header line often lacks quotes, so with a header
  // found and no quote the quote is guessed again from the second line. No lines gives a default
  // layout.
  TSniffLayout Detect() {
    TSniffLayout layout;
    if (FLines.empty()) return layout;
    DetectQuote();
    DetectDelimiter();
    DetectHeader();
    if (FHeader && FQuote == 0) {
      FCurrentHeader = true;
      DetectQuote();
    }
    layout.Delimiter = FDelimiter;
    layout.Quote = FQuote;
    layout.Header = FHeader;
    layout.ColumnCount = Split(FLines[0], FDelimiter, FQuote);
    return layout;
  }

 private:
  // Besides returning the count, this leaves it in FFields, which DetectDelimiter tests, and
  // leaves the parser's Values() holding the fields for the caller to read.
  std::int32_t Split(const std::string& text, char16_t delimiter, char16_t quote) {
    FParser.SetText(text);
    FParser.SetDelimiter(delimiter);
    FParser.SetQuoteChar(quote);
    FParser.Parse();
    FFields = static_cast<std::int32_t>(FParser.Values().size());
    return FFields;
  }

  void DetectQuote() {
    // The second line is used only after a header was found, and only if it exists and is not
    // empty.
    const std::string& sample = FCurrentHeader && FLines.size() > 1 && !FLines[1].empty() ? FLines[1] : FLines[0];
    // On an empty first line FQuote keeps its earlier value.
    if (FLines[0].empty() || Split(sample, FCurrentDelimiter, kDoubleQuote) == 0) return;
    const std::string_view first = FParser.Values().front();
    if (!first.empty() && first.front() == '\'') {
      FQuote = u'\'';
    } else if ((!first.empty() && first.front() == '"') || Contains(sample, '"')) {
      FQuote = kDoubleQuote;
    } else {
      FQuote = 0;
    }
  }

  // FFields starts as the count left by DetectQuote's split on ",". Each take overwrites the
  // delimiter and count, and later candidates are tried only while fewer than two fields were
  // found. ';' is the exception and replaces any earlier pick: "a;b,c" ends with ';'. With fewer
  // than two fields at the end, ',' is used.
  void DetectDelimiter() {
    const std::string& line = FLines[0];
    if (line.empty()) return;
    const auto take = [&](char16_t delimiter) {
      FDelimiter = delimiter;
      Split(line, delimiter, FCurrentQuote);
    };
    if (FCurrentDelimiter == u',' && Contains(line, ',')) take(u',');
    if (FFields < 2 && Contains(line, '|')) take(u'|');
    if (FFields < 2 && Contains(line, '#')) take(u'#');
    if (FFields < 2 && Contains(line, '\t')) take(kTab);
    if (Contains(line, ';')) take(u';');
    if (FFields < 2 && Contains(line, ' ')) take(u' ');
    if (FFields < 2) take(u',');
  }

  void DetectHeader() {
    FHeader = false;
    if (FLines[0].empty()) return;
    Split(FLines[0], FDelimiter, FQuote);
    for (const std::string_view field : FParser.Values()) {
      const std::string name = Upper(Unquoted(Unquoted(field, '\''), '"'));
      // The test runs on upper-cased names, so "customer_id" makes the line a header, and so does
      // "paid".
      if (EndsWith(name, "ID") || EndsWith(name, "NAME") || EndsWith(name, "SUM") || EndsWith(name, "COUNT") ||
          (name.find("DATE") != std::string::npos && name.find("ISODATE(") == std::string::npos)) {
        FHeader = true;
        return;
      }
    }
  }

  std::vector<std::string> FLines;
  TLineTextParser FParser;
  std::int32_t FFields = 0;
  char16_t FCurrentDelimiter = u',';
  char16_t FCurrentQuote = kDoubleQuote;
  bool FCurrentHeader = false;
  char16_t FDelimiter = 0;
  char16_t FQuote = 0;
  bool FHeader = false;
};

// A line with an odd number of quote characters leaves a quoted field open at its end.
bool HasOpenQuotedField(const std::vector<std::string>& lines, char16_t quote) {
  // A zero quote or one outside ASCII can't be counted byte by byte, so the answer is no.
  if (quote == 0 || quote > 0x7F) return false;
  for (const std::string& line : lines) {
    std::size_t count = 0;
    for (const char c : line) count += c == static_cast<char>(quote);
    // A doubled quote inside a field adds two and keeps the parity, so `1,"a` is open but
    // `1,"a""b"` is not.
    if (count % 2 == 1) return true;
  }
  return false;
}

}  // namespace

TSniffLayout TSniffJob::DetectLayout(const std::string& fileName) {
  const std::string charset = TBlockTextReader::DetectCharset(fileName);
  std::vector<std::string> lines;
  // Up to 50 lines are read in the detected charset; all of them go to the multi-line check, but
  // only the first two go to the detector.
  TBlockTextReader::ReadFirstLines(fileName, kMultiLineProbeLines, lines, charset);
  TSniffLayout layout =
      TLayoutDetector(std::vector<std::string>(lines.begin(), lines.begin() + std::min<std::size_t>(2, lines.size())))
          .Detect();
  layout.Charset = charset;
  layout.MultiLine = HasOpenQuotedField(lines, layout.Quote);
  return layout;
}

}  // namespace corvina
