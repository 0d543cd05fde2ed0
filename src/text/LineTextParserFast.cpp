// The tokenizer's fast path: 64-byte bitmaps of delimiters, quotes and blanks (AVX2 when the
// processor has it, else SSE2), walked value by value.

#include <cstdint>
#include <cstring>

#include "text/LineTextParser.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace corvina {

namespace {

// Bitmaps of 64 bytes. Stop: bytes that end an unquoted value (the delimiter, or a byte below 32
// other than tab, line feed and carriage return). Delimiter, Quote: those bytes. Blank: bytes
// passed over before and after a value (codes 0 to 8 and 10 to 32).
struct TMasks64 {
  std::uint64_t Stop;
  std::uint64_t Delimiter;
  std::uint64_t Quote;
  std::uint64_t Blank;
};
using TMaskFunction = TMasks64 (*)(const char* p, char delimiter, char quote);

#if !defined(__SSE2__)
TMasks64 Masks64Scalar(const char* p, char delimiter, char quote) {
  TMasks64 masks{0, 0, 0, 0};
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    const bool control = c < 32 && c != 9 && c != 10 && c != 13;
    if (p[i] == delimiter) masks.Delimiter |= bit;
    if (p[i] == delimiter || control) masks.Stop |= bit;
    if (p[i] == quote) masks.Quote |= bit;
    if (c <= 32 && c != 9) masks.Blank |= bit;
  }
  return masks;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) TMasks64 Masks64Avx2(const char* p, char delimiter, char quote) {
  const __m256i d = _mm256_set1_epi8(delimiter);
  const __m256i q = _mm256_set1_epi8(quote);
  const __m256i limit31 = _mm256_set1_epi8(31);
  const __m256i limit32 = _mm256_set1_epi8(32);
  const __m256i tab = _mm256_set1_epi8(9);
  const __m256i lf = _mm256_set1_epi8(10);
  const __m256i cr = _mm256_set1_epi8(13);
  TMasks64 masks{0, 0, 0, 0};
#define CORVINA_BITS(v) std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(v))}
  for (int half = 0; half < 2; ++half) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
    const __m256i isTab = _mm256_cmpeq_epi8(v, tab);
    const __m256i below32 = _mm256_cmpeq_epi8(_mm256_max_epu8(v, limit31), limit31);
    const __m256i upTo32 = _mm256_cmpeq_epi8(_mm256_max_epu8(v, limit32), limit32);
    const __m256i kept = _mm256_or_si256(_mm256_or_si256(isTab, _mm256_cmpeq_epi8(v, lf)), _mm256_cmpeq_epi8(v, cr));
    const __m256i isDelimiter = _mm256_cmpeq_epi8(v, d);
    const int shift = 32 * half;
    masks.Delimiter |= CORVINA_BITS(isDelimiter) << shift;
    masks.Stop |= CORVINA_BITS(_mm256_or_si256(_mm256_andnot_si256(kept, below32), isDelimiter)) << shift;
    masks.Quote |= CORVINA_BITS(_mm256_cmpeq_epi8(v, q)) << shift;
    masks.Blank |= CORVINA_BITS(_mm256_andnot_si256(isTab, upTo32)) << shift;
  }
#undef CORVINA_BITS
  return masks;
}

__attribute__((target("popcnt"))) int PopCountFast(std::uint64_t bits) { return __builtin_popcountll(bits); }
#endif

#if defined(__SSE2__)
TMasks64 Masks64Sse2(const char* p, char delimiter, char quote) {
  const __m128i d = _mm_set1_epi8(delimiter);
  const __m128i q = _mm_set1_epi8(quote);
  const __m128i limit31 = _mm_set1_epi8(31);
  const __m128i limit32 = _mm_set1_epi8(32);
  const __m128i tab = _mm_set1_epi8(9);
  const __m128i lf = _mm_set1_epi8(10);
  const __m128i cr = _mm_set1_epi8(13);
  TMasks64 masks{0, 0, 0, 0};
  const auto bits = [](__m128i v) { return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(v))}; };
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i isTab = _mm_cmpeq_epi8(v, tab);
    const __m128i below32 = _mm_cmpeq_epi8(_mm_max_epu8(v, limit31), limit31);
    const __m128i upTo32 = _mm_cmpeq_epi8(_mm_max_epu8(v, limit32), limit32);
    const __m128i kept = _mm_or_si128(_mm_or_si128(isTab, _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, cr));
    const __m128i isDelimiter = _mm_cmpeq_epi8(v, d);
    const int shift = 16 * i;
    masks.Delimiter |= bits(isDelimiter) << shift;
    masks.Stop |= bits(_mm_or_si128(_mm_andnot_si128(kept, below32), isDelimiter)) << shift;
    masks.Quote |= bits(_mm_cmpeq_epi8(v, q)) << shift;
    masks.Blank |= bits(_mm_andnot_si128(isTab, upTo32)) << shift;
  }
  return masks;
}
#endif

