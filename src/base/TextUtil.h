#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

// The one set of small text helpers of the system. Letters are folded in ASCII only, so results
// never depend on a locale (the desktop toolkit changes the C locale); other bytes, UTF-8
// letters among them, stay as they are.

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline void LowerAsciiInPlace(std::string& text) {
  for (char& c : text) c = AsciiLower(c);
}
inline void UpperAsciiInPlace(std::string& text) {
  for (char& c : text) c = AsciiUpper(c);
}
inline std::string LowerAscii(std::string_view text) {
  std::string out(text);
  LowerAsciiInPlace(out);
  return out;
}
inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  UpperAsciiInPlace(out);
  return out;
}

// Equal without regard to ASCII case.
inline bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}
// Begins with the prefix, without regard to ASCII case.
inline bool StartsWithTextAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
inline bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
inline bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Blank: every byte up to and including the space, control characters among them.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

inline std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}
inline std::string TrimCopy(std::string_view text) { return std::string(TrimView(text)); }
inline void TrimInPlace(std::string& text) {
  const std::string_view trimmed = TrimView(text);
  const std::size_t first = static_cast<std::size_t>(trimmed.data() - text.data());
  text.resize(first + trimmed.size());
  text.erase(0, first);
}
// Without the given characters at both ends, for formats that name their own blanks.
inline std::string_view TrimChars(std::string_view text, std::string_view chars) {
  const std::size_t first = text.find_first_not_of(chars);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

// Without blanks, tabs and line breaks at both ends.
inline std::string Trimmed(const std::string& text) { return std::string(TrimChars(text, " \t\r\n")); }

// Every part between separators, empty ones included ("" gives one empty part).
inline std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The parts with the separator between them.
inline std::string JoinText(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

// Digits with an optional fraction after the separator and an optional exponent ("12", "1.5",
// ".5", "3.", "1e-3"), nothing else: no sign, no blanks, no thousands separators.
inline bool IsUnsignedDecimal(std::string_view text, char decimalSeparator) {
  std::size_t i = 0;
  std::size_t digits = 0;
  const auto skipDigits = [&] {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  };
  skipDigits();
  if (i < text.size() && text[i] == decimalSeparator) {
    ++i;
    skipDigits();
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t mantissaDigits = digits;
    skipDigits();
    if (digits == mantissaDigits) return false;
  }
  return i == text.size();
}

// The first n code points of a UTF-8 text.
inline std::string CutCharacters(const std::string& text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == n) return text.substr(0, i);
    ++chars;
  }
  return text;
}

// The number of code points of a UTF-8 text.
inline std::size_t CodePointCount(std::string_view text) {
  std::size_t chars = 0;
  for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return chars;
}

// A list for a message: at most `shown` items joined by the separator, then "… and N more", so a
// message about thousands of rows stays readable.
inline constexpr std::size_t kListedItems = 20;
inline std::string CappedList(const std::vector<std::string>& items, const std::string& separator,
                              std::size_t shown = kListedItems) {
  std::string text;
  const std::size_t n = items.size() < shown ? items.size() : shown;
  for (std::size_t i = 0; i < n; ++i) text += separator + items[i];
  if (items.size() > n) text += separator + "\u2026 and " + std::to_string(items.size() - n) + " more";
  return text;
}

// A value for a message, cut after `limit` bytes (never inside a UTF-8 character) with its size.
inline std::string ShortValueText(const std::string& value, std::size_t limit = 200) {
  if (value.size() <= limit) return value;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return value.substr(0, end) + "\u2026 (" + std::to_string(value.size()) + " bytes)";
}

}  // namespace corvina
