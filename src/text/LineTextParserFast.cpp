// The tokenizer's fast path: 64-byte bitmaps of delimiters, quotes and blanks (AVX2 when the
// processor has it, else SSE2), walked value by value.

#include <algorithm>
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

using TMasks64 = TChunkBits;
using TMaskFunction = TMasks64 (*)(const char* p, char delimiter, char quote);

#if !defined(__SSE2__)
TMasks64 Masks64Scalar(const char* p, char delimiter, char quote) {
  TMasks64 masks{0, 0, 0, 0, 0};
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    const bool control = c < 32 && c != 9 && c != 10 && c != 13;
    if (p[i] == delimiter) masks.Delimiter |= bit;
    if (p[i] == delimiter || control) masks.Stop |= bit;
    if (p[i] == quote) masks.Quote |= bit;
    if (c <= 32 && c != 9) masks.Blank |= bit;
    if (c == 10 || c == 13) masks.Break |= bit;
  }
  return masks;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline TMasks64 Masks64Avx2(const char* p, char delimiter, char quote) {
  const __m256i d = _mm256_set1_epi8(delimiter);
  const __m256i q = _mm256_set1_epi8(quote);
  const __m256i limit31 = _mm256_set1_epi8(31);
  const __m256i limit32 = _mm256_set1_epi8(32);
  const __m256i tab = _mm256_set1_epi8(9);
  const __m256i lf = _mm256_set1_epi8(10);
  const __m256i cr = _mm256_set1_epi8(13);
  TMasks64 masks{0, 0, 0, 0, 0};
#define CORVINA_BITS(v) \
  std::uint64_t { static_cast<std::uint32_t>(_mm256_movemask_epi8(v)) }
  for (int half = 0; half < 2; ++half) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
    const __m256i isTab = _mm256_cmpeq_epi8(v, tab);
    const __m256i below32 = _mm256_cmpeq_epi8(_mm256_max_epu8(v, limit31), limit31);
    const __m256i upTo32 = _mm256_cmpeq_epi8(_mm256_max_epu8(v, limit32), limit32);
    const __m256i isBreak = _mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr));
    const __m256i kept = _mm256_or_si256(isTab, isBreak);
    const __m256i isDelimiter = _mm256_cmpeq_epi8(v, d);
    const int shift = 32 * half;
    masks.Break |= CORVINA_BITS(isBreak) << shift;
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
  TMasks64 masks{0, 0, 0, 0, 0};
  const auto bits = [](__m128i v) { return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(v))}; };
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i isTab = _mm_cmpeq_epi8(v, tab);
    const __m128i below32 = _mm_cmpeq_epi8(_mm_max_epu8(v, limit31), limit31);
    const __m128i upTo32 = _mm_cmpeq_epi8(_mm_max_epu8(v, limit32), limit32);
    const __m128i isBreak = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr));
    const __m128i kept = _mm_or_si128(isTab, isBreak);
    const __m128i isDelimiter = _mm_cmpeq_epi8(v, d);
    const int shift = 16 * i;
    masks.Break |= bits(isBreak) << shift;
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

// The bitmaps of `chunks` whole chunks from p, one call for many.
template <TMaskFunction kMasks>
void MasksRange(const char* p, std::size_t chunks, char delimiter, char quote, TMasks64* out) {
  for (std::size_t i = 0; i < chunks; ++i) out[i] = kMasks(p + 64 * i, delimiter, quote);
}
using TRangeFunction = void (*)(const char* p, std::size_t chunks, char delimiter, char quote, TMasks64* out);

#if defined(__x86_64__)
__attribute__((target("avx2"))) void MasksRangeAvx2(const char* p, std::size_t chunks, char delimiter, char quote,
                                                    TMasks64* out) {
  for (std::size_t i = 0; i < chunks; ++i) out[i] = Masks64Avx2(p + 64 * i, delimiter, quote);
}
#endif

struct TMaskKit {
  TMaskFunction Masks;
  TRangeFunction Range;
  int (*PopCount)(std::uint64_t);
};

const TMaskKit& BestMaskKit() {
  static const TMaskKit kit = [] {
    TMaskKit best{nullptr, nullptr, &PopCountPortable};
#if defined(__SSE2__)
    best.Masks = &Masks64Sse2;
    best.Range = &MasksRange<&Masks64Sse2>;
#else
    best.Masks = &Masks64Scalar;
    best.Range = &MasksRange<&Masks64Scalar>;
#endif
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
      best.Masks = &Masks64Avx2;
      best.Range = &MasksRangeAvx2;
    }
    if (__builtin_cpu_supports("popcnt")) best.PopCount = &PopCountFast;
#endif
    return best;
  }();
  return kit;
}

