#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

class TCodec;
class TSourceStream;

// Allocates like std::allocator but leaves new elements of a resize uninitialised: the buffer's
// bytes are always read into before they are looked at.
template <class T>
struct TUninitialisedAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TUninitialisedAllocator<U>;
  };
  TUninitialisedAllocator() = default;
  template <class U>
  explicit TUninitialisedAllocator(const TUninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
};

// Hands out the lines of a text file one by one, decoded to UTF-8, holding at most one block of
// the file (plus the line that crosses its end) in memory. Small files are read whole.
//
// Lines are split at CR LF, a lone CR and a lone LF; a line break at the very end of the file
// gives no empty last line. Blocks always end on a line break, so a character (of any code page)
// or a UTF-16 surrogate pair is never cut.
//
// Character-set names: "Auto Detect", "Ansi", "UTF-8", "Unicode" (UTF-16LE), "Unicode Big Endian"
// (UTF-16BE); any other name reads as "Ansi".
class TBlockTextReader {
 public:
  static constexpr std::int64_t kBlockSize = 0x400000;         // 4 MiB
  static constexpr std::int64_t kMaxInMemorySize = 0x63FFFFF;  // files up to this size are read whole
  // A line is refused beyond this size when the file is read block by block: a file without line
  // breaks (not a text file) would otherwise be gathered into memory whole.
  static constexpr std::size_t kMaxLineLength = 256u << 20;

  TBlockTextReader();
  ~TBlockTextReader();
  TBlockTextReader(const TBlockTextReader&) = delete;
  TBlockTextReader& operator=(const TBlockTextReader&) = delete;

  // Reads the byte-order mark, resolves the character set as "Auto Detect", opens the file (read
  // whole when small) and positions at 0. Raises "Cannot open \"<path>\": <reason>". Standard
  // input ("-"), a named pipe or a compressed file is read as a stream (see SourceStream.h), block
  // by block, its size unknown.
  void OpenFile(const std::string& path);
  // Files up to this size are read whole by OpenFile (default kMaxInMemorySize); -1 reads every
  // file block by block.
  void SetMaxInMemorySize(std::int64_t size) { FMaxInMemorySize = size; }
  void SetMaxLineLength(std::size_t length) { FMaxLineLength = length; }
  // Bytes read at a time when the file is read block by block (tests lower it to put block ends
  // everywhere).
  void SetBlockSize(std::int64_t size) { FBlockSize = std::max<std::int64_t>(size, 1); }
  // Empty or "Auto Detect": from the mark ("Ansi" without one). Logs the resolved name.
  void SetEncoding(const std::string& name);
  // Byte offset where reading begins (a value from Position()).
  void SetStart(std::int64_t offset);
  // Back to the start offset; counters reset.
  void Rewind();
  // Reading goes on at a byte offset where a line begins (a value from Position()); the start
  // offset stays.
  void Seek(std::int64_t offset);

  bool HasMore() const;

  // Fast form: the next line without its line break, valid until the next call of ReadLine,
  // SetStart, Rewind or OpenFile. False (and an empty line) when no line is left. Raises
  // "Cannot read \"<path>\": <reason>" on a read error.
  bool ReadLine(std::string_view& line);
  // The next line, or the empty string when none is left.
  std::string_view ReadLine();
  // The bytes not read yet as they lie in the buffer, for finding and splitting lines in one
  // pass: text[begin, size) are the next lines, id changes whenever the bytes of text do, final
  // when nothing follows. Only for single-byte character sets past the first line, and only as
  // far as the bytes are valid UTF-8 (they are then their own decoding); false otherwise.
  bool PeekBlock(std::string_view& text, std::size_t& begin, std::uint64_t& id, bool& final);
  // Takes the next line of the block as read: length bytes and a break of breakLength bytes.
  void SkipLine(std::size_t length, std::size_t breakLength);
  // The line handed out last.
  std::string_view CurrentLine() const { return FCurrentLine; }
  // The break that ended the line handed out last: "\r\n", "\n" or "\r"; empty for a last line
  // without one.
  std::string_view LineBreak() const { return FLineBreak; }

