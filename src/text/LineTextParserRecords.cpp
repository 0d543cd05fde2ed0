#include <algorithm>
#include <cassert>
#include <string>

#include "base/Errors.h"
#include "text/AccessLogTimeStamp.h"
#include "text/LineTextParser.h"

namespace corvina {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool IsBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

std::string RecordTooLongText(const std::string& source, std::int64_t lineNo, std::size_t limit) {
  const std::string where = source.empty() ? std::string() : " in \"" + source + "\"";
  return "Record too long" + where + ": the record that starts at line " + std::to_string(lineNo) + " is longer than " +
         std::to_string(limit) + " bytes (a quote left open?)";
}

}  // namespace

TRecordAssembler::TRecordAssembler() : FTimeStampTest(&IsAccessLogTimeStamp) {}

void TRecordAssembler::SetDelimiter(char16_t delimiter) {
  FDelimiter = delimiter;
  FSplitter.SetChars(FDelimiter, FQuoteChar);
}

void TRecordAssembler::SetQuoteChar(char16_t quoteChar) {
  FQuoteChar = quoteChar;
  FSplitter.SetChars(FDelimiter, FQuoteChar);
}

void TRecordAssembler::Restart() {
  FRecordCount = 0;
  FEof = false;
  FReplaceChars.clear();
  FLinesRead = 0;
  FRecordFirstLine = 0;
  FValueCount = 0;
  FAcc.clear();
  FAccView = {};
  FAccOwned = false;
}

void TRecordAssembler::RestartAt(std::int32_t records) {
  const std::string replaceChars = FReplaceChars;
  Restart();
  FReplaceChars = replaceChars;
  FRecordCount = records;
}

void TRecordAssembler::StartRecordText(std::string_view line) {
  FAccView = line;
  FAccOwned = false;
  FSplitter.Begin();
  FQuotes = 0;
  FOpenCursor = FCloseCursor = FCloseAfterOpenCursor = 0;
  ++FGeneration;
  FRecordFirstLine = FLinesRead;
}

void TRecordAssembler::KeepLineBreak(std::string_view lineBreak) {
  FBreakLength = std::min(lineBreak.size(), sizeof FBreak);
  std::copy_n(lineBreak.begin(), FBreakLength, FBreak);
}

// The record continues: its text so far, the line break the file had there, the new line.
void TRecordAssembler::AppendLine(std::string_view line) {
  assert(FAccOwned);
  if (FAcc.size() + FBreakLength + line.size() > FMaxRecordLength) {
    FAcc.clear();
    FAcc.shrink_to_fit();
    FAccOwned = false;
    FAccView = {};
    throw Error(RecordTooLongText(FSourceName, FFirstLineNo - 1 + FRecordFirstLine, FMaxRecordLength));
  }
  FAcc.append(FBreak, FBreakLength);
  FAcc += line;
}

std::size_t TRecordAssembler::FindFirst(char c, std::size_t& cursor) const {
  const std::string_view acc = Acc();
  const std::size_t pos = acc.find(c, std::min(cursor, acc.size()));
  cursor = pos == std::string_view::npos ? acc.size() : pos;
  return pos == std::string_view::npos ? kNone : pos;
}

// Decides from the first record whether the lines are access-log lines whose bracketed time stamp
// is to be read as one quoted value.
void TRecordAssembler::ApplyTimeStampRule() {
  FReplaceChars.clear();
  const std::size_t open = FindFirst('[', FOpenCursor);
  if (open == kNone) return;
  const std::string_view acc = Acc();
  const std::size_t from = std::max(open + 1, FCloseAfterOpenCursor);
  const std::size_t close = acc.find(']', std::min(from, acc.size()));
  FCloseAfterOpenCursor = close == std::string_view::npos ? acc.size() : close;
  if (close == std::string_view::npos || close == open + 1) return;
  if (open != FRuleOpen || close != FRuleClose || FGeneration != FRuleGeneration) {
    FRuleOpen = open;
    FRuleClose = close;
    FRuleGeneration = FGeneration;
    FRuleAnswer = FTimeStampTest(acc.substr(open + 1, close - open - 1));
  }
  if (FRuleAnswer) FReplaceChars = "[]";
}

// The first '[' and the first ']' of the record text become the quote character.
void TRecordAssembler::ApplyReplaceChars(std::size_t& appendedAt) {
  // Without a quote character the brackets become NUL characters, which separate like the other
  // control characters.
  const std::string quote = FQuoteChar == 0 ? std::string(1, '\0') : FSplitter.QuoteBytes();
  for (const char c : FReplaceChars) {
    if (quote.size() == 1 && quote[0] == c) continue;
    std::size_t& cursor = c == '[' ? FOpenCursor : FCloseCursor;
    const std::size_t pos = FindFirst(c, cursor);
    if (pos == kNone) continue;
    if (!FAccOwned) {
      FAcc.assign(FAccView);
      FAccOwned = true;
    }
    FAcc.replace(pos, 1, quote);
    ++FGeneration;
    if (quote == "[") FOpenCursor = std::min(FOpenCursor, pos);
    if (quote == "[" || quote == "]") {
      FCloseCursor = std::min(FCloseCursor, pos);
      FCloseAfterOpenCursor = 0;
    }
    if (pos < appendedAt) {
      appendedAt += quote.size() - 1;
      if (FQuoteChar != 0) ++FQuotes;
      FSplitter.Invalidate(pos);
    }
  }
}

std::size_t TRecordAssembler::CountQuotes(std::size_t from) const {
  return CountOccurrences(Acc().substr(from), FSplitter.QuoteBytes());
}