// The bitmaps of a text, 64 bytes at a time, computed a window of chunks at a time as the scan
// reaches them. The state lives in the caller's TChunkState, so that the lines of one block share
// the bitmaps of its chunks; a window starts at the chunk of `keep` while it can reach the chunk
// asked for, so a line scanned again from its start finds its bitmaps still there.
class TBlockMasks {
 public:
  TBlockMasks(TChunkState& state, char delimiter, char quote, bool countQuotes, std::size_t keep)
      : S(state),
        FDelimiter(delimiter),
        FQuote(quote),
        FCountQuotes(countQuotes),
        FKeep(keep >> 6),
        FKit(BestMaskKit()) {}

  // The bitmaps of the chunk holding pos (pos below the size).
  __attribute__((always_inline)) const TMasks64& At(std::size_t pos) {
    const std::size_t chunk = pos >> 6;
    if (__builtin_expect(chunk - S.First >= S.Count, 0)) Fill(chunk);
    return S.Bits[chunk - S.First];
  }

  // The first position at or after `from` (below the limit) whose bit is set in pick(bitmaps);
  // the limit when there is none.
  template <class TPick>
  std::size_t Next(std::size_t from, std::size_t limit, TPick pick) {
    std::size_t chunk = from >> 6;
    std::uint64_t bits = pick(At(from)) & (~std::uint64_t{0} << (from & 63));
    while (bits == 0) {
      ++chunk;
      if ((chunk << 6) >= limit) return limit;
      bits = pick(At(chunk << 6));
    }
    const std::size_t pos = (chunk << 6) + static_cast<std::size_t>(__builtin_ctzll(bits));
    return pos < limit ? pos : limit;
  }

  // Quotes of every chunk computed (when counted; a text walked once from its start: its quotes).
  std::size_t QuotesComputed() const { return S.Quotes; }

  // Quotes in [from, to).
  std::size_t QuotesBetween(std::size_t from, std::size_t to) {
    std::size_t quotes = 0;
    for (std::size_t pos = from; pos < to; pos = ((pos >> 6) + 1) << 6) {
      std::uint64_t bits = At(pos).Quote & (~std::uint64_t{0} << (pos & 63));
      if ((to >> 6) == (pos >> 6)) bits &= (std::uint64_t{1} << (to & 63)) - 1;
      quotes += static_cast<std::size_t>(FKit.PopCount(bits));
    }
    return quotes;
  }

 private:
  __attribute__((noinline)) void Fill(std::size_t chunk) {
    const std::size_t window = TChunkState::kWindow;
    const std::size_t first = chunk >= FKeep && chunk - FKeep < window ? FKeep : chunk;
    const std::size_t total = (S.Size + 63) >> 6;
    const std::size_t whole = S.Size >> 6;
    const std::size_t count = std::min(window, total - first);
    const std::size_t full = whole > first ? std::min(count, whole - first) : 0;
    S.First = first;
    S.Count = count;
    FKit.Range(S.Base + (first << 6), full, FDelimiter, FQuote, S.Bits);
    if (full < count) LoadPart(first + full, S.Bits[full]);
    if (FCountQuotes) {
      for (std::size_t i = 0; i < count; ++i) S.Quotes += static_cast<std::size_t>(FKit.PopCount(S.Bits[i].Quote));
    }
  }

  // The last chunk, shorter than 64 bytes.
  void LoadPart(std::size_t chunk, TMasks64& m) {
    const char* const base = S.Base;
    const std::size_t size = S.Size;
    const std::size_t start = chunk << 6;
    const std::size_t available = size - start;
    if (size >= 64) {
      // The last 64 bytes of the text, shifted so that bit 0 is the chunk's first byte.
      m = FKit.Masks(base + size - 64, FDelimiter, FQuote);
      const unsigned shift = static_cast<unsigned>(64 - available);
      m.Stop >>= shift;
      m.Delimiter >>= shift;
      m.Quote >>= shift;
      m.Blank >>= shift;
      m.Break >>= shift;
    } else {
      char padded[64];
      std::memset(padded, 'x', sizeof padded);
      std::memcpy(padded, base + start, available);
      m = FKit.Masks(padded, FDelimiter, FQuote);
      const std::uint64_t valid = (std::uint64_t{1} << available) - 1;
      m.Stop &= valid;
      m.Delimiter &= valid;
      m.Quote &= valid;
      m.Blank &= valid;
      m.Break &= valid;
    }
  }

