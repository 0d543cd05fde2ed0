#include "text/LineTextParser.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "app/Errors.h"

namespace corvina {

namespace {

constexpr std::uint8_t kSkip = 1;  // passed over before a value and after one
constexpr std::uint8_t kStop = 2;  // may end an unquoted value
constexpr std::uint8_t kCtl = 4;   // a control character that ends an unquoted value

}  // namespace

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
// TFieldSplitter

TFieldSplitter::TFieldSplitter() { BuildClasses(); }

void TFieldSplitter::SetChars(char16_t delimiter, char16_t quoteChar) {
  std::string delimiterBytes = CharToUtf8(delimiter);
  std::string quoteBytes = CharToUtf8(quoteChar);
  if (delimiterBytes == FDelimiter && quoteBytes == FQuote) return;
  FDelimiter = std::move(delimiterBytes);
  FQuote = std::move(quoteBytes);
  BuildClasses();
}

void TFieldSplitter::BuildClasses() {
  for (int c = 0; c < 256; ++c) {
    std::uint8_t cls = 0;
    // NUL is treated like the other control characters: it ends a value and is passed over,
    // so a record never loses the text behind it.
    if (c != 9 && c <= 32) cls |= kSkip;
    if (c < 32 && c != 9 && c != 10 && c != 13) cls |= kStop | kCtl;
    FClass[c] = cls;
  }
  if (!FDelimiter.empty()) FClass[static_cast<unsigned char>(FDelimiter[0])] |= kStop;
}

void TFieldSplitter::Begin() {
  FFields.clear();
  FUnescaped.clear();
  FState = TState::FieldStart;
  FPos = 0;
  FUnescaping = false;
  FDelimiterEnd = kNone;
}

bool TFieldSplitter::IsDelimiterAt(const char* p, const char* end) const {
  const std::size_t n = FDelimiter.size();
  return n != 0 && static_cast<std::size_t>(end - p) >= n && std::memcmp(p, FDelimiter.data(), n) == 0;
}

bool TFieldSplitter::IsQuoteAt(const char* p, const char* end) const {
  const std::size_t n = FQuote.size();
  return n != 0 && static_cast<std::size_t>(end - p) >= n && std::memcmp(p, FQuote.data(), n) == 0;
}

const char* TFieldSplitter::FindUnquotedEnd(const char* p, const char* end) const {
  const bool singleByte = FDelimiter.size() <= 1;
  for (; p < end; ++p) {
    const std::uint8_t cls = FClass[static_cast<unsigned char>(*p)];
    if ((cls & kStop) != 0 && ((cls & kCtl) != 0 || singleByte || IsDelimiterAt(p, end))) return p;
  }
  return end;
}

// Scans quoted content from p; returns where scanning stopped. A quote directly at the end of
// the text closes the value: a record only ever continues with a line break.
const char* TFieldSplitter::ScanQuoted(const char* base, const char* p, const char* end) {
  const char lead = FQuote[0];
  const std::size_t quoteLength = FQuote.size();
  for (;;) {
    const auto* q = static_cast<const char*>(std::memchr(p, lead, static_cast<std::size_t>(end - p)));
    if (q == nullptr) {
      if (FUnescaping) {
        FUnescaped.append(base + FSegmentStart, end);
        FSegmentStart = static_cast<std::size_t>(end - base);
      }
      return end;
    }
    if (!IsQuoteAt(q, end)) {
      p = q + 1;
      continue;
    }
    const char* after = q + quoteLength;
    if (IsQuoteAt(after, end)) {
      if (!FUnescaping) {
        FUnescaping = true;
        FUnescapedStart = FUnescaped.size();
        FSegmentStart = FValueStart;
      }
      FUnescaped.append(base + FSegmentStart, after);  // content and one quote of the pair
      p = after + quoteLength;
      FSegmentStart = static_cast<std::size_t>(p - base);
      continue;
    }
    if (FUnescaping) {
      FUnescaped.append(base + FSegmentStart, q);
      FFields.push_back({FRawStart, FUnescapedStart, FUnescaped.size() - FUnescapedStart, true});
      FUnescaping = false;
    } else {
      FFields.push_back({FRawStart, FValueStart, static_cast<std::size_t>(q - base) - FValueStart, false});
    }
    FState = TState::AfterValue;
    return after;
  }
}

void TFieldSplitter::Scan(std::string_view text) {
  const char* const base = text.data();
  const char* const end = base + text.size();
  const char* p = base + FPos;
  for (;;) {
    switch (FState) {
      case TState::FieldStart: {
        while (p < end && (FClass[static_cast<unsigned char>(*p)] & kSkip) != 0) ++p;
        if (p == end) {
          FPos = text.size();
          return;
        }
        FRawStart = static_cast<std::size_t>(p - base);
        if (IsQuoteAt(p, end)) {
          p += FQuote.size();
          FValueStart = static_cast<std::size_t>(p - base);
          FUnescaping = false;
          FState = TState::Quoted;
        } else {
          FValueStart = FRawStart;
          FState = TState::Unquoted;
        }
        break;
      }
      case TState::Unquoted: {
        p = FindUnquotedEnd(p, end);
        if (p == end) {
          FPos = text.size();
          return;
        }
        FFields.push_back({FRawStart, FValueStart, static_cast<std::size_t>(p - base) - FValueStart, false});
        FState = TState::AfterValue;
        break;
      }
      case TState::Quoted: {
        p = ScanQuoted(base, p, end);
        if (FState == TState::Quoted) {
          FPos = text.size();
          return;
        }
        break;
      }
      case TState::AfterValue: {
        while (p < end && (FClass[static_cast<unsigned char>(*p)] & kSkip) != 0) ++p;
        if (p == end) {
          FPos = text.size();
          return;
        }
        if (IsDelimiterAt(p, end)) {
          p += FDelimiter.size();
          FDelimiterEnd = static_cast<std::size_t>(p - base);
        }
        FState = TState::FieldStart;
        break;
      }
    }
  }
}

void TFieldSplitter::Invalidate(std::size_t changed) {
  // Decisions before the change may have looked ahead at it: a quote checks for a second one
  // behind it, and a delimiter or quote of several bytes is matched from its first byte.
  const std::size_t lookBack = 2 * FQuote.size() + FDelimiter.size();
  const std::size_t pos = changed - std::min(changed, lookBack);
  if (pos >= FPos) return;
  const bool valueOpen = FState == TState::Unquoted || FState == TState::Quoted;
  if (valueOpen && pos >= FRawStart) {
    if (FState == TState::Quoted && FUnescaping) FUnescaped.resize(FUnescapedStart);
    FUnescaping = false;
    FState = TState::FieldStart;
    FPos = FRawStart;
    return;
  }
  const auto it = std::upper_bound(FFields.begin(), FFields.end(), pos,
                                   [](std::size_t value, const TField& field) { return value < field.RawStart; });
  if (it == FFields.begin()) {
    Begin();
    return;
  }
  const auto first = it - 1;
  const auto firstUnescaped = std::find_if(first, FFields.end(), [](const TField& field) { return field.Unescaped; });
  if (firstUnescaped != FFields.end()) {
    FUnescaped.resize(firstUnescaped->Offset);
  } else if (FState == TState::Quoted && FUnescaping) {
    FUnescaped.resize(FUnescapedStart);
  }
  FPos = first->RawStart;
  FFields.erase(first, FFields.end());
  FUnescaping = false;
  FState = TState::FieldStart;
  FDelimiterEnd = kNone;
}

std::size_t TFieldSplitter::FieldCount() const {
  std::size_t count = FFields.size();
  if (FState == TState::Unquoted || FState == TState::Quoted) ++count;
  if (FState == TState::FieldStart && FDelimiterEnd == FPos) ++count;
  return count;
}

void TFieldSplitter::AppendFields(std::string_view text, std::vector<std::string_view>& out) const {
  const std::string_view unescaped(FUnescaped);
  for (const TField& field : FFields) {
    out.push_back(field.Unescaped ? unescaped.substr(field.Offset, field.Length)
                                  : text.substr(field.Offset, field.Length));
  }
  switch (FState) {
    case TState::Unquoted:
      out.push_back(text.substr(FValueStart, FPos - FValueStart));
      break;
    case TState::Quoted:
      out.push_back(FUnescaping ? unescaped.substr(FUnescapedStart) : text.substr(FValueStart, FPos - FValueStart));
      break;
    case TState::FieldStart:
      if (FDelimiterEnd == FPos) out.emplace_back();  // a delimiter as the last character
      break;
    case TState::AfterValue:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// TLineTextParser

void TLineTextParser::Parse() {
  FSplitter.SetChars(FDelimiter, FQuoteChar);
  FSplitter.Begin();
  FSplitter.Scan(FText);
  FValues.clear();
  FSplitter.AppendFields(FText, FValues);
}

}  // namespace corvina
