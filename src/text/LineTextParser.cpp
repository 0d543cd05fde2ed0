/*
 * Splits text into fields, with a resumable state machine over UTF-8 bytes and the byte-search
 * helpers it uses. TFieldSplitter sorts each byte through a 256-entry class table that
 * BuildClasses fills after SetChars. Begin resets the splitter, Scan moves on from FPos over a
 * text that may have grown, and Invalidate winds the scan back to the field a change falls in.
 * Fields are stored as offsets into the text or into FUnescaped, which holds quoted values whose
 * doubled quotes were made single. FieldsInto turns them into views and adds any value still open.
 */
#include "text/LineTextParser.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Errors.h"

namespace corvina {

namespace {

// Bits of FClass, which can combine: NUL, for example, carries all three.
constexpr std::uint8_t kSkip = 1;  // passed over before a value and after one
constexpr std::uint8_t kStop = 2;  // may end an unquoted value
constexpr std::uint8_t kCtl = 4;   // a control character that ends an unquoted value

}  // namespace

// Takes one, two or three bytes by range. For example, 0xE9 gives 0xC3 0xA9. Every code from 0x800
// up, a lone surrogate half included, takes three bytes, because only one 16-bit unit is seen.
std::string CharToUtf8(char16_t c) {
  std::string bytes;
  const auto code = static_cast<std::uint32_t>(c);
  if (code == 0) return bytes;
  if (code < 0x80) {
    bytes += static_cast<char>(code);
  } else if (code < 0x800) {
    bytes += static_cast<char>(0xC0 | (code >> 6));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes += static_cast<char>(0xE0 | (code >> 12));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// Byte search. Reads only inside [begin, end): near the end the last 16 bytes are loaded and the
// bytes before p masked off.

namespace {

#if defined(__SSE2__)
// Bit i of the result is set when p[i] equals the needle; the 16 bytes are read unaligned.
inline unsigned EqualMask(const char* p, __m128i needle) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, needle)));
}

// The delimiter's first byte, or any byte below 32.
inline unsigned StopMask(const char* p, __m128i delimiter) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i limit = _mm_set1_epi8(31);
  // For unsigned bytes, max(v, 31) == 31 holds only for 0 to 31. This gives the below-32 test
  // without an unsigned compare. Tab, line feed and carriage return are reported too, and the
  // caller sorts them out with the class table.
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, limit), limit);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, delimiter))));
}

// Steps 16 bytes at a time from p. A shorter tail is read by loading the last 16 bytes of the
// whole range, which lie inside it because the range is at least 16 long. The returned pointer is
// the first set lane, or end when none is set.
template <class TMask>
inline const char* FindFirstMasked(const char* begin, const char* p, const char* end, TMask mask) {
  while (end - p >= 16) {
    const unsigned bits = mask(p);
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 16;
  }
  if (p == end) return end;
  if (end - begin >= 16) {
    const char* last = end - 16;
    // The shift drops the lanes before p. With end - p = 5, last is end - 16 and the shift is 11,
    // so bit 0 becomes p.
    const unsigned bits = mask(last) >> (p - last);
    return bits != 0 ? p + __builtin_ctz(bits) : end;
  }
  return nullptr;  // too short for a load: the caller scans byte by byte
}
#endif

// Gives the first byte equal to byte in [p, end), or end. The scalar loop takes ranges under 16
// bytes, where the vector search returns nullptr, and takes all input in builds without SSE2.
const char* FindByte(const char* begin, const char* p, const char* end, char byte) {
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(byte);
  if (const char* hit = FindFirstMasked(begin, p, end, [needle](const char* at) { return EqualMask(at, needle); })) {
    return hit;
  }
#else
  (void)begin;
#endif
  for (; p < end; ++p) {
    if (*p == byte) return p;
  }
  return end;
}

