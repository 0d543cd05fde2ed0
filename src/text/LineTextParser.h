#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

// UTF-8 bytes of a 16-bit character; empty for 0.
std::string CharToUtf8(char16_t c);
// Occurrences of bytes in text (none for empty bytes).
std::size_t CountOccurrences(std::string_view text, std::string_view bytes);

// Bitmaps of 64 bytes of a text (bit i for byte i). Stop: bytes that end an unquoted value (the
// delimiter, or a byte below 32 other than tab, line feed and carriage return). Delimiter, Quote:
// those bytes. Blank: bytes passed over before and after a value (codes 0 to 8 and 10 to 32).
// Break: line feed and carriage return, where a line of a block ends.
struct TChunkBits {
  std::uint64_t Stop;
  std::uint64_t Delimiter;
  std::uint64_t Quote;
  std::uint64_t Blank;
  std::uint64_t Break;
};

// The bitmaps of a window of chunks of a text, computed together, so that the lines of one
// block are split without computing a chunk twice.
struct TChunkState {
  static constexpr std::size_t kNoChunk = static_cast<std::size_t>(-1);
  static constexpr std::size_t kWindow = 64;
  const char* Base = nullptr;
  std::size_t Size = 0;
  std::uint64_t Id = 0;
  std::size_t Quotes = 0;        // quotes of every chunk computed
  std::size_t First = kNoChunk;  // the chunk of Bits[0]
  std::size_t Count = 0;
  TChunkBits Bits[kWindow];  // the first Count are set
};

// The field splitter of the text source. It scans a text once from left to right, and can be
// resumed when the text grows at its end, so a record that is assembled line by line is never
// scanned twice. Delimiter and quote may be any 16-bit character (matched as UTF-8 bytes).
class TFieldSplitter {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  TFieldSplitter();

  // 0 means no delimiter / no quoting.
  void SetChars(char16_t delimiter, char16_t quoteChar);
  const std::string& DelimiterBytes() const { return FDelimiter; }
  const std::string& QuoteBytes() const { return FQuote; }

  // Starts a new text.
  void Begin();
  // Scans text from where the last call stopped; text must start with the text scanned before.
  void Scan(std::string_view text);
  // The text changed at pos, inside the part already scanned: forget what depends on it.
  void Invalidate(std::size_t changed);
  std::size_t ScannedSize() const { return FPos; }
  // Quotes in the whole text when the last Scan started at its beginning and could count them
  // on the way; kNone otherwise.
  std::size_t ScannedQuotes() const { return FScannedQuotes; }

  // A line of a block, scanned by ScanLine.
  struct TLineScan {
    std::size_t End = 0;     // where the line ends in the block: its break, or the block's end
    bool OddQuotes = false;  // an odd number of quote bytes in the line
    std::size_t Fields = 0;  // the line's fields, in values[0 .. Fields)
  };
  // Whether ScanLine can split under the delimiter and quote set (single bytes, no blanks).
  bool ScansLines() const { return FFastPath; }
  // Reads and splits in one pass: the line that starts at block[from] ends at its first CR or LF
  // (quoted or not) or at the block's end, and its fields, those of a text holding only the line,
  // are written to the front of values (which only grows; the views point into the block and into
  // the splitter, valid until the next call). The splitter itself holds no fields then. The
  // bitmaps of the block's chunks are kept between calls while block and id stay. False when a
  // quoted value is still open at the line's end, or when the line holds an odd number of quotes
  // and splitOddLines is off (a record that goes on over the break): the caller then splits the
  // line as before.
  bool ScanLine(std::string_view block, std::size_t from, std::uint64_t blockId, bool splitOddLines, TLineScan& line,
                std::vector<std::string_view>& values);

  // The fields of the text scanned so far, as if the text ended there.
  std::size_t FieldCount() const;
  // Appends them to out; the views point into text and into the splitter.
  void AppendFields(std::string_view text, std::vector<std::string_view>& out) const;
  // Writes them to out[0 .. FieldCount()).
  void FieldsInto(std::string_view text, std::string_view* out) const;