int PopCountPortable(std::uint64_t bits) {
  bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

struct TMaskKit {
  TMaskFunction Masks;
  int (*PopCount)(std::uint64_t);
};

const TMaskKit& BestMaskKit() {
  static const TMaskKit kit = [] {
    TMaskKit best{nullptr, &PopCountPortable};
#if defined(__SSE2__)
    best.Masks = &Masks64Sse2;
#else
    best.Masks = &Masks64Scalar;
#endif
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) best.Masks = &Masks64Avx2;
    if (__builtin_cpu_supports("popcnt")) best.PopCount = &PopCountFast;
#endif
    return best;
  }();
  return kit;
}

// The bitmaps of a text, 64 bytes at a time, computed as the scan reaches them; every block is
// computed at most once, in order.
class TBlockMasks {
 public:
  TBlockMasks(const char* base, std::size_t size, char delimiter, char quote)
      : FBase(base), FSize(size), FDelimiter(delimiter), FQuote(quote), FKit(BestMaskKit()) {}

  // The bitmaps of the block holding pos (pos below the size).
  const TMasks64& At(std::size_t pos) {
    const std::size_t block = pos >> 6;
    if (block != FBlock) Load(block);
    return FMasks;
  }

  // The first position at or after `from` (below the size) whose bit is set (or, with kClear,
  // not set) in the chosen bitmap; the size when there is none.
  template <std::uint64_t TMasks64::*kMask, bool kClear = false>
  std::size_t Next(std::size_t from) {
    std::size_t block = from >> 6;
    if (block != FBlock) Load(block);
    std::uint64_t bits = (kClear ? ~(FMasks.*kMask) : FMasks.*kMask) & (~std::uint64_t{0} << (from & 63));
    while (bits == 0) {
      ++block;
      if ((block << 6) >= FSize) return FSize;
      Load(block);
      bits = kClear ? ~(FMasks.*kMask) : FMasks.*kMask;
    }
    const std::size_t pos = (block << 6) + static_cast<std::size_t>(__builtin_ctzll(bits));
    return pos < FSize ? pos : FSize;
  }

  // Quotes in the blocks computed so far.
  std::size_t QuotesSeen() const { return FQuotesSeen; }

 private:
  static constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);

  void Load(std::size_t block) {
    FBlock = block;
    const std::size_t start = block << 6;
    const std::size_t available = FSize - start;
    if (available >= 64) {
      FMasks = FKit.Masks(FBase + start, FDelimiter, FQuote);
    } else if (FSize >= 64) {
      // The last 64 bytes of the text, shifted so that bit 0 is the block's first byte.
      FMasks = FKit.Masks(FBase + FSize - 64, FDelimiter, FQuote);
      const unsigned shift = static_cast<unsigned>(64 - available);
      FMasks.Stop >>= shift;
      FMasks.Delimiter >>= shift;
      FMasks.Quote >>= shift;
      FMasks.Blank >>= shift;
    } else {
      char padded[64];
      std::memset(padded, 'x', sizeof padded);
      std::memcpy(padded, FBase + start, available);
      FMasks = FKit.Masks(padded, FDelimiter, FQuote);
      const std::uint64_t valid = (std::uint64_t{1} << available) - 1;
      FMasks.Stop &= valid;
      FMasks.Delimiter &= valid;
      FMasks.Quote &= valid;
      FMasks.Blank &= valid;
    }
    FQuotesSeen += static_cast<std::size_t>(FKit.PopCount(FMasks.Quote));
  }

  const char* FBase;
  std::size_t FSize;
  char FDelimiter;
  char FQuote;
  const TMaskKit& FKit;
  std::size_t FBlock = kNoBlock;
  TMasks64 FMasks{0, 0, 0, 0};
  std::size_t FQuotesSeen = 0;
};

}  // namespace