// The first byte that may end an unquoted value: the delimiter's first byte or a byte below 32.
const char* FindStopCandidate(const char* begin, const char* p, const char* end, char delimiterLead) {
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(delimiterLead);
  if (const char* hit = FindFirstMasked(begin, p, end, [needle](const char* at) { return StopMask(at, needle); })) {
    return hit;
  }
#else
  (void)begin;
#endif
  for (; p < end; ++p) {
    if (*p == delimiterLead || static_cast<unsigned char>(*p) < 32) return p;
  }
  return end;
}

}  // namespace

// A pattern of several bytes is counted without overlap, because each search resumes after the
// previous match: "aa" in "aaaa" counts 2.
std::size_t CountOccurrences(std::string_view text, std::string_view bytes) {
  if (bytes.empty()) return 0;
  std::size_t count = 0;
  if (bytes.size() > 1) {
    for (std::size_t pos = text.find(bytes); pos != std::string_view::npos; pos = text.find(bytes, pos + bytes.size())) {
      ++count;
    }
    return count;
  }
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__)
  // Matches are summed per byte lane (at most 255 rounds) and the lanes added up by SAD.
  const __m128i needle = _mm_set1_epi8(bytes[0]);
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 16) {
    __m128i lanes = zero;
    for (int round = 0; round < 255 && end - p >= 16; ++round, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // A match compares as 0xFF, which is minus one, so subtracting it adds one to that lane.
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, needle));
    }
    // SAD against zero adds the eight lanes of each half into a count in that half's low bits; the
    // two halves are then read and summed.
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  // Counts the tail under 16 bytes, or the whole text when SSE2 is absent.
  for (; p < end; ++p) count += *p == bytes[0] ? 1 : 0;
  return count;
}

// ---------------------------------------------------------------------------------------------
// TFieldSplitter

TFieldSplitter::TFieldSplitter() { BuildClasses(); }

// The table is rebuilt only when the UTF-8 bytes of either character change. Fields already
// scanned are left as they are, and Parse calls Begin right after.
void TFieldSplitter::SetChars(char16_t delimiter, char16_t quoteChar) {
  std::string delimiterBytes = CharToUtf8(delimiter);
  std::string quoteBytes = CharToUtf8(quoteChar);
  if (delimiterBytes == FDelimiter && quoteBytes == FQuote) return;
  FDelimiter = std::move(delimiterBytes);
  FQuote = std::move(quoteBytes);
  BuildClasses();
}

// Starts from the fixed control-character classes, then adds the delimiter's lead byte as a stop.
// The fast path needs a delimiter and a quote of at most one byte each, neither of them a blank,
// and the two must differ. A space delimiter (code 32, a blank) therefore sends every Scan to the
// state machine.
void TFieldSplitter::BuildClasses() {
  for (int c = 0; c < 256; ++c) {
    std::uint8_t cls = 0;
    // NUL is treated like the other control characters: it ends a value and is passed over,
    // so a record never loses the text behind it.
    if (c != 9 && c <= 32) cls |= kSkip;
    // Tab, line feed and carriage return stay inside an unquoted value. Line feed and carriage
    // return are still passed over around a value; tab never is.
    if (c < 32 && c != 9 && c != 10 && c != 13) cls |= kStop | kCtl;
    FClass[c] = cls;
  }
  FDelimiterLead = FDelimiter.empty() ? '\0' : FDelimiter[0];
  FQuoteLead = FQuote.empty() ? '\0' : FQuote[0];
  const auto blank = [this](char c) { return (FClass[static_cast<unsigned char>(c)] & kSkip) != 0; };
  FFastPath = FDelimiter.size() <= 1 && FQuote.size() <= 1 && !(FDelimiter.size() == 1 && blank(FDelimiterLead)) &&
              !(FQuote.size() == 1 && blank(FQuoteLead)) && (FDelimiter.empty() || FDelimiter != FQuote);
  // Only the first byte is marked. For a longer delimiter, Unquoted checks the rest with
  // IsDelimiterAt.
  if (!FDelimiter.empty()) FClass[static_cast<unsigned char>(FDelimiterLead)] |= kStop;
}