  TChunkState& S;
  char FDelimiter;
  char FQuote;
  bool FCountQuotes;
  std::size_t FKeep;
  const TMaskKit& FKit;
};

constexpr auto kStop = [](const TMasks64& m) { return m.Stop; };
constexpr auto kQuote = [](const TMasks64& m) { return m.Quote; };
constexpr auto kNotBlank = [](const TMasks64& m) { return ~m.Blank; };
constexpr auto kBreak = [](const TMasks64& m) { return m.Break; };

}  // namespace

// The common case done with bitmaps: single-byte delimiter and quote that are not blanks (and
// differ). A quote left open to the end of the text hands over to the full state machine at
// the start of its value (returns false); true when the text is done.
bool TFieldSplitter::ScanFast(std::string_view text) {
  TChunkState chunks;
  chunks.Base = text.data();
  chunks.Size = text.size();
  TBlockMasks masks(chunks, FDelimiterLead, FQuoteLead, true, FPos);
  const bool fromStart = FPos == 0;
  std::size_t end = 0;
  const bool finished = Walk(masks, text.data(), text.size(), 0, FPos, end);
  // Positions only ever advance to the next one or through the bitmaps, so every chunk up to
  // the end was computed, once: their quotes are those of the text.
  FScannedQuotes = finished && fromStart ? masks.QuotesComputed() : kNone;
  return finished;
}

bool TFieldSplitter::ScanLine(std::string_view block, std::size_t from, std::uint64_t blockId, bool splitOddLines,
                              TLineScan& line, std::vector<std::string_view>& values) {
  Begin();
  FScannedQuotes = kNone;
  if (!FFastPath || from >= block.size()) return false;
  if (FChunks.Base != block.data() || FChunks.Size != block.size() || FChunks.Id != blockId) {
    FChunks.First = TChunkState::kNoChunk;
    FChunks.Count = 0;
    FChunks.Quotes = 0;
    FChunks.Base = block.data();
    FChunks.Size = block.size();
    FChunks.Id = blockId;
  }
  TBlockMasks masks(FChunks, FDelimiterLead, FQuoteLead, false, from);
  // The line's end and its quotes come from the bitmaps; its fields from a walk over them.
  line.End = masks.Next(from, block.size(), kBreak);
  // A plain split leaves no quote open, so its quotes pair up: only a line it refuses counts them.
  line.OddQuotes = false;
  if (SplitPlain(masks, block.data(), from, line.End, values, line.Fields)) return true;
  Begin();
  line.OddQuotes = !FQuote.empty() && masks.QuotesBetween(from, line.End) % 2 == 1;
  if (line.OddQuotes && !splitOddLines) return false;
  std::size_t end = 0;
  if (!Walk(masks, block.data(), line.End, from, 0, end)) {
    Begin();
    return false;
  }
  line.Fields = FieldCount();
  if (values.size() < line.Fields) values.resize(line.Fields);
  FieldsInto(block.substr(from), values.data());
  return true;
}