 private:
  enum class TState : std::uint8_t { FieldStart, Unquoted, Quoted, AfterValue };
  struct TField {
    std::size_t RawStart;  // where the value began in the text (its opening quote included)
    std::size_t Offset;    // into the text, or into FUnescaped
    std::size_t Length;
    bool Unescaped;
  };
  bool IsDelimiterAt(const char* p, const char* end) const;
  bool IsQuoteAt(const char* p, const char* end) const;
  void GrowFields();
  bool ScanFast(std::string_view text);
  template <class TMasks>
  bool SplitPlain(TMasks& masks, const char* b, std::size_t from, std::size_t end,
                  std::vector<std::string_view>& values, std::size_t& count);
  template <class TMasks>
  bool Walk(TMasks& masks, const char* b, std::size_t n, std::size_t origin, std::size_t pos, std::size_t& textEnd);
  template <bool kSingleByte>
  void ScanText(std::string_view text);
  void BuildClasses();

  std::string FDelimiter;
  std::string FQuote;
  char FDelimiterLead = '\0';
  char FQuoteLead = '\0';
  std::uint8_t FClass[256];
  bool FFastPath = false;

  std::vector<TField> FFields;  // the first FFieldCount are in use; reused between texts
  std::size_t FFieldCount = 0;
  std::string FUnescaped;  // quoted values that held doubled quotes
  TState FState = TState::FieldStart;
  std::size_t FPos = 0;
  std::size_t FRawStart = 0;
  std::size_t FValueStart = 0;    // unquoted value, or content of a quoted value
  std::size_t FSegmentStart = 0;  // quoted value being copied into FUnescaped
  std::size_t FUnescapedStart = 0;
  bool FUnescaping = false;
  std::size_t FDelimiterEnd = kNone;  // just past the last delimiter passed
  std::size_t FScannedQuotes = kNone;
  TChunkState FChunks;  // of the block of ScanLine
};

// Splits one piece of text into its fields under a delimiter and a quote character.
class TLineTextParser {
 public:
  void SetText(std::string text) { FText = std::move(text); }
  const std::string& Text() const { return FText; }
  void SetDelimiter(char16_t delimiter) { FDelimiter = delimiter; }
  char16_t Delimiter() const { return FDelimiter; }
  void SetQuoteChar(char16_t quoteChar) { FQuoteChar = quoteChar; }
  char16_t QuoteChar() const { return FQuoteChar; }

  void Parse();
  // The fields of the last split; valid until the next Parse or SetText.
  const std::vector<std::string_view>& Values() const { return FValues; }
  std::vector<std::string> CopyValues() const { return {FValues.begin(), FValues.end()}; }

 private:
  std::string FText;
  char16_t FDelimiter = 0;
  char16_t FQuoteChar = 0;
  TFieldSplitter FSplitter;
  std::vector<std::string_view> FValues;
};

// Physical lines for the record assembler.
class TLineSource {
 public:
  TLineSource() = default;
  virtual ~TLineSource() = default;
  TLineSource(const TLineSource&) = delete;
  TLineSource& operator=(const TLineSource&) = delete;

  virtual bool HasMore() = 0;
  // The next line without its line break; valid until the next call.
  virtual std::string_view ReadLine() = 0;
  // The break that ended the line read last ("\r\n", "\n", "\r"; empty when it had none): a
  // value that spans lines keeps the break the text had.
  virtual std::string_view LineBreak() const = 0;

  // The text not read yet as it lies in the source's buffer, so that a line can be found and
  // split in one pass: Text[Begin, size) are the next lines, decoded. Id changes whenever the
  // bytes of Text change; Final: no text follows.
  struct TBlock {
    std::string_view Text;
    std::size_t Begin = 0;
    std::uint64_t Id = 0;
    bool Final = false;
  };
  // False when the source has no such buffer now (the lines are then read one by one).
  virtual bool PeekBlock(TBlock& block) {
    (void)block;
    return false;
  }
  // Takes the next line of the block as read: its bytes and a break of breakLength bytes.
  virtual void SkipLine(std::size_t length, std::size_t breakLength) {
    (void)length;
    (void)breakLength;
  }
};

// Joins physical lines into records (multi-line records, the bracketed time stamp of access
// logs, short records padded) and splits them. It holds the record state of the text reader.
class TRecordAssembler {
 public:
  // A record is refused beyond this size: a quote left open in a large file would otherwise
  // gather the rest of the file into memory.
  static constexpr std::size_t kMaxRecordLength = 256u << 20;
  // Answers whether a bracketed text is an access-log time stamp.
  using TTimeStampTest = bool (*)(std::string_view text);

