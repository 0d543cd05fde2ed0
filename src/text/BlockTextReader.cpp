#include "text/BlockTextReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/Errors.h"
#include "base/Log.h"
#include "platform/Codec.h"
#include "platform/EventPump.h"
#include "text/SourceStream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvina {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::string CannotOpenText(const std::string& path, int error) {
  return "Cannot open \"" + path + "\": " + std::strerror(error);
}

std::string CannotReadText(const std::string& path, int error) {
  return "Cannot read \"" + path + "\": " + std::strerror(error);
}

// Reads up to size bytes at offset; fewer only at the end of the file.
std::size_t ReadAt(int fd, char* buffer, std::size_t size, std::int64_t offset, const std::string& path) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(CannotReadText(path, errno));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// The byte-order mark: 3 bytes are looked at only when the file has at least 3.
int MarkLength(const unsigned char* bytes, std::int64_t available) {
  if (available >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return 3;
  if (available >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) return 2;
  return 0;
}

std::string NameOfMark(const unsigned char* bytes, int markSize) {
  if (markSize == 3) return "UTF-8";
  if (markSize == 2) return bytes[0] == 0xFF ? "Unicode" : "Unicode Big Endian";
  return {};
}

// Large pages for the copy of a whole file: a few faults instead of one per 4 KiB page.
void AdviseLargePages(char* data, std::size_t size) {
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLarge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// The first CR or LF in [p, end), or end.
inline const char* FindBreak(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

}  // namespace

TBlockTextReader::TBlockTextReader() = default;

TBlockTextReader::~TBlockTextReader() {
  if (FFd >= 0) ::close(FFd);
}

void TBlockTextReader::OpenFile(const std::string& path) {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FStream.reset();
  FBuf.clear();
  FFileName = path;
  if (SourceKindOf(path) != TSourceKind::File) {
    OpenStream(path);
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error(CannotOpenText(path, errno));
  FFd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw Error(CannotOpenText(path, errno));
  FFileSize = st.st_size;

  const std::size_t markBytes = FFileSize >= 3 ? 3 : FFileSize == 2 ? 2 : 0;
  std::memset(FMark, 0, sizeof FMark);
  const std::size_t got = ReadAt(fd, reinterpret_cast<char*>(FMark), markBytes, 0, path);
  FMarkSize = MarkLength(FMark, static_cast<std::int64_t>(got));
  ResolveEncoding({});

  FInMemory = FFileSize <= FMaxInMemorySize;
  if (FInMemory) {
    // Block by block with the event pump between (the buffer grows with them, so that not even
    // its clearing holds the thread): a window stays live while a large file loads.
    const auto size = static_cast<std::size_t>(FFileSize);
    FBuf.reserve(size);
    AdviseLargePages(FBuf.data(), size);
    std::size_t done = 0;
    while (done < size) {
      const std::size_t want = std::min(static_cast<std::size_t>(kBlockSize), size - done);
      FBuf.resize(done + want);
      const std::size_t read = ReadAt(fd, FBuf.data() + done, want, static_cast<std::int64_t>(done), path);
      done += read;
      if (read < want) break;
      PumpInWait();
    }
    FBuf.resize(done);
  } else {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  FStart = 0;
  Rewind();
}

void TBlockTextReader::OpenStream(const std::string& path) {
  FStream = OpenSourceStream(path);
  FFileSize = INT64_MAX;
  std::memset(FMark, 0, sizeof FMark);
  const std::size_t got = FStream->Read(reinterpret_cast<char*>(FMark), sizeof FMark);
  FMarkSize = MarkLength(FMark, static_cast<std::int64_t>(got));
  ResolveEncoding({});
  FInMemory = false;
  FStart = 0;
  Rewind();
}

bool TBlockTextReader::CanSeek(std::int64_t offset) const { return !FStream || FStream->CanSeek(offset); }

std::size_t TBlockTextReader::ReadSource(char* buffer, std::size_t size, std::int64_t offset) {
  if (!FStream) return ReadAt(FFd, buffer, size, offset, FFileName);
  FStream->Seek(offset);
  return FStream->Read(buffer, size);
}

void TBlockTextReader::SetEncoding(const std::string& name) {
  ResolveEncoding(name);
  TLog::GetGlobal().Debug("BlockTextReader EncodingName " + FEncodingName);
}

void TBlockTextReader::ResolveEncoding(const std::string& name) {
  if (!name.empty() && name != "Auto Detect") {
    FEncodingName = name;
  } else {
    FEncodingName = NameOfMark(FMark, FMarkSize);
    if (FEncodingName.empty()) FEncodingName = "Ansi";
  }
  FUnit = FEncodingName == "Unicode"              ? TUnit::Utf16LE
          : FEncodingName == "Unicode Big Endian" ? TUnit::Utf16BE
                                                  : TUnit::Byte;
  FDeclaredUtf8 = FEncodingName == "UTF-8";
  FCodec = &TCodec::Ansi();
}

void TBlockTextReader::SetStart(std::int64_t offset) {
  FStart = std::clamp<std::int64_t>(offset, 0, FFileSize);
  ResetBlock();
}

void TBlockTextReader::Rewind() {
  ResetBlock();
  FLinesRead = 0;
  FFirstLine = true;
  FCurrentLine = {};
  FLineBreak = {};
}

void TBlockTextReader::Seek(std::int64_t offset) {
  const std::int64_t start = FStart;
  FStart = std::clamp<std::int64_t>(offset, 0, FFileSize);
  ResetBlock();
  FStart = start;
  FFirstLine = offset == 0;
  FCurrentLine = {};
}

void TBlockTextReader::ResetBlock() {
  FValidKnown = false;
  ++FBlockId;
  if (FInMemory) {
    FBufOffset = 0;
    FBegin = static_cast<std::size_t>(FStart);
    FEnd = FBuf.size();
    FReadOffset = FFileSize;
    FEof = true;
    return;
  }
  FBufOffset = FStart;
  FBegin = FEnd = 0;
  FReadOffset = FStart;
  FEof = (FFd < 0 && !FStream) || FReadOffset >= FFileSize;
}

bool TBlockTextReader::HasMore() const { return FBegin < FEnd || !FEof; }

std::int64_t TBlockTextReader::Position() const { return FBufOffset + static_cast<std::int64_t>(FBegin); }

// Keeps the unread bytes (the line not yet complete) and appends the next block after them; the
// buffer grows only while one line is longer than a block.
bool TBlockTextReader::Refill() {
  if (FEof) return false;
  const std::size_t carry = FEnd - FBegin;
  if (FBegin > 0 && carry > 0) std::memmove(FBuf.data(), FBuf.data() + FBegin, carry);
  FBufOffset += static_cast<std::int64_t>(FBegin);
  FBegin = 0;
  FEnd = carry;
  const auto want = static_cast<std::size_t>(std::min<std::int64_t>(FBlockSize, FFileSize - FReadOffset));
  if (FBuf.size() < carry + want) FBuf.resize(std::max(carry + want, static_cast<std::size_t>(FBlockSize)));
  const std::size_t got = ReadSource(FBuf.data() + carry, want, FReadOffset);
  FReadOffset += static_cast<std::int64_t>(got);
  FEnd += got;
  // A file that shrank while being read ends where its bytes end.
  FEof = got < want || FReadOffset >= FFileSize;
  FValidKnown = false;
  ++FBlockId;
  return got > 0;
}

void TBlockTextReader::RefillForLongLine() {
  if (FEnd - FBegin > FMaxLineLength) {
    throw Error("Line too long in \"" + FFileName + "\": the line that starts at byte " +
                std::to_string(FBufOffset + static_cast<std::int64_t>(FBegin)) + " is longer than " +
                std::to_string(FMaxLineLength) + " bytes (is it a text file?)");
  }
  Refill();
}

void TBlockTextReader::FindLine(std::string_view& raw) {
  if (FUnit == TUnit::Byte) {
    FindLine8(raw);
  } else {
    FindLine16(raw);
  }
}

// Line breaks are found in the raw bytes: 0A and 0D never occur inside a character of UTF-8 or
// of the multi-byte code pages, so a line is always cut between whole characters.
void TBlockTextReader::FindLine8(std::string_view& raw) {
  std::size_t from = FBegin;
  for (;;) {
    const char* base = FBuf.data();
    const auto brk = static_cast<std::size_t>(FindBreak(base + from, base + FEnd) - base);
    // No break yet, or a CR whose LF may come with the next block: read on, searching on from
    // where this search stopped.
    if (!FEof && (brk == FEnd || (brk + 1 == FEnd && base[brk] == '\r'))) {
      const std::size_t searched = brk - FBegin;
      RefillForLongLine();
      from = FBegin + searched;
      continue;
    }
    raw = std::string_view(base + FBegin, brk - FBegin);
    std::size_t next = brk + 1;
    FLineBreak = brk == FEnd ? "" : base[brk] == '\n' ? "\n" : "\r";
    if (brk < FEnd && base[brk] == '\r' && next < FEnd && base[next] == '\n') {
      ++next;
      FLineBreak = "\r\n";
    }
    FBegin = std::min(next, FEnd);
    return;
  }
}

// UTF-16: breaks are the code units 000A and 000D; a surrogate pair never holds them.
void TBlockTextReader::FindLine16(std::string_view& raw) {
  const bool big = FUnit == TUnit::Utf16BE;
  for (;;) {
    const auto* base = reinterpret_cast<const unsigned char*>(FBuf.data());
    std::size_t i = FBegin;
    std::size_t brk = kNone;
    for (; i + 1 < FEnd; i += 2) {
      const unsigned hi = big ? base[i] : base[i + 1];
      const unsigned lo = big ? base[i + 1] : base[i];
      if (hi == 0 && (lo == 0x0A || lo == 0x0D)) {
        brk = i;
        break;
      }
    }
    const bool crAtEnd = brk != kNone && brk + 2 >= FEnd && (big ? base[brk + 1] : base[brk]) == 0x0D;
    if ((brk == kNone || crAtEnd) && !FEof) {
      RefillForLongLine();
      continue;
    }
    if (brk == kNone) {
      raw = std::string_view(FBuf.data() + FBegin, FEnd - FBegin);
      FBegin = FEnd;
      FLineBreak = "";
      return;
    }
    raw = std::string_view(FBuf.data() + FBegin, brk - FBegin);
    std::size_t next = brk + 2;
    const unsigned lo = big ? base[brk + 1] : base[brk];
    FLineBreak = lo == 0x0A ? "\n" : "\r";
    if (lo == 0x0D && next + 1 < FEnd &&
        (big ? base[next] == 0 && base[next + 1] == 0x0A : base[next] == 0x0A && base[next + 1] == 0)) {
      next += 2;
      FLineBreak = "\r\n";
    }
    FBegin = next;
    return;
  }
}

std::string_view TBlockTextReader::Decode(std::string_view raw) {
  if (FFirstLine) {
    // A byte-order mark in the character set read is no part of the first line.
    static constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    static constexpr std::string_view kLEMark = "\xFF\xFE";
    static constexpr std::string_view kBEMark = "\xFE\xFF";
    const std::string_view mark = FUnit == TUnit::Byte ? kUtf8Mark : FUnit == TUnit::Utf16LE ? kLEMark : kBEMark;
    if (raw.substr(0, mark.size()) == mark) raw.remove_prefix(mark.size());
  }
  if (FUnit == TUnit::Byte) {
    // Validity is checked once over the rest of the block; lines inside the valid stretch are
    // handed out as they are.
    const auto start = static_cast<std::size_t>(raw.data() - FBuf.data());
    CheckValid(start);
    if (start + raw.size() <= FValidEnd) return raw;
    return FCodec->DecodeLine(raw, FDecoded, FDeclaredUtf8);
  }
  TCodec::DecodeUtf16(raw, FUnit == TUnit::Utf16BE, FDecoded);
  return FDecoded;
}

void TBlockTextReader::CheckValid(std::size_t start) {
  if (!FValidKnown || start < FValidFrom || start > FValidEnd) {
    FValidFrom = start;
    FValidEnd = start + TCodec::ValidUtf8Prefix(std::string_view(FBuf.data() + start, FEnd - start));
    FValidKnown = true;
  }
}

bool TBlockTextReader::PeekBlock(std::string_view& text, std::size_t& begin, std::uint64_t& id, bool& final) {
  if (FUnit != TUnit::Byte || FFirstLine || !HasMore()) return false;
  if (FBegin == FEnd) Refill();
  CheckValid(FBegin);
  if (FBegin >= FValidEnd) return false;
  text = std::string_view(FBuf.data(), FValidEnd);
  begin = FBegin;
  id = FBlockId;
  final = FEof && FValidEnd == FEnd;
  return true;
}

void TBlockTextReader::SkipLine(std::size_t length, std::size_t breakLength) {
  FLinePosition = Position();
  const char* const line = FBuf.data() + FBegin;
  FCurrentLine = std::string_view(line, length);
  FLineBreak = breakLength == 2 ? "\r\n" : breakLength == 0 ? "" : line[length] == '\n' ? "\n" : "\r";
  FBegin += length + breakLength;
  FFirstLine = false;
  ++FLinesRead;
}

bool TBlockTextReader::ReadLine(std::string_view& line) {
  if (!HasMore()) {
    line = {};
    FCurrentLine = {};
    FLineBreak = {};
    return false;
  }
  std::string_view raw;
  if (FBegin == FEnd) Refill();
  FLinePosition = Position();
  FindLine(raw);
  line = Decode(raw);
  FCurrentLine = line;
  FFirstLine = false;
  ++FLinesRead;
  return true;
}

std::string_view TBlockTextReader::ReadLine() {
  std::string_view line;
  ReadLine(line);
  return line;
}

void TBlockTextReader::ReadFirstLines(const std::string& path, std::int32_t n, std::vector<std::string>& list,
                                      const std::string& encodingName) {
  TBlockTextReader reader;
  reader.SetMaxInMemorySize(-1);  // a few lines need no copy of the whole file
  reader.OpenFile(path);
  reader.SetEncoding(encodingName);
  reader.SetStart(0);
  std::string_view line;
  for (std::int32_t i = 0; i < n && reader.ReadLine(line); ++i) {
    std::size_t end = line.size();
    while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= ' ') --end;
    list.emplace_back(line.substr(0, end));
  }
}

std::string TBlockTextReader::BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

std::string TBlockTextReader::DetectCharset(const std::string& path) {
  unsigned char bytes[4] = {};
  std::int64_t got = 0;
  try {
    got = static_cast<std::int64_t>(ReadSourceHead(path, reinterpret_cast<char*>(bytes), sizeof bytes));
  } catch (const Error&) {
    got = 0;  // unreadable: the counter then finds nothing either
  }
  // Three bytes are looked at for the mark only when the file has at least three.
  const int markSize = MarkLength(bytes, got);
  if (markSize > 0) return NameOfMark(bytes, markSize);
  if (got >= 4 && bytes[0] == 0 && bytes[2] == 0) return "Unicode Big Endian";
  if (got >= 4 && bytes[1] == 0 && bytes[3] == 0) return "Unicode";
  return "UTF-8";
}

}  // namespace corvina
