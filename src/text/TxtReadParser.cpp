/*
 * Proposes the layout of a delimited text file from a sample. Update compares the page's settings
 * with the ones it saw last and, by the first difference it finds, decides which of quote,
 * delimiter, header and column count are detected again. Detect then reads the sample, skips
 * leading comment lines, chooses delimiter and quote, decides on multi-line records, the header
 * and the column count, and finally calls TrialRead, which opens the file with the page's current
 * settings to fill LastSplit. A value the user changed is copied into its FDetected field and its
 * redetect flag is cleared, so later updates keep it until AllFlags sets the flags again.
 */
#include "text/TxtReadParser.h"

#include <algorithm>
#include <string_view>

#include "base/TextUtil.h"
#include "text/SampleLayout.h"
#include "text/TextSample.h"
#include "text/TxtReader.h"

namespace corvina {

namespace {

constexpr char16_t kComma = u',';
constexpr char16_t kBar = u'|';
constexpr char16_t kHash = u'#';
constexpr char16_t kTab = u'\t';
constexpr char16_t kSemicolon = u';';
constexpr char16_t kSpace = u' ';

bool Contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// Splits the text as the line parser splits a record, quoting included.
std::vector<std::string> Split(const std::string& text, char16_t delimiter, char16_t quote) {
  TLineTextParser parser;
  parser.SetText(text);
  parser.SetDelimiter(delimiter);
  parser.SetQuoteChar(quote);
  parser.Parse();
  return parser.CopyValues();
}

// One level of quoting: a value that begins and ends with the quote loses both, and doubled
// quotes inside are halved.
std::string Dequoted(const std::string& value, char quote) {
  // Example: 'a''b' (six characters) loses its outer quotes, and the doubled quote is skipped at i
  // = 2, giving a'b.
  if (value.size() < 2 || value.front() != quote || value.back() != quote) return value;
  std::string inner;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    inner += value[i];
    if (value[i] == quote && i + 2 < value.size() && value[i + 1] == quote) ++i;
  }
  return inner;
}

// A lone line has nothing below it to compare with: its words tell.
bool LooksLikeFieldName(const std::string& field) {
  // Single quotes are removed first, then double quotes, then the text is upper-cased. "CustID"
  // and "OrderDate" count as field names; "isodate(x)" does not.
  const std::string name = UpperAscii(Dequoted(Dequoted(field, '\''), '"'));
  if (EndsWith(name, "ID") || EndsWith(name, "NAME") || EndsWith(name, "SUM") || EndsWith(name, "COUNT")) return true;
  return name.find("DATE") != std::string::npos && name.find("ISODATE(") == std::string::npos;
}

// The delimiter the first line alone suggests; it breaks ties between equally consistent splits.
char16_t FirstLineDelimiter(const std::string& line, char16_t current, char16_t quote) {
  char16_t found = 0;
  std::size_t fields = 0;
  const auto take = [&](char16_t delimiter) {
    found = delimiter;
    fields = Split(line, delimiter, quote).size();
  };
  // The current delimiter is kept when the line holds it; the bar, hash and tab are tried only
  // while fewer than 2 fields were found.
  if (current == kComma && Contains(line, ',')) take(kComma);
  if (current == kBar && Contains(line, '|')) take(kBar);
  if (current == kTab && Contains(line, '\t')) take(kTab);
  if (fields < 2 && Contains(line, '|')) take(kBar);
  if (fields < 2 && Contains(line, '#')) take(kHash);
  if (fields < 2 && Contains(line, '\t')) take(kTab);
  // A semicolon wins whenever the line holds one: for "x,y;z" with a comma current, the result is
  // ';'.
  if (Contains(line, ';')) take(kSemicolon);
  if (fields < 2 && Contains(line, ' ')) take(kSpace);
  // Comma is the last resort, even for a line without a comma.
  if (fields < 2) take(kComma);
  return found;
}

std::string TrimmedEnd(const std::string& line) {
  std::size_t end = line.size();
  while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= ' ') --end;
  return line.substr(0, end);
}

// Returns 0 for no records rather than dividing by zero.
double Share(const TSplitScore& s) { return s.Records == 0 ? 0.0 : static_cast<double>(s.Consistent) / s.Records; }

}  // namespace

void TTxtReadParser::AllFlags() { FRedetectQuote = FRedetectDelimiter = FRedetectHeader = FRedetectColumnCount = true; }

