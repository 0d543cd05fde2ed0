#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Small text routines shared by the date and number code. Values are UTF-8; letters are folded
// in ASCII only, so the results never depend on a locale.
namespace corvina::formats {

// Characters up to and including the space count as blank, as the trimming routines treat them.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

inline std::string_view TrimView(std::string_view s) {
  std::size_t first = 0;
  std::size_t last = s.size();
  while (first < last && IsBlank(s[first])) ++first;
  while (last > first && IsBlank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

inline void TrimInPlace(std::string& s) {
  std::size_t last = s.size();
  while (last > 0 && IsBlank(s[last - 1])) --last;
  s.resize(last);
  std::size_t first = 0;
  while (first < s.size() && IsBlank(s[first])) ++first;
  s.erase(0, first);
}

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline void AsciiUpperInPlace(std::string& s) {
  for (char& c : s) c = AsciiUpper(c);
}
inline void AsciiLowerInPlace(std::string& s) {
  for (char& c : s) c = AsciiLower(c);
}
inline std::string AsciiUpperCopy(std::string_view s) {
  std::string r(s);
  AsciiUpperInPlace(r);
  return r;
}
inline std::string AsciiLowerCopy(std::string_view s) {
  std::string r(s);
  AsciiLowerInPlace(r);
  return r;
}

bool EqualsNoCase(std::string_view a, std::string_view b);

inline bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
inline bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
inline bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Replaces the first occurrence; an empty search text is never found.
bool ReplaceFirst(std::string& s, std::string_view from, std::string_view to);
void ReplaceAll(std::string& s, std::string_view from, std::string_view to);

// One level of quoting: a value that begins and ends with the quote loses both, and doubled
// quotes inside are halved; any other value stays as it is.
void DequoteInPlace(std::string& s, char quote);

// Counts code points (bytes that do not continue a sequence).
std::size_t CharCount(std::string_view s);
// Byte offset at which the last `chars` code points begin, or npos when the text is shorter.
std::size_t OffsetOfLastChars(std::string_view s, std::size_t chars);

}  // namespace corvina::formats
