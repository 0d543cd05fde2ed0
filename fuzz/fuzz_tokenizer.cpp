// The tokenizer and the record assembler against the plain rules (tests/text/RecordReference.h):
// the first bytes choose delimiter, quote and mode, the rest are lines. Any difference, crash or
// read out of bounds is a finding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MemoryLines.h"
#include "RecordReference.h"
#include "text/LineTextParser.h"

namespace {

using namespace corvina;

class TLines final : public TLineSource {
 public:
  explicit TLines(const std::vector<std::string>& lines) : FLines(lines) {}
  bool HasMore() override { return FNext < FLines.size(); }
  std::string_view ReadLine() override {
    FCurrent = std::make_unique<std::string>(FLines[FNext++]);  // a fresh buffer, so stale views show
    return *FCurrent;
  }
  std::string_view LineBreak() const override { return FNext < FLines.size() ? "\n" : ""; }

 private:
  const std::vector<std::string>& FLines;
  std::size_t FNext = 0;
  std::unique_ptr<std::string> FCurrent;
};

constexpr char16_t kDelimiters[] = {u',', u';', u'\t', u' ', u'|', u'\u00A7', 0, u'\x01'};
constexpr char16_t kQuotes[] = {u'"', u'\'', 0, u'[', u'\u00AB', u','};

void Check(bool same) {
  if (!same) std::abort();
}

// The records of the text, its lines split at CR, LF and CR LF; with a block size above 0 the
// lines are found and split in one pass over blocks of that size.
std::vector<std::vector<std::string>> Records(const std::string& text, std::size_t blockSize, char16_t delimiter,
                                              char16_t quote, bool multiLine, bool header, std::int32_t expected) {
  test::TMemoryLines source(text, blockSize);
  TRecordAssembler assembler;
  test::SetUpAssembler(assembler, delimiter, quote, multiLine, header, expected);
  std::vector<std::vector<std::string>> records;
  for (std::size_t guard = 0; guard <= text.size() + 2; ++guard) {
    assembler.Next(source);
    records.push_back({std::to_string(assembler.RecordCount()) + (assembler.Eof() ? " eof" : "")});
    if (assembler.Eof()) break;
    records.emplace_back(assembler.Values().begin(), assembler.Values().end());
  }
  records.push_back(assembler.ColumnNames());
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 8192) return 0;
  const std::uint8_t mode = data[0];
  const std::uint8_t chars = data[1];
  const char16_t delimiter = kDelimiters[chars % std::size(kDelimiters)];
  const char16_t quote = kQuotes[(chars / 8) % std::size(kQuotes)];
  const bool multiLine = (mode & 1) != 0;
  const bool header = (mode & 2) != 0;
  const std::int32_t expected = (mode >> 2) % 6;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  TLineTextParser parser;
  parser.SetText(text);
  parser.SetDelimiter(delimiter);
  parser.SetQuoteChar(quote);
  parser.Parse();
  Check(parser.CopyValues() == reference::Split(text, CharToUtf8(delimiter), CharToUtf8(quote)));

  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }

  TLines source(lines);
  TRecordAssembler assembler;
  test::SetUpAssembler(assembler, delimiter, quote, multiLine, header, expected);

  reference::TAssembler plain;
  plain.Delimiter = CharToUtf8(delimiter);
  plain.Quote = CharToUtf8(quote);
  plain.MultiLine = multiLine;
  plain.HasHeader = header;
  plain.ExpectedColumns = expected;
  plain.Lines = lines;
  plain.LineBreak = "\n";

  for (std::size_t guard = 0; guard <= lines.size() + 2; ++guard) {
    assembler.Next(source);
    plain.Next();
    Check(assembler.Eof() == plain.Eof && assembler.RecordCount() == plain.RecordCount);
    if (plain.Eof) break;
    Check(std::vector<std::string>(assembler.Values().begin(), assembler.Values().end()) == plain.Values);
  }
  Check(plain.Eof);
  Check(assembler.ColumnNames() == plain.ColumnNames);

  // One pass over blocks against line by line, with block ends wherever the input puts them.
  const std::size_t blockSize = 1 + static_cast<std::size_t>(mode >> 5) * 9;
  Check(Records(text, blockSize, delimiter, quote, multiLine, header, expected) ==
        Records(text, 0, delimiter, quote, multiLine, header, expected));
  return 0;
}