  TRecordAssembler();

  void SetDelimiter(char16_t delimiter);
  char16_t Delimiter() const { return FDelimiter; }
  void SetQuoteChar(char16_t quoteChar);
  char16_t QuoteChar() const { return FQuoteChar; }
  void SetMultiLine(bool multiLine) { FMultiLine = multiLine; }
  bool MultiLine() const { return FMultiLine; }
  void SetHasHeader(bool hasHeader) { FHasHeader = hasHeader; }
  void SetExpectedColumns(std::int32_t count) { FExpectedColumns = count; }
  std::int32_t ExpectedColumns() const { return FExpectedColumns; }
  void SetTimeStampTest(TTimeStampTest test) { FTimeStampTest = test; }
  void SetMaxRecordLength(std::size_t length) { FMaxRecordLength = length; }
  // Names the source in messages; firstLineNo is the file's line number of the first line read.
  void SetSourceName(std::string name, std::int64_t firstLineNo) {
    FSourceName = std::move(name);
    FFirstLineNo = firstLineNo;
  }

  // Back to the first record: RecordCount 0, Eof false.
  void Restart();
  // Reading goes on in the middle of the source, after `records` records (a header included);
  // the header's names and the time-stamp rule of the first record stay.
  void RestartAt(std::int32_t records);
  // Makes the next record current (in Values), or sets Eof.
  void Next(TLineSource& source);

  std::span<const std::string_view> Values() const { return {FValues.data(), FValueCount}; }
  std::int32_t RecordCount() const { return FRecordCount; }
  bool Eof() const { return FEof; }
  const std::string& ReplaceChars() const { return FReplaceChars; }
  std::vector<std::string>& ColumnNames() { return FColumnNames; }
  const std::vector<std::string>& ColumnNames() const { return FColumnNames; }
  // Physical lines read since Restart, and the first line of the current record.
  std::int64_t LinesRead() const { return FLinesRead; }
  std::int64_t RecordFirstLine() const { return FRecordFirstLine; }

 private:
  std::string_view Acc() const { return FAccOwned ? std::string_view(FAcc) : FAccView; }
  bool NextFromBlock(TLineSource& source);
  void StartRecordText(std::string_view line);
  void AppendLine(std::string_view line);
  void KeepLineBreak(std::string_view lineBreak);
  void ApplyTimeStampRule();
  void ApplyReplaceChars(std::size_t& appendedAt);
  std::size_t FindFirst(char c, std::size_t& cursor) const;
  std::size_t CountQuotes(std::size_t from) const;
  void Split();
  void Pad();
  void TakeHeader();

  char16_t FDelimiter = 0;
  char16_t FQuoteChar = 0;
  bool FMultiLine = false;
  bool FHasHeader = false;
  std::int32_t FExpectedColumns = 0;
  TTimeStampTest FTimeStampTest;
  std::size_t FMaxRecordLength = kMaxRecordLength;
  std::string FSourceName;
  std::int64_t FFirstLineNo = 1;

  // The record's fields are the first FValueCount; the vector only grows, so that a line split
  // straight into it finds the room there.
  std::vector<std::string_view> FValues;
  std::size_t FValueCount = 0;
  std::vector<std::string> FColumnNames;
  std::int32_t FRecordCount = 0;
  bool FEof = false;
  std::string FReplaceChars;
  std::int64_t FLinesRead = 0;
  std::int64_t FRecordFirstLine = 0;

  // The record text: the line itself while the record is one line, else a joined copy.
  std::string FAcc;
  std::string_view FAccView;
  bool FAccOwned = false;
  // The break after the record text so far, put back when the record continues.
  char FBreak[2] = {'\r', '\n'};
  std::size_t FBreakLength = 2;
  TFieldSplitter FSplitter;
  std::size_t FQuotes = 0;
  // Search starts for '[' and ']': nothing before them is such a character.
  std::size_t FOpenCursor = 0;
  std::size_t FCloseCursor = 0;
  std::size_t FCloseAfterOpenCursor = 0;
  std::size_t FRuleOpen = static_cast<std::size_t>(-1);
  std::size_t FRuleClose = static_cast<std::size_t>(-1);
  std::uint64_t FRuleGeneration = 0;
  std::uint64_t FGeneration = 0;
  bool FRuleAnswer = false;
};

}  // namespace corvina