// The fields of b[from, end) found from the bitmaps alone: the delimiters outside quotes (quotes
// pair up, a doubled quote counting twice) cut the line, and each piece is checked to be a plain
// value or one quoted whole. The views go straight to values[0 .. fieldCount). False, with nothing
// decided, for anything the walk alone does right (control characters, blanks before a value, a
// quote inside a value, no delimiter).
template <class TMasks>
bool TFieldSplitter::SplitPlain(TMasks& masks, const char* b, std::size_t from, std::size_t end,
                                std::vector<std::string_view>& values, std::size_t& fieldCount) {
  if (FDelimiter.empty() || from == end) return false;
  const bool hasQuote = !FQuote.empty();
  const char quote = FQuoteLead;
  std::size_t count = 0;
  std::string_view* fields = values.data();
  // Unquoted values are never longer than the line: with this room they never move.
  if (FUnescaped.capacity() < end - from) FUnescaped.reserve(end - from);
  // A piece [s, e) holding quotes: one quoted value, its inner quotes doubled. It touches no
  // local of the loop, so that the field count stays in a register.
  const auto quotedPiece = [this, b, quote, &masks](std::size_t s, std::size_t e, std::string_view& field) {
    if (e - s < 2 || b[s] != quote || b[e - 1] != quote) return false;
    const std::size_t last = e - 1;
    const std::size_t start = FUnescaped.size();
    std::size_t segment = s + 1;
    for (std::size_t q = masks.Next(s + 1, last, kQuote); q < last;) {
      if (q + 1 >= last || b[q + 1] != quote) {
        FUnescaped.resize(start);
        return false;
      }
      FUnescaped.append(b + segment, q + 1 - segment);
      segment = q + 2;
      q = segment < last ? masks.Next(segment, last, kQuote) : last;
    }
    if (start == FUnescaped.size() && segment == s + 1) {
      field = std::string_view(b + s + 1, last - s - 1);
    } else {
      FUnescaped.append(b + segment, last - segment);
      field = std::string_view(FUnescaped.data() + start, FUnescaped.size() - start);
    }
    return true;
  };

  std::size_t fieldStart = from;
  bool quoteSeen = false;        // a quote in the piece, in chunks before the current one
  std::uint64_t inside = 0;      // all ones while the scan is between an opening and a closing quote
  std::uint64_t startCarry = 0;  // bit 0: a piece starts at the chunk's first byte
  for (std::size_t chunk = from >> 6; (chunk << 6) < end; ++chunk) {
    // A chunk ends at most 64 pieces.
    if (values.size() < count + 65) {
      values.resize(values.size() * 2 + 65);
      fields = values.data();
    }
    const TMasks64& m = masks.At(chunk << 6);
    const std::size_t base = chunk << 6;
    std::uint64_t range = ~std::uint64_t{0};
    if (from > base) range &= ~std::uint64_t{0} << (from - base);
    if (end - base < 64) range &= (std::uint64_t{1} << (end - base)) - 1;
    if ((m.Stop & ~m.Delimiter & range) != 0) return false;
    const std::uint64_t quotes = hasQuote ? m.Quote & range : 0;
    // Bit i: an odd number of quotes up to and including i.
    std::uint64_t odd = quotes;
    odd ^= odd << 1;
    odd ^= odd << 2;
    odd ^= odd << 4;
    odd ^= odd << 8;
    odd ^= odd << 16;
    odd ^= odd << 32;
    odd ^= inside;
    inside = (odd >> 63) != 0 ? ~std::uint64_t{0} : 0;
    std::uint64_t cuts = m.Delimiter & range & ~odd;
    // A piece that begins with a blank is the walk's (blanks before a value are passed over);
    // the first bytes of the chunk's pieces are checked together.
    const std::uint64_t lineStart = from >= base ? std::uint64_t{1} << (from - base) : 0;
    if ((m.Blank & ((cuts << 1) | startCarry | lineStart) & range) != 0) return false;
    startCarry = cuts >> 63;
    // The quotes of the current piece and of those after it in this chunk.
    std::uint64_t pending = fieldStart > base ? quotes & (~std::uint64_t{0} << (fieldStart - base)) : quotes;
    while (cuts != 0) {
      if (!quoteSeen) {
        // The cuts before the next quote end plain pieces.
        const std::uint64_t before = pending != 0 ? (pending & (0 - pending)) - 1 : ~std::uint64_t{0};
        for (std::uint64_t plain = cuts & before; plain != 0; plain &= plain - 1) {
          const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(plain));
          fields[count++] = std::string_view(b + fieldStart, at - fieldStart);
          fieldStart = at + 1;
        }
        cuts &= ~before;
        if (cuts == 0) break;
      }
      // This cut ends a piece that holds quotes.
      const std::uint64_t cut = cuts & (0 - cuts);
      const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(cuts));
      cuts &= cuts - 1;
      const std::uint64_t mine = pending & (cut - 1);
      const std::uint64_t others = mine & (mine - 1);
      pending &= ~((cut << 1) - 1);
      if (!quoteSeen && (others & (others - 1)) == 0 && fieldStart + 2 <= at && b[fieldStart] == quote &&
          b[at - 1] == quote) {
        // Quoted, its two quotes the first and last byte: the common quoted value.
        fields[count++] = std::string_view(b + fieldStart + 1, at - fieldStart - 2);
      } else if (quotedPiece(fieldStart, at, fields[count])) {
        ++count;
      } else {
        return false;
      }
      fieldStart = at + 1;
      quoteSeen = false;
    }
    quoteSeen = quoteSeen || pending != 0;
  }
  if (inside != 0) return false;
  if (!quoteSeen) {
    fields[count++] = std::string_view(b + fieldStart, end - fieldStart);
  } else if (quotedPiece(fieldStart, end, fields[count])) {
    ++count;
  } else {
    return false;
  }
  fieldCount = count;
  // The fields are the caller's now; what the splitter held is gone (its unquoted values stay).
  FFieldCount = 0;
  FState = TState::FieldStart;
  FDelimiterEnd = kNone;
  FPos = 0;
  return true;
}