void TRecordAssembler::Pad() {
  const auto expected = static_cast<std::size_t>(std::max(FExpectedColumns, 0));
  if (FValueCount >= expected) return;
  if (FValues.size() < expected) FValues.resize(expected);
  std::fill(FValues.begin() + static_cast<std::ptrdiff_t>(FValueCount),
            FValues.begin() + static_cast<std::ptrdiff_t>(expected), std::string_view());
  FValueCount = expected;
}

void TRecordAssembler::Split() {
  const std::size_t count = FSplitter.FieldCount();
  if (FValues.size() < count) FValues.resize(count);
  FSplitter.FieldsInto(Acc(), FValues.data());
  FValueCount = count;
}

void TRecordAssembler::TakeHeader() {
  const std::span<const std::string_view> names = Values();
  FColumnNames.assign(names.begin(), names.end());
  FExpectedColumns = static_cast<std::int32_t>(FColumnNames.size());
  FValueCount = 0;
}

// A record of one line read and split in one pass over the source's buffer. Anything else (the
// first record, a blank line, a record that goes on over the line's end, a line cut by the
// buffer's end) is left to the line-by-line path: false, and nothing read.
bool TRecordAssembler::NextFromBlock(TLineSource& source) {
  if (FRecordCount == 0 || !FReplaceChars.empty() || !FSplitter.ScansLines()) return false;
  TLineSource::TBlock block;
  if (!source.PeekBlock(block)) return false;
  // A multi-line record's first line is left to the line-by-line path without a walk.
  const bool joinsOddLines = FMultiLine && FQuoteChar != 0;
  TFieldSplitter::TLineScan scan;
  if (!FSplitter.ScanLine(block.Text, block.Begin, block.Id, !joinsOddLines, scan, FValues)) return false;
  const std::string_view text = block.Text;
  std::size_t breakLength = 0;
  if (scan.End < text.size()) {
    const bool cr = text[scan.End] == '\r';
    // A CR at the buffer's end may be the first half of a CR LF.
    if (cr && scan.End + 1 == text.size() && !block.Final) return false;
    breakLength = cr && scan.End + 1 < text.size() && text[scan.End + 1] == '\n' ? 2 : 1;
  } else if (!block.Final) {
    return false;
  }
  const std::string_view line = text.substr(block.Begin, scan.End - block.Begin);
  if (IsBlank(line)) return false;
  const bool shortRecord = scan.Fields < static_cast<std::size_t>(std::max(FExpectedColumns, 0));
  if ((joinsOddLines && scan.OddQuotes) || (FMultiLine && shortRecord)) return false;

  source.SkipLine(line.size(), breakLength);
  ++FLinesRead;
  FRecordFirstLine = FLinesRead;
  FAccView = line;
  FAccOwned = false;
  FQuotes = 0;
  FOpenCursor = FCloseCursor = FCloseAfterOpenCursor = 0;
  ++FGeneration;
  ++FRecordCount;
  FValueCount = scan.Fields;
  if (shortRecord) Pad();
  return true;
}

void TRecordAssembler::Next(TLineSource& source) {
  if (!source.HasMore()) {
    FEof = true;
    ++FRecordCount;
    return;
  }
  // Values are emptied where a call ends without a record; a record overwrites them in place.
  bool complete = true;
  bool pad = false;
  const bool countQuotes = FMultiLine && FQuoteChar != 0;
  while (source.HasMore()) {
    if (complete && NextFromBlock(source)) return;
    const std::string_view line = source.ReadLine();
    ++FLinesRead;
    if (IsBlank(line)) {
      // The rule still looks at the record text, which the blank line does not extend.
      if (FRecordCount == 0) {
        if (complete) {
          FReplaceChars.clear();
        } else {
          ApplyTimeStampRule();
        }
      }
      if (source.HasMore()) continue;
      if (!complete) {
        // A record left open by the end of the file is delivered, blank last line or not.
        Split();
        if (pad) Pad();
        return;
      }
      FValueCount = 0;
      FEof = true;
      ++FRecordCount;
      return;
    }
    std::size_t appendedAt = 0;
    if (complete) {
      StartRecordText(line);
    } else {
      appendedAt = FAcc.size();
      AppendLine(line);
    }
    if (FRecordCount == 0) ApplyTimeStampRule();
    if (!FReplaceChars.empty()) ApplyReplaceChars(appendedAt);
    FSplitter.Scan(Acc());
    if (countQuotes) {
      const std::size_t counted = appendedAt == 0 ? FSplitter.ScannedQuotes() : TFieldSplitter::kNone;
      FQuotes += counted != TFieldSplitter::kNone ? counted : CountQuotes(appendedAt);
    }

    const std::size_t fields = FSplitter.FieldCount();
    const bool shortRecord = fields < static_cast<std::size_t>(std::max(FExpectedColumns, 0));
    pad = false;
    if (!FMultiLine) {
      complete = true;
    } else if (FQuotes % 2 == 1) {
      complete = false;
    } else if (shortRecord) {
      if (source.HasMore()) {
        complete = false;
      } else {
        pad = true;
      }
    } else {
      complete = true;
    }
    if (!complete) {
      KeepLineBreak(source.LineBreak());
      // The line's text is only valid until the next line is read.
      if (!FAccOwned) {
        FAcc.assign(FAccView);
        FAccOwned = true;
      }
      continue;
    }
    ++FRecordCount;
    Split();
    if (shortRecord) Pad();
    if (FHasHeader && FRecordCount == 1) {
      TakeHeader();
      FQuotes = 0;
      if (!source.HasMore()) {
        FEof = true;
        return;
      }
      continue;
    }
    return;
  }
  // The lines ran out inside a record: it is delivered as it stands, and counted by no one.
  Split();
  if (pad) Pad();
}

}  // namespace corvina
