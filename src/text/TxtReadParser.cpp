#include "text/TxtReadParser.h"

#include <algorithm>
#include <string_view>

#include "base/TextUtil.h"
#include "text/BlockTextReader.h"
#include "text/TxtReader.h"

namespace corvina {

namespace {

constexpr char16_t kDoubleQuote = u'"';
constexpr char16_t kApostrophe = u'\'';
constexpr char16_t kComma = u',';
constexpr char16_t kBar = u'|';
constexpr char16_t kHash = u'#';
constexpr char16_t kTab = u'\t';
constexpr char16_t kSemicolon = u';';
constexpr char16_t kSpace = u' ';

bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// One level of quoting: a value that begins and ends with the quote loses both, and doubled
// quotes inside are halved.
std::string Dequoted(const std::string& value, char quote) {
  if (value.size() < 2 || value.front() != quote || value.back() != quote) return value;
  std::string inner;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    inner += value[i];
    if (value[i] == quote && i + 2 < value.size() && value[i + 1] == quote) ++i;
  }
  return inner;
}

bool LooksLikeFieldName(const std::string& field) {
  const std::string name = UpperAscii(Dequoted(Dequoted(field, '\''), '"'));
  if (EndsWith(name, "ID") || EndsWith(name, "NAME") || EndsWith(name, "SUM") || EndsWith(name, "COUNT")) return true;
  return name.find("DATE") != std::string::npos && name.find("ISODATE(") == std::string::npos;
}

}  // namespace

void TTxtReadParser::AllFlags() {
  FRedetectQuote = FRedetectDelimiter = FRedetectHeader = FRedetectColumnCount = true;
}

void TTxtReadParser::Update(const TTxtParseParams& params) {
  if (params.FileName != FFileName) {
    FFileName = params.FileName;
    AllFlags();
  } else if (params.EncodingName != FEncodingName || params.StartRow != FStartRow) {
    AllFlags();
  } else if (params.MultiLine != FMultiLine) {
    FRedetectColumnCount = true;
  } else if (params.Header != FDetectedHeader) {
    FHeader = FDetectedHeader = params.Header;
    FRedetectHeader = false;
    FRedetectColumnCount = true;
  } else if (params.ColumnCount != FDetectedColumnCount) {
    FColumnCount = FDetectedColumnCount = params.ColumnCount;
    FRedetectColumnCount = false;
  } else if (params.Delimiter != FDetectedDelimiter) {
    FDelimiter = FDetectedDelimiter = params.Delimiter;
    FRedetectDelimiter = false;
    FRedetectColumnCount = true;
  } else if (params.QuotedBy != FDetectedQuote) {
    FQuote = FDetectedQuote = params.QuotedBy;
    FRedetectQuote = false;
    FRedetectColumnCount = true;
  }
  FEncodingName = params.EncodingName;
  FStartRow = params.StartRow;
  FHeader = params.Header;
  FMultiLine = params.MultiLine;
  FColumnCount = params.ColumnCount;
  FDelimiter = params.Delimiter;
  FQuote = params.QuotedBy;
  Detect();
}

void TTxtReadParser::Detect() {
  const std::int32_t skip = std::max(FStartRow - 1, 0);
  std::vector<std::string> lines;
  TBlockTextReader::ReadFirstLines(FFileName, skip + 2, lines, FEncodingName);
  if (static_cast<std::int32_t>(lines.size()) <= skip) return;
  FSampleLine1 = lines[static_cast<std::size_t>(skip)];
  if (static_cast<std::int32_t>(lines.size()) > skip + 1) FSampleLine2 = lines[static_cast<std::size_t>(skip) + 1];

  if (FRedetectQuote) DetectQuote();
  if (FRedetectDelimiter) DetectDelimiter();
  if (FRedetectHeader && !(FMultiLine && FHeader)) {
    DetectHeader();
    if (FDetectedHeader && FRedetectQuote && FDetectedQuote == 0) {
      FHeader = true;
      DetectQuote();
    }
  }
  if (FRedetectColumnCount && !(FMultiLine && FColumnCount != 0)) DetectColumnCount();
  TrialRead();
}

void TTxtReadParser::TrialSplit(const std::string& text, char16_t delimiter, char16_t quote) {
  FParser.SetText(text);
  FParser.SetDelimiter(delimiter);
  FParser.SetQuoteChar(quote);
  FParser.Parse();
  FLastSplit = FParser.CopyValues();
}

void TTxtReadParser::DetectQuote() {
  if (FSampleLine1.empty()) return;
  const std::string& sample = FHeader && !FSampleLine2.empty() ? FSampleLine2 : FSampleLine1;
  TrialSplit(sample, FDelimiter, kDoubleQuote);
  if (FLastSplit.empty()) return;
  const std::string& first = FLastSplit.front();
  if (!first.empty() && first.front() == '\'') {
    FDetectedQuote = kApostrophe;
  } else if ((!first.empty() && first.front() == '"') || Contains(sample, '"')) {
    FDetectedQuote = kDoubleQuote;
  } else {
    FDetectedQuote = 0;
  }
}

void TTxtReadParser::DetectDelimiter() {
  if (FSampleLine1.empty()) return;
  const std::string& line = FSampleLine1;
  const auto take = [&](char16_t delimiter) {
    FDetectedDelimiter = delimiter;
    TrialSplit(line, delimiter, FQuote);
  };
  const auto fields = [&] { return FLastSplit.size(); };
  if (FDelimiter == kComma && Contains(line, ',')) take(kComma);
  if (FDelimiter == kBar && Contains(line, '|')) take(kBar);
  if (FDelimiter == kTab && Contains(line, '\t')) take(kTab);
  if (fields() < 2 && Contains(line, '|')) take(kBar);
  if (fields() < 2 && Contains(line, '#')) take(kHash);
  if (fields() < 2 && Contains(line, '\t')) take(kTab);
  if (Contains(line, ';')) take(kSemicolon);
  if (fields() < 2 && Contains(line, ' ')) take(kSpace);
  if (fields() < 2) take(kComma);
}

void TTxtReadParser::DetectHeader() {
  if (FSampleLine1.empty()) return;
  FDetectedHeader = false;
  TrialSplit(FSampleLine1, FDetectedDelimiter, FDetectedQuote);
  FDetectedHeader = std::any_of(FLastSplit.begin(), FLastSplit.end(), LooksLikeFieldName);
}

void TTxtReadParser::DetectColumnCount() {
  if (FSampleLine1.empty()) return;
  TrialSplit(FSampleLine1, FDetectedDelimiter, FDetectedQuote);
  FDetectedColumnCount = static_cast<std::int32_t>(FLastSplit.size());
}

// The file read as the reader will read it with the current settings (not the proposals).
void TTxtReadParser::TrialRead() {
  TTxtReader reader;
  reader.SetFileName(FFileName);
  reader.SetEncodingName(FEncodingName);
  reader.SetStartRow(FStartRow);
  reader.SetDelimiter(FDelimiter);
  reader.SetQuoteChar(FQuote);
  reader.SetMultiLine(FMultiLine);
  reader.SetHasHeader(FHeader);
  reader.SetExpectedColumns(FColumnCount);
  reader.OpenForPreview(0);
  FLastSplit.clear();
  for (std::int32_t i = 0; i < reader.ColumnCount(); ++i) FLastSplit.push_back(reader.ColumnName(i));
  reader.Close();
  FColumnCount = static_cast<std::int32_t>(FLastSplit.size());
}

}  // namespace corvina
