// Layout decisions over the sample: which delimiter and quote split it most consistently,
// whether records run over line breaks, whether the first record names the columns.
#include "text/SampleLayout.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "base/TextUtil.h"
#include "formats/DateFormatDetector.h"
#include "text/LineTextParser.h"

namespace corvina {

namespace {

// Candidates beside a custom delimiter of the user's, in the order that breaks the last ties.
constexpr char16_t kDelimiters[] = {u',', u';', u'\t', u'|', u' ', u'#'};
// Zero stands for no quote character at all; it is tried as a candidate after the double quote and
// the apostrophe.
constexpr char16_t kQuotes[] = {u'"', u'\'', 0};
// Two splits whose shares of consistent records differ by less than this are equally consistent.
constexpr double kSameShare = 0.02;

// Hands the sample's stored lines, starting at line `from`, to the record assembler as if they
// were read from the source; FLast remembers which line went out last so that LineBreak reports
// that line's own break.
class TSampleLines final : public TLineSource {
 public:
  TSampleLines(const TTextSample& sample, std::size_t from) : FSample(sample), FNext(from) {}
  bool HasMore() override { return FNext < FSample.Lines.size(); }
  std::string_view ReadLine() override {
    FLast = FNext++;
    return FSample.Lines[FLast];
  }
  std::string_view LineBreak() const override { return FSample.Breaks[FLast]; }

 private:
  const TTextSample& FSample;
  std::size_t FNext;
  std::size_t FLast = 0;
};

// A zero character (no quote) always counts as present, so the no-quote candidate is never
// skipped; other characters are searched as their UTF-8 bytes because the lines are byte strings.
bool Appears(const TTextSample& sample, std::size_t from, char16_t c) {
  if (c == 0) return true;
  const std::string bytes = CharToUtf8(c);
  for (std::size_t i = from; i < sample.Lines.size(); ++i) {
    if (sample.Lines[i].find(bytes) != std::string::npos) return true;
  }
  return false;
}

// "#" that begins a line marks a comment, not a field.
bool HashInsideALine(const TTextSample& sample, std::size_t from) {
  for (std::size_t i = from; i < sample.Lines.size(); ++i) {
    const std::string_view line = TrimView(sample.Lines[i]);
    // The search starts at index 1 of the trimmed line, so a hash that only opens comment lines
    // never offers '#' as a delimiter.
    if (line.find('#', 1) != std::string_view::npos) return true;
  }
  return false;
}

// Some field of the sample begins with the quote: at a line's start or right after a delimiter.
bool QuoteStartsAField(const TTextSample& sample, std::size_t from, char16_t delimiter, char16_t quote) {
  // With no quote character, no field can begin with a quote.
  if (quote == 0) return false;
  const std::string q = CharToUtf8(quote);
  const std::string d = CharToUtf8(delimiter);
  for (std::size_t i = from; i < sample.Lines.size(); ++i) {
    const std::string_view line = sample.Lines[i];
    if (StartsWith(line, q)) return true;
    if (d.empty()) continue;
    // Each delimiter is checked for the quote bytes right after it; the next search starts past
    // the delimiter's full byte length, which matters for multi-byte delimiters.
    for (std::size_t at = line.find(d); at != std::string_view::npos; at = line.find(d, at + d.size())) {
      if (line.substr(at + d.size(), q.size()) == q) return true;
    }
  }
  return false;
}

// Example: 9 consistent of 10 records gives 0.9; a split with no records gives 0, so it never
// looks consistent.
double Share(const TSplitScore& s) { return s.Records == 0 ? 0.0 : static_cast<double>(s.Consistent) / s.Records; }

bool IsNullToken(std::string_view value) {
  // Matched after trimming and ASCII upper-casing, so " n/a " and "null" count as null tokens.
  static const std::set<std::string, std::less<>> tokens = {"NA", "N/A", "NULL", "-", ".", "?", "NAN", "NONE", "#N/A"};
  return tokens.count(UpperAscii(TrimView(value))) > 0;
}

// Accepts an optional sign, digits with at most one point, then an optional exponent that must
// have digits. "-1.5e+3" passes; "1.2.3" stops at the second point with text left and fails; "."
// has no digit; "1e" has an empty exponent.
bool IsNumberText(std::string_view text) {
  text = TrimView(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  bool digit = false;
  bool point = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == start) return false;
  }
  return i == text.size();
}

// A value is date text only if the detector finds a format whose table name does not contain
// "Excel"; those formats never count here.
bool IsDateText(TDateFormatDetector& dates, std::string_view text) {
  const int row = dates.DetectFormatIndex(text);
  return row != TDateFormatDetector::kNotDetected &&
         DateFormatTable()[static_cast<std::size_t>(row)].Name.find("Excel") == std::string::npos;
}

// Classes of characters with runs collapsed: "Order Date" and "Ship Date" look alike, "AD" and
// "code" do not.
std::string Shape(std::string_view text) {
  // Example: "Order Date" gives "Aa Aa" (O, rder, space, D, ate); "AD" gives "A" and "code" gives
  // "a". Each run of non-ASCII bytes collapses to one 'u'; punctuation keeps its own byte.
  std::string out;
  for (const char ch : TrimView(text)) {
    const auto c = static_cast<unsigned char>(ch);
    char k = ch;
    if (c >= 'A' && c <= 'Z') {
      k = 'A';
    } else if (c >= 'a' && c <= 'z') {
      k = 'a';
    } else if (c >= '0' && c <= '9') {
      k = '9';
    } else if (c >= 0x80) {
      k = 'u';
    }
    if (out.empty() || out.back() != k) out += k;
  }
  return out;
}

bool NameLike(std::string_view value) {
  value = TrimView(value);
  // Empty values and values over 64 bytes are never name-like; otherwise the first byte must be an
  // ASCII letter, an underscore or a non-ASCII byte.
  if (value.empty() || value.size() > 64) return false;
  const auto first = static_cast<unsigned char>(value.front());
  return std::isalpha(first) != 0 || first == '_' || first >= 0x80;
}

// For one delimiter: the more consistent split; on a tie a quote that begins fields over none, one
// line per record over several, the double quote over the apostrophe.
bool BetterQuote(const TLayoutChoice& a, const TSplitScore& sa, const TLayoutChoice& b, const TSplitScore& sb) {
  // Example: shares 0.90 and 0.89 lie within kSameShare of each other, so the tie rules below
  // decide.
  if (Share(sa) > Share(sb) + kSameShare) return true;
  if (Share(sa) < Share(sb) - kSameShare) return false;
  if ((a.Quote != 0) != (b.Quote != 0)) return a.Quote != 0;
  // Inside the tie band the multi-line split wins only when its share is strictly higher; at an
  // equal or lower share the one-line split wins.
  if (a.MultiLine != b.MultiLine) return Share(sa) > Share(sb) ? a.MultiLine : !a.MultiLine;
  return a.Quote == u'"' && b.Quote != u'"';
}

}  // namespace

