#include "text/LayoutDetection.h"

#include <vector>

#include "text/BlockTextReader.h"
#include "text/TxtReadParser.h"

namespace corvina {

namespace {

// Lines looked at for quoted fields that run over a line break.
constexpr std::int32_t kMultiLineProbeLines = 50;

// A line with an odd number of quote characters leaves a quoted field open at its end.
bool HasOpenQuotedField(const std::vector<std::string>& lines, char16_t quote) {
  if (quote == 0 || quote > 0x7F) return false;
  for (const std::string& line : lines) {
    std::size_t count = 0;
    for (const char c : line) count += c == static_cast<char>(quote);
    if (count % 2 == 1) return true;
  }
  return false;
}

}  // namespace

TTextLayout DetectTextLayout(const std::string& fileName) {
  TTextLayout layout;
  layout.Charset = TBlockTextReader::DetectCharset(fileName);
  TTxtReadParser parser;
  parser.Update({fileName, layout.Charset, 1, false, false, u',', u'"', 0});
  layout.Delimiter = parser.DetectedDelimiter();
  layout.Quote = parser.DetectedQuote();
  layout.Header = parser.DetectedHeader();
  layout.ColumnCount = parser.DetectedColumnCount();
  std::vector<std::string> lines;
  TBlockTextReader::ReadFirstLines(fileName, kMultiLineProbeLines, lines, layout.Charset);
  layout.MultiLine = HasOpenQuotedField(lines, layout.Quote);
  return layout;
}

}  // namespace corvina