void TTxtReadParser::Update(const TTxtParseParams& params) {
  // A new file, encoding or start row makes every proposal open again.
  if (params.FileName != FFileName) {
    FFileName = params.FileName;
    AllFlags();
  } else if (params.EncodingName != FEncodingName || params.StartRow != FStartRow) {
    AllFlags();
  } else if (params.MultiLine != FMultiLine) {
    // Only the column count depends on the multi-line setting.
    FRedetectColumnCount = true;
  } else if (params.Header != FDetectedHeader) {
    // A value the user changed becomes fixed; a changed header, delimiter or quote makes the
    // column count open again.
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
  // The current settings always follow the page, whichever branch ran.
  FEncodingName = params.EncodingName;
  FStartRow = params.StartRow;
  FHeader = params.Header;
  FMultiLine = params.MultiLine;
  FColumnCount = params.ColumnCount;
  FDelimiter = params.Delimiter;
  FQuote = params.QuotedBy;
  Detect();
}

// Every decision is made over the sample (up to about 1,000 lines or 1 MB from the start row),
// after a leading block of comment lines.
void TTxtReadParser::Detect() {
  // A start row below 1 is taken as 1.
  const std::int32_t startRow = std::max(FStartRow, 1);
  const TTextSample sample = ReadTextSample(FFileName, FEncodingName, startRow);
  // An empty sample leaves every proposal as it was.
  if (sample.Lines.empty()) return;
  const std::size_t from = LeadingCommentLines(sample.Lines);
  // For example, start row 1 with three comment lines gives 4.
  FDetectedStartRow = startRow + static_cast<std::int32_t>(from);
  if (from == sample.Lines.size()) return;  // comments only: no data to detect from
  FSampleLine1 = TrimmedEnd(sample.Lines[from]);
  if (from + 1 < sample.Lines.size()) FSampleLine2 = TrimmedEnd(sample.Lines[from + 1]);

  if (FRedetectQuote || FRedetectDelimiter) {
    // The first line's delimiter breaks ties between equally consistent splits.
    const char16_t preferred = FirstLineDelimiter(FSampleLine1, FDelimiter, FQuote);
    const TLayoutChoice choice =
        ChooseDelimiterAndQuote(sample, from, FRedetectDelimiter, FDelimiter, FRedetectQuote, FQuote, preferred);
    if (FRedetectDelimiter) FDetectedDelimiter = choice.Delimiter;
    if (FRedetectQuote) FDetectedQuote = choice.Quote;
  }
  // A fixed value is the user's; otherwise the one just detected.
  const char16_t delimiter = FRedetectDelimiter ? FDetectedDelimiter : FDelimiter;
  const char16_t quote = FRedetectQuote ? FDetectedQuote : FQuote;
  const TSplitScore single = ScoreSplit(sample, from, delimiter, quote, false);
  TSplitScore split = single;
  FDetectedMultiLine = false;
  // Without a quote no value can run over a line break, so only the single-line split is scored.
  if (quote != 0) {
    const TSplitScore multi = ScoreSplit(sample, from, delimiter, quote, true);
    // Multi-line is chosen when some quoted value spans a break and the share of consistent
    // records is at least that of single-line splitting.
    if (multi.Spans && Share(multi) >= Share(single)) {
      FDetectedMultiLine = true;
      split = multi;
    }
  }
  const auto records = SampleRecords(sample, from, delimiter, quote, FDetectedMultiLine || FMultiLine);

  // A header the user set together with multi-line records is not detected again.
  if (FRedetectHeader && !(FMultiLine && FHeader)) {
    if (records.size() >= 2) {
      // Two or more records: the first is compared with those below it.
      FDetectedHeader = LooksLikeHeader(records);
    } else {
      const std::vector<std::string> fields = Split(FSampleLine1, delimiter, quote);
      FDetectedHeader = std::any_of(fields.begin(), fields.end(), LooksLikeFieldName);
    }
    // As the page reads the file next: the names of a found header.
    if (FDetectedHeader && FRedetectQuote && FDetectedQuote == 0) FHeader = true;
  }
  if (FRedetectColumnCount && !(FMultiLine && FColumnCount != 0)) {
    std::int32_t count = split.Fields;
    // With one record, or a split that found no fields, the first line's own field count is used.
    if (split.Records <= 1 || count < 1)
      count = static_cast<std::int32_t>(Split(FSampleLine1, delimiter, quote).size());
    // A header names every column, also those that short records leave out.
    if (FDetectedHeader && !records.empty()) count = std::max(count, static_cast<std::int32_t>(records.front().size()));
    FDetectedColumnCount = count;
  }
  // The trial read uses the settings, not the proposals just made.
  TrialRead();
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
  // The column count follows the number of columns the reader opened with.
  FColumnCount = static_cast<std::int32_t>(FLastSplit.size());
}

}  // namespace corvina