// Counts from the top while the trimmed line starts with '#'; the first other line stops the
// count, and a sample of only comments returns its size.
std::size_t LeadingCommentLines(const std::vector<std::string>& lines) {
  std::size_t n = 0;
  while (n < lines.size() && StartsWith(TrimView(lines[n]), "#")) ++n;
  return n;
}

std::vector<std::vector<std::string>> SampleRecords(const TTextSample& sample, std::size_t from, char16_t delimiter,
                                                    char16_t quote, bool multiLine, std::size_t maxRecords) {
  std::vector<std::vector<std::string>> records;
  TRecordAssembler assembler;
  assembler.SetDelimiter(delimiter);
  assembler.SetQuoteChar(quote);
  assembler.SetMultiLine(multiLine);
  // No record may exceed twice the sample's byte size.
  assembler.SetMaxRecordLength(static_cast<std::size_t>(TTextSample::kSampleBytes) * 2);
  assembler.Restart();
  TSampleLines lines(sample, from);
  while (records.size() < maxRecords) {
    assembler.Next(lines);
    if (assembler.Eof()) break;
    records.emplace_back(assembler.Values().begin(), assembler.Values().end());
    // Once the lines are used up, the loop ends after the record just read instead of asking the
    // assembler for another.
    if (!lines.HasMore()) break;
  }
  return records;
}

TSplitScore ScoreSplit(const TTextSample& sample, std::size_t from, char16_t delimiter, char16_t quote,
                       bool multiLine) {
  TSplitScore score;
  std::map<std::int32_t, std::size_t> counts;
  for (const auto& record : SampleRecords(sample, from, delimiter, quote, multiLine)) {
    // The map keeps field counts in ascending order, which the tie rule below relies on.
    ++counts[static_cast<std::int32_t>(record.size())];
    ++score.Records;
    // Spanning is looked for only in multi-line mode, and once a CR or LF is found inside a value
    // the later records are not scanned for it.
    if (!score.Spans && multiLine) {
      for (const std::string& value : record) {
        if (value.find_first_of("\r\n") != std::string::npos) score.Spans = true;
      }
    }
  }
  // Ascending order with >= lets the larger field count win a tie: counts {3: 4 records, 5: 4
  // records} give Consistent 4 and Fields 5.
  for (const auto& [fields, n] : counts) {
    if (n >= score.Consistent) {
      score.Consistent = n;
      score.Fields = fields;
    }
  }
  // Tested on the raw lines, not on the split fields.
  score.QuoteUsed = QuoteStartsAField(sample, from, delimiter, quote);
  return score;
}