// The common case done with bitmaps: single-byte delimiter and quote that are not blanks (and
// differ). A quote left open to the end of the text hands over to the full state machine at
// the start of its value (returns false); true when the text is done.
bool TFieldSplitter::ScanFast(std::string_view text) {
  const char* const b = text.data();
  const std::size_t n = text.size();
  const bool hasDelimiter = !FDelimiter.empty();
  const bool hasQuote = !FQuote.empty();
  const char quoteChar = FQuoteLead;
  // Without a delimiter or quote NUL stands in for it: the bitmap is then never consulted.
  TBlockMasks masks(b, n, hasDelimiter ? FDelimiterLead : '\0', hasQuote ? quoteChar : '\0');
  std::size_t i = FPos;
  std::size_t delimiterEnd = FDelimiterEnd;
  const bool fromStart = FPos == 0;

  // The bitmaps of the current block, kept in locals.
  std::size_t block = static_cast<std::size_t>(-1);
  std::uint64_t stopBits = 0;
  std::uint64_t delimiterBits = 0;
  std::uint64_t quoteBits = 0;
  std::uint64_t blankBits = 0;
  const auto enter = [&](std::size_t pos) {
    if ((pos >> 6) == block) return;
    const TMasks64& m = masks.At(pos);
    block = pos >> 6;
    stopBits = m.Stop;
    delimiterBits = m.Delimiter;
    quoteBits = m.Quote;
    blankBits = m.Blank;
  };
  const auto bit = [](std::uint64_t bits, std::size_t pos) { return ((bits >> (pos & 63)) & 1) != 0; };

  TField* fields = FFields.data();
  std::size_t count = FFieldCount;
  std::size_t capacity = FFields.size();
  const auto push = [&](std::size_t raw, std::size_t offset, std::size_t length, bool unescaped) {
    if (count == capacity) {
      GrowFields();
      fields = FFields.data();
      capacity = FFields.size();
    }
    fields[count++] = {raw, offset, length, unescaped};
  };
  const auto stop = [&](TState state, std::size_t at, bool finished) {
    // Positions only ever advance to the next one or through the bitmaps, so every block up to
    // the end was computed, once: their quotes are those of the text.
    FScannedQuotes = finished && fromStart ? masks.QuotesSeen() : kNone;
    FFieldCount = count;
    FDelimiterEnd = delimiterEnd;
    FState = state;
    FRawStart = FValueStart = at;
    FPos = finished ? n : at;
    return finished;
  };

  for (;;) {
    // At the start of a value.
    if (i == n) return stop(TState::FieldStart, i, true);
    enter(i);
    if (bit(blankBits, i)) {
      i = masks.Next<&TMasks64::Blank, true>(i);
      if (i == n) return stop(TState::FieldStart, i, true);
      enter(i);
    }
    std::size_t next;
    if (hasQuote && bit(quoteBits, i)) {
      std::size_t close = i + 1 < n ? masks.Next<&TMasks64::Quote>(i + 1) : n;
      if (close == n) return stop(TState::FieldStart, i, false);
      if (close + 1 < n && b[close + 1] == quoteChar) {
        // Doubled quotes: the content is copied with each pair made one quote.
        const std::size_t unescapedStart = FUnescaped.size();
        std::size_t segment = i + 1;
        for (;;) {
          FUnescaped.append(b + segment, close + 1 - segment);
          segment = close + 2;
          close = segment < n ? masks.Next<&TMasks64::Quote>(segment) : n;
          if (close == n) {
            FUnescaped.resize(unescapedStart);
            return stop(TState::FieldStart, i, false);
          }
          if (close + 1 == n || b[close + 1] != quoteChar) break;
        }
        FUnescaped.append(b + segment, close - segment);
        push(i, unescapedStart, FUnescaped.size() - unescapedStart, true);
      } else {
        push(i, i + 1, close - i - 1, false);
      }
      next = close + 1;
      if (next == n) return stop(TState::AfterValue, next, true);
      enter(next);
    } else {
      const std::uint64_t ahead = stopBits & (~std::uint64_t{0} << (i & 63));
      const std::size_t end = ahead != 0 ? (block << 6) + static_cast<std::size_t>(__builtin_ctzll(ahead))
                                         : masks.Next<&TMasks64::Stop>(i);
      if (end >= n) return stop(TState::Unquoted, i, true);
      push(i, i, end - i, false);
      next = end;
      enter(next);
      if (hasDelimiter && bit(delimiterBits, next)) {
        i = next + 1;
        delimiterEnd = i;
        continue;
      }
    }
    // After a value: blanks, then a delimiter or the next value.
    if (bit(blankBits, next)) {
      next = masks.Next<&TMasks64::Blank, true>(next);
      if (next == n) return stop(TState::AfterValue, next, true);
      enter(next);
    }
    if (hasDelimiter && bit(delimiterBits, next)) {
      ++next;
      delimiterEnd = next;
    }
    i = next;
  }
}

}  // namespace corvina