// FFields keeps its size so the next text reuses it; with FPos at 0, the next Scan starts from the
// beginning.
void TFieldSplitter::Begin() {
  FFieldCount = 0;
  FUnescaped.clear();
  FState = TState::FieldStart;
  FPos = 0;
  FUnescaping = false;
  FDelimiterEnd = kNone;
}

// Growth runs 0, 16, 48, 112 and so on, so the first push into an empty vector finds room.
void TFieldSplitter::GrowFields() { FFields.resize(FFields.size() * 2 + 16); }

// Compares the rest of the bytes only after the lead byte matches. A delimiter cut off by end does
// not match.
inline bool TFieldSplitter::IsDelimiterAt(const char* p, const char* end) const {
  const std::size_t n = FDelimiter.size();
  if (n == 0 || static_cast<std::size_t>(end - p) < n || *p != FDelimiterLead) return false;
  return n == 1 || std::memcmp(p + 1, FDelimiter.data() + 1, n - 1) == 0;
}

inline bool TFieldSplitter::IsQuoteAt(const char* p, const char* end) const {
  const std::size_t n = FQuote.size();
  if (n == 0 || static_cast<std::size_t>(end - p) < n || *p != FQuoteLead) return false;
  return n == 1 || std::memcmp(p + 1, FQuote.data() + 1, n - 1) == 0;
}

// The fast path is tried only at a field start, where no value is open. When it returns false
// because a quote was left open, it has set the state to that value's start, and the state machine
// goes on from there.
void TFieldSplitter::Scan(std::string_view text) {
  // Only a finished fast scan that began at offset 0 sets a quote count.
  FScannedQuotes = kNone;
  if (FFastPath && FState == TState::FieldStart && ScanFast(text)) return;
  if (FDelimiter.size() <= 1 && FQuote.size() <= 1) {
    ScanText<true>(text);
  } else {
    ScanText<false>(text);
  }
}