TLayoutChoice ChooseDelimiterAndQuote(const TTextSample& sample, std::size_t from, bool detectDelimiter,
                                      char16_t delimiter, bool detectQuote, char16_t quote, char16_t preferred) {
  std::vector<char16_t> delimiters;
  if (detectDelimiter) {
    delimiters.assign(std::begin(kDelimiters), std::end(kDelimiters));
    // A user delimiter missing from the list goes in front, so it is scored first and keeps ties
    // it reaches first.
    if (delimiter != 0 && std::find(delimiters.begin(), delimiters.end(), delimiter) == delimiters.end()) {
      delimiters.insert(delimiters.begin(), delimiter);
    }
  } else {
    delimiters.push_back(delimiter);
  }
  std::vector<char16_t> quotes;
  if (detectQuote) {
    quotes.assign(std::begin(kQuotes), std::end(kQuotes));
  } else {
    quotes.push_back(quote);
  }

  struct TCandidate {
    TLayoutChoice Choice;
    TSplitScore Score;
    bool Weak = false;  // blank or hash: only when nothing else splits the sample
  };
  std::vector<TCandidate> best;
  for (const char16_t d : delimiters) {
    // Under detection, zero and delimiters absent from the sample are skipped, and '#' is tried
    // only when some line holds one past its first character.
    if (detectDelimiter && (d == 0 || !Appears(sample, from, d))) continue;
    if (detectDelimiter && d == u'#' && !HashInsideALine(sample, from)) continue;
    // The quote for this delimiter: a quote that begins fields wins over none unless it makes
    // the split clearly less consistent.
    TCandidate pick;
    bool have = false;
    for (const char16_t q : quotes) {
      if (detectQuote && q != 0 && !Appears(sample, from, q)) continue;
      // Every quote is tried one line per record; a real quote is also tried letting records run
      // over line breaks.
      for (const bool multi : {false, true}) {
        if (multi && q == 0) continue;
        TSplitScore s = ScoreSplit(sample, from, d, q, multi);
        // A detected quote must begin at least one field, and a multi-line split counts only if
        // some record really spanned a break; otherwise it would repeat the one-line split.
        if (detectQuote && q != 0 && !s.QuoteUsed) continue;
        if (multi && !s.Spans) continue;
        const bool better = !have || BetterQuote({d, q, multi, s.Fields}, s, pick.Choice, pick.Score);
        if (better) {
          // Space and hash are marked weak, so a strong split elsewhere shuts them out below.
          pick = {{d, q, multi, s.Fields}, s, d == u' ' || d == u'#'};
          have = true;
        }
      }
    }
    if (have) best.push_back(pick);
  }
  const auto valid = [](const TCandidate& c) { return c.Score.Fields >= 2; };
  // Strong: some non-weak candidate with at least two usual fields and at least half of its
  // records consistent; only then are weak candidates dropped.
  const bool strong = std::any_of(best.begin(), best.end(),
                                  [&](const TCandidate& c) { return valid(c) && !c.Weak && Share(c.Score) >= 0.5; });
  const TCandidate* winner = nullptr;
  // Candidates are taken in delimiter order. A clearly higher share replaces the winner; within
  // the band more fields replace it, or equal fields when the newcomer is the preferred delimiter.
  // Example: comma 0.95 with 4 fields, then semicolon 0.96 with 6 fields: within 0.02, more
  // fields, so semicolon wins.
  for (const TCandidate& c : best) {
    if (!valid(c) || (strong && c.Weak)) continue;
    if (winner == nullptr) {
      winner = &c;
      continue;
    }
    const double a = Share(c.Score);
    const double b = Share(winner->Score);
    if (a > b + kSameShare) {
      winner = &c;
    } else if (a >= b - kSameShare) {
      if (c.Score.Fields > winner->Score.Fields ||
          (c.Score.Fields == winner->Score.Fields && c.Choice.Delimiter == preferred &&
           winner->Choice.Delimiter != preferred)) {
        winner = &c;
      }
    }
  }
  if (winner != nullptr) return winner->Choice;
  // Nothing splits the sample: the one-field proposal of the first line.
  TLayoutChoice none;
  // Fallback: the preferred delimiter under detection, else the user's own; under quote detection
  // the apostrophe is checked before the double quote, and the first one that begins a field is
  // kept.
  none.Delimiter = detectDelimiter ? preferred : delimiter;
  none.Quote = quote;
  if (detectQuote) {
    none.Quote = 0;
    for (const char16_t q : {u'\'', u'"'}) {
      if (none.Quote == 0 && QuoteStartsAField(sample, from, none.Delimiter, q)) none.Quote = q;
    }
  }
  none.Fields = 1;
  return none;
}

