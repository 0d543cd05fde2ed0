/*
 * Counts the line feeds of a file in 1 MiB chunks read straight from its descriptor, matching
 * single bytes or UTF-16 code units as the detected character set says. An AVX2 path is chosen
 * once at run time, with scalar loops for the tail and for other CPUs. The last two bytes seen
 * carry across chunks, so that an unterminated last line can be counted at the end. The event pump
 * runs between chunks, and a stop request returns kNotKnown. A process-wide map keyed by path
 * keeps each count with the file's modification time and size, counts again when either changes,
 * and does not store a stopped count.
 */
#include "text/TxtFileLineCounter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "platform/EventPump.h"
#include "text/BlockTextReader.h"

namespace corvina {

namespace {

// Byte covers every character set other than the two UTF-16 names.
enum class TKind : std::uint8_t { Byte, Utf16LE, Utf16BE };

std::int64_t CountBytesScalar(const unsigned char* p, std::size_t n, unsigned char c) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += p[i] == c;
  return count;
}

// Code units equal to unit at even offsets.
std::int64_t CountUnitsScalar(const unsigned char* p, std::size_t n, unsigned char first, unsigned char second) {
  std::int64_t count = 0;
  // A trailing odd byte is ignored; whole chunks have an even size, so code units stay aligned
  // from one chunk to the next.
  for (std::size_t i = 0; i + 1 < n; i += 2) count += p[i] == first && p[i + 1] == second;
  return count;
}

#if defined(__x86_64__)

// Byte counters gain at most 4 per round and are summed before they could pass 255.
__attribute__((target("avx2"))) std::int64_t CountBytesAvx2(const unsigned char* p, std::size_t n, unsigned char c) {
  const __m256i needle = _mm256_set1_epi8(static_cast<char>(c));
  const __m256i zero = _mm256_setzero_si256();
  std::int64_t count = 0;
  std::size_t i = 0;
  // Each round reads four 32-byte vectors (128 bytes) and adds at most 4 to each byte lane, so 63
  // rounds reach at most 252 before the lanes are summed.
  while (n - i >= 128) {
    __m256i acc = zero;
    const std::size_t rounds = std::min<std::size_t>((n - i) / 128, 63);
    for (std::size_t r = 0; r < rounds; ++r, i += 128) {
      const auto* q = reinterpret_cast<const __m256i*>(p + i);
      const __m256i a = _mm256_cmpeq_epi8(_mm256_loadu_si256(q), needle);
      const __m256i b = _mm256_cmpeq_epi8(_mm256_loadu_si256(q + 1), needle);
      const __m256i d = _mm256_cmpeq_epi8(_mm256_loadu_si256(q + 2), needle);
      const __m256i e = _mm256_cmpeq_epi8(_mm256_loadu_si256(q + 3), needle);
      // A match compares as 0xFF, which is -1, so adding four results gives minus the number of
      // matches, and subtracting that adds the matches.
      acc = _mm256_sub_epi8(acc, _mm256_add_epi8(_mm256_add_epi8(a, b), _mm256_add_epi8(d, e)));
    }
    // Against zero, each group of 8 byte lanes is summed into one 64-bit lane.
    const __m256i sums = _mm256_sad_epu8(acc, zero);
    count += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) + _mm256_extract_epi64(sums, 2) +
             _mm256_extract_epi64(sums, 3);
  }
  return count + CountBytesScalar(p + i, n - i, c);
}

__attribute__((target("avx2"))) std::int64_t CountUnitsAvx2(const unsigned char* p, std::size_t n,
                                                            unsigned char first, unsigned char second) {
  // On x86 the byte at the lower address lands in the low half of a 16-bit lane, so big-endian 00
  // 0A becomes 0x0A00.
  const auto unit = static_cast<short>(first | second << 8);  // little-endian load
  const __m256i needle = _mm256_set1_epi16(unit);
  std::int64_t count = 0;
  std::size_t i = 0;
  // Steps of 32 bytes from offset 0 keep every compare on a code-unit boundary.
  for (; n - i >= 32; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(v, needle)));
    // A matching 16-bit lane sets two mask bits, one per byte, so the popcount is halved.
    count += __builtin_popcount(mask) / 2;
  }
  return count + CountUnitsScalar(p + i, n - i, first, second);
}

bool HasAvx2() {
  // The static local makes the CPU check run on the first call only.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#endif

std::int64_t CountBytes(const unsigned char* p, std::size_t n, unsigned char c) {
#if defined(__x86_64__)
  if (HasAvx2()) return CountBytesAvx2(p, n, c);
#endif
  return CountBytesScalar(p, n, c);
}

std::int64_t CountUnits(const unsigned char* p, std::size_t n, unsigned char first, unsigned char second) {
#if defined(__x86_64__)
  if (HasAvx2()) return CountUnitsAvx2(p, n, first, second);
#endif
  return CountUnitsScalar(p, n, first, second);
}

// Owns the descriptor and closes it on every way out of the count, including the early return on a
// stop.
class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }

 private:
  int FFd;
};