// One pass of the state machine over the text not scanned yet. The hot state lives in locals and
// goes back to the members when the text ends. A quote directly at the end of the text closes
// its value: a record only ever continues with a line break, never with a second quote.
template <bool kSingleByte>
void TFieldSplitter::ScanText(std::string_view text) {
  const char* const base = text.data();
  const char* const end = base + text.size();
  // Resumes at FPos. The offsets in FFields and the saved state refer to the earlier text, so text
  // must extend it.
  const char* p = base + FPos;
  TState state = FState;
  std::size_t rawStart = FRawStart;
  std::size_t valueStart = FValueStart;
  std::size_t count = FFieldCount;
  const char delimiterLead = FDelimiterLead;
  const char quoteLead = FQuoteLead;
  const std::size_t delimiterLength = FDelimiter.size();
  const std::size_t quoteLength = FQuote.size();
  const std::uint8_t* const cls = FClass;

  const auto skippable = [cls](char c) { return (cls[static_cast<unsigned char>(c)] & kSkip) != 0; };
  const auto isDelimiter = [&](const char* at) {
    if constexpr (kSingleByte) {
      return delimiterLength != 0 && at < end && *at == delimiterLead;
    } else {
      return IsDelimiterAt(at, end);
    }
  };
  const auto isQuote = [&](const char* at) {
    if constexpr (kSingleByte) {
      return quoteLength != 0 && at < end && *at == quoteLead;
    } else {
      return IsQuoteAt(at, end);
    }
  };
  // Each field keeps where its raw value began, so that Invalidate can find the field a change
  // falls in.
  const auto push = [&](std::size_t offset, std::size_t length, bool unescaped) {
    if (count == FFields.size()) GrowFields();
    FFields[count++] = {rawStart, offset, length, unescaped};
  };

  for (;;) {
    switch (state) {
      case TState::FieldStart: {
        while (p < end && skippable(*p)) ++p;
        // A text that ends among blanks stays at FieldStart, and FieldCount then adds an empty
        // value only when a delimiter was passed.
        if (p == end) goto done;
        rawStart = static_cast<std::size_t>(p - base);
        if (isQuote(p)) {
          p += quoteLength;
          valueStart = static_cast<std::size_t>(p - base);
          FUnescaping = false;
          state = TState::Quoted;
          continue;
        }
        valueStart = rawStart;
        state = TState::Unquoted;
        [[fallthrough]];
      }
      case TState::Unquoted: {
        for (;;) {
          p = FindStopCandidate(base, p, end, delimiterLead);
          // The value stays open in state Unquoted, and a later Scan over a longer text extends
          // it.
          if (p == end) goto done;
          const std::uint8_t c = cls[static_cast<unsigned char>(*p)];
          // A control byte always stops the value, and so does the lead of a single-byte
          // delimiter. A longer delimiter must match in full.
          if ((c & kStop) != 0 && ((c & kCtl) != 0 || kSingleByte || IsDelimiterAt(p, end))) break;
          ++p;  // tab, line feed, carriage return, or the first byte of a longer delimiter
        }
        // The value runs up to the stop, so spaces before a delimiter stay in it: "a ,b" gives "a
        // " and "b".
        push(valueStart, static_cast<std::size_t>(p - base) - valueStart, false);
        state = TState::AfterValue;
        continue;
      }
      case TState::Quoted: {
        for (;;) {
          // Only the quote's lead byte is searched for; isQuote checks a quote of several bytes.
          const char* q = FindByte(base, p, end, quoteLead);
          if (q == end) {
            // The copy of an open escaped value is flushed up to the text's end, and FSegmentStart
            // follows it there, so the next Scan appends only new bytes.
            if (FUnescaping) {
              FUnescaped.append(base + FSegmentStart, end);
              FSegmentStart = text.size();
            }
            p = end;
            goto done;
          }
          if (!isQuote(q)) {
            p = q + 1;
            continue;
          }
          const char* after = q + quoteLength;
          // A quote followed directly by another is an escaped quote. The value is then copied
          // into FUnescaped from its start, one quote kept for each pair: "a""b" yields a"b.
          if (isQuote(after)) {
            if (!FUnescaping) {
              FUnescaping = true;
              FUnescapedStart = FUnescaped.size();
              FSegmentStart = valueStart;
            }
            FUnescaped.append(base + FSegmentStart, after);  // content and one quote of the pair
            p = after + quoteLength;
            FSegmentStart = static_cast<std::size_t>(p - base);
            continue;
          }
          if (FUnescaping) {
            FUnescaped.append(base + FSegmentStart, q);
            push(FUnescapedStart, FUnescaped.size() - FUnescapedStart, true);
            FUnescaping = false;
          } else {
            push(valueStart, static_cast<std::size_t>(q - base) - valueStart, false);
          }
          p = after;
          break;
        }
        state = TState::AfterValue;
        [[fallthrough]];
      }
      case TState::AfterValue: {
        while (p < end && skippable(*p)) ++p;
        if (p == end) goto done;
        // Anything other than a delimiter after a value starts a new field anyway: "ab"c gives ab
        // and c.
        if (isDelimiter(p)) {
          p += delimiterLength;
          // Lets FieldCount report an empty last field when the text ends right after this
          // delimiter.
          FDelimiterEnd = static_cast<std::size_t>(p - base);
        }
        state = TState::FieldStart;
        continue;
      }
    }
  }
// Every path here has p at the end of text, so the whole text counts as scanned even when a value
// is still open.
done:
  FState = state;
  FRawStart = rawStart;
  FValueStart = valueStart;
  FFieldCount = count;
  FPos = text.size();
}