bool LooksLikeHeader(const std::vector<std::vector<std::string>>& records) {
  // At least one record below the first is needed to compare against.
  if (records.size() < 2) return false;
  std::vector<std::string> first = records.front();
  while (!first.empty() && TrimView(first.back()).empty()) first.pop_back();
  if (first.empty()) return false;
  for (const std::string& value : first) {
    if (TrimView(value).empty()) return false;
  }
  TDateFormatDetector dates;
  bool kindDiffers = false;
  bool distinct = true;
  std::size_t shapeDiffers = 0;
  std::size_t columnsWithData = 0;
  std::set<std::string> seen;
  for (std::size_t c = 0; c < first.size(); ++c) {
    const std::string_view head = TrimView(first[c]);
    // Names are compared upper-cased, so "Id" and "ID" count as a repeat and clear `distinct`, as
    // does any value that is not name-like.
    if (!seen.insert(UpperAscii(head)).second || !NameLike(head)) distinct = false;
    bool numbers = true;
    bool allDates = true;
    bool any = false;
    bool repeated = false;
    std::set<std::string> shapes;
    for (std::size_t r = 1; r < records.size(); ++r) {
      // Short rows and blank values are skipped; null tokens still add a shape but do not count
      // against the column holding only numbers or dates.
      if (c >= records[r].size()) continue;
      const std::string_view value = TrimView(records[r][c]);
      if (value.empty()) continue;
      if (value == head) repeated = true;
      shapes.insert(Shape(value));
      if (IsNullToken(value)) continue;
      any = true;
      if (numbers && !IsNumberText(value)) numbers = false;
      if (allDates && !IsDateText(dates, value)) allDates = false;
    }
    if (repeated) distinct = false;
    // One column is enough: it has a real value, its head is no null token, and all its values are
    // numbers while the head is not, or all are dates while the head is not.
    if (any && !IsNullToken(head) && ((numbers && !IsNumberText(head)) || (allDates && !IsDateText(dates, head)))) {
      kindDiffers = true;
    }
    if (!shapes.empty()) {
      ++columnsWithData;
      if (shapes.count(Shape(head)) == 0) ++shapeDiffers;
    }
  }
  if (kindDiffers) return true;
  // Otherwise more than half of the columns with data must have a head shaped unlike all of their
  // values: 3 of 4 gives 6 > 4, true; 2 of 4 gives 4 > 4, false.
  return distinct && columnsWithData > 0 && shapeDiffers * 2 > columnsWithData;
}

}  // namespace corvina

namespace corvina {

TSampleTable ReadSampleTable(const TTextSample& sample, std::size_t from, char16_t delimiter, char16_t quote,
                             bool multiLine, bool header, std::int32_t columnCount, std::size_t maxRows) {
  TSampleTable table;
  TRecordAssembler assembler;
  assembler.SetDelimiter(delimiter);
  assembler.SetQuoteChar(quote);
  assembler.SetMultiLine(multiLine);
  assembler.SetHasHeader(header);
  assembler.SetExpectedColumns(columnCount);
  assembler.SetMaxRecordLength(static_cast<std::size_t>(TTextSample::kSampleBytes) * 2);
  assembler.Restart();
  TSampleLines lines(sample, from);
  // This first record supplies the names when there is no header, and the loop below also keeps it
  // as the first row, because the loop reads Values before it calls Next.
  assembler.Next(lines);
  if (header) table.Names = assembler.ColumnNames();
  if (!table.Names.empty()) {
    while (!table.Names.empty() && TrimView(table.Names.back()).empty()) table.Names.pop_back();
  } else {
    table.Names.assign(assembler.Values().begin(), assembler.Values().end());
    // A column count above 1 pads or cuts the names to that count.
    if (columnCount > 1) table.Names.resize(static_cast<std::size_t>(columnCount));
  }
  const std::int32_t expected = assembler.ExpectedColumns();
  // An expected count of 0 or 1 from the assembler is replaced by the number of names.
  if (expected == 0 || expected == 1) assembler.SetExpectedColumns(static_cast<std::int32_t>(table.Names.size()));
  while (!assembler.Eof() && table.Rows.size() < maxRows) {
    std::vector<std::string> row(assembler.Values().begin(), assembler.Values().end());
    // Each row is padded with empty strings or cut to the number of names.
    row.resize(table.Names.size());
    table.Rows.push_back(std::move(row));
    if (!lines.HasMore()) break;
    assembler.Next(lines);
  }
  return table;
}

}  // namespace corvina