// Fills the buffer unless the file ends first; -1 on a read error.
ssize_t ReadFull(int fd, unsigned char* buffer, std::size_t size) {
  std::size_t done = 0;
  // read may return fewer bytes than asked before the end; the loop goes on until the buffer is
  // full, the file ends, or a read fails other than by interruption.
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

std::int64_t TTxtFileLineCounter::CountLines64() const {
  const std::string charset = TBlockTextReader::DetectCharset(FPath);
  const TKind kind = charset == "Unicode"              ? TKind::Utf16LE
                     : charset == "Unicode Big Endian" ? TKind::Utf16BE
                                                       : TKind::Byte;
  const TFd fd(::open(FPath.c_str(), O_RDONLY | O_CLOEXEC));
  // A file that cannot be opened counts as 0 lines.
  if (fd.Get() < 0) return 0;
  ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  // A UTF-16 line feed is 0A 00 in little-endian and 00 0A in big-endian.
  const unsigned char lfFirst = kind == TKind::Utf16BE ? 0x00 : 0x0A;
  const unsigned char lfSecond = kind == TKind::Utf16BE ? 0x0A : 0x00;

  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunkSize]);
  std::int64_t count = 0;
  std::int64_t total = 0;
  unsigned char last[2] = {0, 0};  // the last two bytes of the file
  for (;;) {
    const ssize_t got = ReadFull(fd.Get(), buffer.get(), kChunkSize);
    if (got <= 0) break;  // a read error ends the estimate where it stands
    const auto n = static_cast<std::size_t>(got);
    count += kind == TKind::Byte ? CountBytes(buffer.get(), n, 0x0A) : CountUnits(buffer.get(), n, lfFirst, lfSecond);
    // A chunk of one byte moves the previous last byte into last[0], so the pair always holds the
    // last two bytes of the data read so far.
    last[0] = n >= 2 ? buffer[n - 2] : last[1];
    last[1] = buffer[n - 1];
    total += got;
    // A short chunk means ReadFull reached the end, so no further read is made.
    if (n < kChunkSize) break;
    PumpInWait();
    if (RunStopRequested()) return kNotKnown;
  }
  // An empty file has 0 lines.
  if (total == 0) return count;
  // A last line without a line break counts, unless (8-bit text) it is a single space.
  if (kind == TKind::Byte) {
    if (last[1] == 0x0A) return count;
    if (total == 1) return count + (last[1] != ' ' ? 1 : 0);
    // For "a\nb", count is 1 and the last bytes are "\n" and "b", giving 2; for "a\n " the last
    // line is a single space, giving 1; a file holding one space gives 0.
    return count + (last[0] != 0x0A || last[1] != ' ' ? 1 : 0);
  }
  // In UTF-16 any unterminated last code unit adds a line, with no exception for a space.
  return count + (last[0] != lfFirst || last[1] != lfSecond ? 1 : 0);
}

std::int32_t TTxtFileLineCounter::CountLines() const {
  // kNotKnown (-1) passes the clamp unchanged.
  return static_cast<std::int32_t>(std::min<std::int64_t>(CountLines64(), std::numeric_limits<std::int32_t>::max()));
}

namespace {

// A count together with the modification time and size it was made for.
struct TCacheEntry {
  std::int32_t Count = 0;
  std::int64_t Seconds = 0;
  std::int64_t Nanoseconds = 0;
  std::int64_t Size = 0;
};

std::unordered_map<std::string, TCacheEntry>& Cache() {
  static std::unordered_map<std::string, TCacheEntry> cache;
  return cache;
}

}  // namespace

// Paths are compared as they are: on this system two names that differ in case are two files.
std::int32_t TFileLineCountCache::GetLineCount(const std::string& path) {
  struct stat st {};
  // A path that cannot be stat'ed is counted every time, without being cached.
  if (::stat(path.c_str(), &st) != 0) return TTxtFileLineCounter::CountLines(path);
  const TCacheEntry now{0, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
  auto& cache = Cache();
  if (const auto it = cache.find(path); it != cache.end()) {
    const TCacheEntry& known = it->second;
    // Both parts of the modification time and the size must match for the stored count to be used.
    if (known.Seconds == now.Seconds && known.Nanoseconds == now.Nanoseconds && known.Size == now.Size)
      return known.Count;
  }
  TCacheEntry entry = now;
  entry.Count = TTxtFileLineCounter::CountLines(path);
  // A stopped count is not stored, so the next call counts the file again.
  if (entry.Count == TTxtFileLineCounter::kNotKnown) return entry.Count;
  cache[path] = entry;
  return entry.Count;
}

void TFileLineCountCache::Clear() { Cache().clear(); }

std::size_t TFileLineCountCache::Size() { return Cache().size(); }

}  // namespace corvina