  // Lines handed out since opening or rewinding.
  std::int64_t LinesRead() const { return FLinesRead; }
  // Byte offset in the file where the next line begins (after the last line's break).
  std::int64_t Position() const;
  // Byte offset where the line handed out last began.
  std::int64_t LinePosition() const { return FLinePosition; }

  const std::string& FileName() const { return FFileName; }
  // -1 for a stream.
  std::int64_t FileSize() const { return FStream ? -1 : FFileSize; }
  bool IsStream() const { return FStream != nullptr; }
  // Whether reading can go on at the offset (a stream of a pipe cannot go back far).
  bool CanSeek(std::int64_t offset) const;
  // Bytes of the byte-order mark at the start of the file: 0, 2 or 3.
  int MarkSize() const { return FMarkSize; }
  // The resolved character-set name.
  const std::string& EncodingName() const { return FEncodingName; }
  bool InMemory() const { return FInMemory; }

  // Up to n lines from the start of the file, each with trailing characters up to and including
  // the space removed, appended to list.
  static void ReadFirstLines(const std::string& path, std::int32_t n, std::vector<std::string>& list,
                             const std::string& encodingName);
  // File name without folder, the first occurrence of its extension removed.
  static std::string BaseName(const std::string& path);
  // From the mark; without one "Unicode Big Endian" / "Unicode" by zero bytes, else "UTF-8".
  static std::string DetectCharset(const std::string& path);

 private:
  enum class TUnit : std::uint8_t { Byte, Utf16LE, Utf16BE };

  void OpenStream(const std::string& path);
  void ResolveEncoding(const std::string& name);
  void ResetBlock();
  void CheckValid(std::size_t start);
  bool Refill();
  void FindLine(std::string_view& raw);
  void FindLine8(std::string_view& raw);
  void FindLine16(std::string_view& raw);
  std::string_view Decode(std::string_view raw);
  // Reads the next block for a line that has no break yet; raises when the line is too long.
  void RefillForLongLine();
  // Up to size bytes at offset; fewer only at the end.
  std::size_t ReadSource(char* buffer, std::size_t size, std::int64_t offset);

  std::string FFileName;
  int FFd = -1;
  std::unique_ptr<TSourceStream> FStream;  // instead of FFd for a source that is not a plain file
  std::int64_t FFileSize = 0;              // the largest offset for a stream
  int FMarkSize = 0;
  unsigned char FMark[3] = {};
  std::string FEncodingName;
  TUnit FUnit = TUnit::Byte;
  bool FDeclaredUtf8 = false;
  const TCodec* FCodec = nullptr;  // borrowed, process-wide
  bool FInMemory = false;
  std::int64_t FMaxInMemorySize = kMaxInMemorySize;
  std::size_t FMaxLineLength = kMaxLineLength;
  std::int64_t FBlockSize = kBlockSize;

  std::int64_t FStart = 0;
  std::vector<char, TUninitialisedAllocator<char>> FBuf;  // raw bytes: the carried partial line, then the block
  std::size_t FBegin = 0;                                 // the next line starts here
  std::size_t FEnd = 0;                                   // end of the bytes read
  std::int64_t FBufOffset = 0;                            // file offset of FBuf[0]
  std::int64_t FReadOffset = 0;                           // next file offset to read
  bool FEof = true;                                       // nothing left to read from the file
  std::size_t FValidFrom = 0;                             // FBuf[FValidFrom, FValidEnd) is known to be valid UTF-8
  std::size_t FValidEnd = 0;
  bool FValidKnown = false;
  bool FFirstLine = true;
  std::uint64_t FBlockId = 0;  // changes with the bytes of FBuf

  std::string FDecoded;
  std::string_view FCurrentLine;
  std::string_view FLineBreak;
  std::int64_t FLinesRead = 0;
  std::int64_t FLinePosition = 0;
};

}  // namespace corvina