// Makes the next Scan reread from the start of the earliest field a change could affect. A change
// inside the open value restarts only that value. Otherwise the last field that starts at or
// before pos, and every field after it, are dropped. With a one-byte quote and delimiter the
// look-back is 3, so a change at 10 rewinds from the field that holds offset 7.
void TFieldSplitter::Invalidate(std::size_t changed) {
  // Decisions before the change may have looked ahead at it: a quote checks for a second one
  // behind it, and a delimiter or quote of several bytes is matched from its first byte.
  const std::size_t lookBack = 2 * FQuote.size() + FDelimiter.size();
  const std::size_t pos = changed - std::min(changed, lookBack);
  // Nothing scanned lies at or after pos, so the kept state is still valid.
  if (pos >= FPos) return;
  const bool valueOpen = FState == TState::Unquoted || FState == TState::Quoted;
  if (valueOpen && pos >= FRawStart) {
    if (FState == TState::Quoted && FUnescaping) FUnescaped.resize(FUnescapedStart);
    FUnescaping = false;
    FState = TState::FieldStart;
    FPos = FRawStart;
    return;
  }
  const auto fieldsEnd = FFields.begin() + static_cast<std::ptrdiff_t>(FFieldCount);
  // upper_bound finds the first field that starts after pos, so the one before it is the first
  // field dropped.
  const auto it = std::upper_bound(FFields.begin(), fieldsEnd, pos,
                                   [](std::size_t value, const TField& field) { return value < field.RawStart; });
  if (it == FFields.begin()) {
    // pos lies before the first field, so the scan starts over.
    Begin();
    return;
  }
  const auto first = it - 1;
  // FUnescaped is filled in field order, so cutting it at the first unescaped field dropped also
  // removes the copies of every later one.
  const auto firstUnescaped = std::find_if(first, fieldsEnd, [](const TField& field) { return field.Unescaped; });
  if (firstUnescaped != fieldsEnd) {
    FUnescaped.resize(firstUnescaped->Offset);
  } else if (FState == TState::Quoted && FUnescaping) {
    FUnescaped.resize(FUnescapedStart);
  }
  FPos = first->RawStart;
  FFieldCount = static_cast<std::size_t>(first - FFields.begin());
  FUnescaping = false;
  FState = TState::FieldStart;
  FDelimiterEnd = kNone;
}

// Adds the value still open, or an empty value after a trailing delimiter. "a," scanned to its end
// holds one field with FDelimiterEnd set, which gives 2.
std::size_t TFieldSplitter::FieldCount() const {
  std::size_t count = FFieldCount;
  if (FState == TState::Unquoted || FState == TState::Quoted) ++count;
  if (FState == TState::FieldStart && FDelimiterEnd != kNone) ++count;
  return count;
}

// out is sized first so that FieldsInto can write through a raw pointer.
void TFieldSplitter::AppendFields(std::string_view text, std::vector<std::string_view>& out) const {
  const std::size_t at = out.size();
  out.resize(at + FieldCount());
  FieldsInto(text, out.data() + at);
}

// Views into FUnescaped last only until the splitter next appends to it or clears it (Scan,
// Begin).
void TFieldSplitter::FieldsInto(std::string_view text, std::string_view* out) const {
  const char* const unescaped = FUnescaped.data();
  const char* const base = text.data();
  for (std::size_t i = 0; i < FFieldCount; ++i) {
    const TField& field = FFields[i];
    *out++ = std::string_view((field.Unescaped ? unescaped : base) + field.Offset, field.Length);
  }
  switch (FState) {
    case TState::Unquoted:
      *out = std::string_view(base + FValueStart, FPos - FValueStart);
      break;
    case TState::Quoted:
      *out = FUnescaping ? std::string_view(unescaped + FUnescapedStart, FUnescaped.size() - FUnescapedStart)
                         : std::string_view(base + FValueStart, FPos - FValueStart);
      break;
    case TState::FieldStart:
      // Only skippable characters followed the last delimiter: an empty last value, as when the
      // delimiter is the very last character.
      if (FDelimiterEnd != kNone) *out = {};
      break;
    case TState::AfterValue:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// TLineTextParser

void TLineTextParser::Parse() {
  // Each call rescans the whole text from its start. The views in FValues point into FText and
  // into the splitter's copy buffer.
  FSplitter.SetChars(FDelimiter, FQuoteChar);
  FSplitter.Begin();
  FSplitter.Scan(FText);
  FValues.clear();
  FSplitter.AppendFields(FText, FValues);
}

}  // namespace corvina