// Splits b[origin + pos, n); the fields are kept relative to origin. False when a quoted value
// is open at n (textEnd is then where it began).
template <class TMasks>
bool TFieldSplitter::Walk(TMasks& masks, const char* b, std::size_t n, std::size_t origin, std::size_t pos,
                          std::size_t& textEnd) {
  const bool hasDelimiter = !FDelimiter.empty();
  const bool hasQuote = !FQuote.empty();
  const char quoteChar = FQuoteLead;
  std::size_t i = origin + pos;
  std::size_t delimiterEnd = FDelimiterEnd == kNone ? kNone : FDelimiterEnd + origin;

  // The bitmaps of the current chunk, kept in locals.
  std::size_t chunk = static_cast<std::size_t>(-1);
  std::uint64_t stopBits = 0;
  std::uint64_t delimiterBits = 0;
  std::uint64_t quoteBits = 0;
  std::uint64_t blankBits = 0;
  const auto enter = [&](std::size_t at) {
    if ((at >> 6) == chunk) return;
    const TMasks64& m = masks.At(at);
    chunk = at >> 6;
    stopBits = m.Stop;
    delimiterBits = m.Delimiter;
    quoteBits = m.Quote;
    blankBits = m.Blank;
  };
  const auto bit = [](std::uint64_t bits, std::size_t at) { return ((bits >> (at & 63)) & 1) != 0; };

  TField* fields = FFields.data();
  std::size_t count = FFieldCount;
  std::size_t capacity = FFields.size();
  const auto push = [&](std::size_t raw, std::size_t offset, std::size_t length, bool unescaped) {
    if (count == capacity) {
      GrowFields();
      fields = FFields.data();
      capacity = FFields.size();
    }
    fields[count++] = {raw - origin, unescaped ? offset : offset - origin, length, unescaped};
  };
  // A finished text ends at `last`; an unfinished one is taken up again at `at`.
  const auto stop = [&](TState state, std::size_t at, bool finished, std::size_t last) {
    FFieldCount = count;
    FDelimiterEnd = delimiterEnd == kNone ? kNone : delimiterEnd - origin;
    FState = state;
    FRawStart = FValueStart = at - origin;
    textEnd = finished ? last : at;
    FPos = textEnd - origin;
    return finished;
  };

  for (;;) {
    // At the start of a value.
    if (i == n) return stop(TState::FieldStart, i, true, i);
    enter(i);
    if (bit(blankBits, i)) {
      i = masks.Next(i, n, kNotBlank);
      if (i == n) return stop(TState::FieldStart, i, true, i);
      enter(i);
    }
    std::size_t next;
    if (hasQuote && bit(quoteBits, i)) {
      std::size_t close = i + 1 < n ? masks.Next(i + 1, n, kQuote) : n;
      if (close == n) return stop(TState::FieldStart, i, false, i);
      if (close + 1 < n && b[close + 1] == quoteChar) {
        // Doubled quotes: the content is copied with each pair made one quote.
        const std::size_t unescapedStart = FUnescaped.size();
        std::size_t segment = i + 1;
        for (;;) {
          FUnescaped.append(b + segment, close + 1 - segment);
          segment = close + 2;
          close = segment < n ? masks.Next(segment, n, kQuote) : n;
          if (close == n) {
            FUnescaped.resize(unescapedStart);
            return stop(TState::FieldStart, i, false, i);
          }
          if (close + 1 == n || b[close + 1] != quoteChar) break;
        }
        FUnescaped.append(b + segment, close - segment);
        push(i, unescapedStart, FUnescaped.size() - unescapedStart, true);
      } else {
        push(i, i + 1, close - i - 1, false);
      }
      next = close + 1;
      if (next == n) return stop(TState::AfterValue, next, true, next);
      enter(next);
    } else {
      const std::uint64_t ahead = stopBits & (~std::uint64_t{0} << (i & 63));
      std::size_t end =
          ahead != 0 ? (chunk << 6) + static_cast<std::size_t>(__builtin_ctzll(ahead)) : masks.Next(i, n, kStop);
      if (end >= n) return stop(TState::Unquoted, i, true, n);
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
      next = masks.Next(next, n, kNotBlank);
      if (next == n) return stop(TState::AfterValue, next, true, next);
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
