/*
 * String helpers for UTF-8 text: replacement of the first or of every occurrence, one level of
 * dequoting, and counting or locating code points by skipping continuation bytes.
 */
#include "formats/FormatText.h"

namespace corvina::formats {

bool ReplaceFirst(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return false;
  const std::size_t at = s.find(from);
  if (at == std::string::npos) return false;
  s.replace(at, from.size(), to);
  return true;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::size_t at = s.find(from);
  while (at != std::string::npos) {
    s.replace(at, from.size(), to);
    // The search resumes after the inserted text, so a replacement that contains the search text
    // cannot loop: "a" to "aa" on "aa" gives "aaaa".
    at = s.find(from, at + to.size());
  }
}

void DequoteInPlace(std::string& s, char quote) {
  if (s.empty() || s.front() != quote || s.back() != quote) return;
  if (s.size() == 1) {
    s.clear();
    return;
  }
  std::size_t out = 0;
  const std::size_t end = s.size() - 1;
  // Compacts in place, and out never passes in; 'it''s' becomes it's.
  for (std::size_t in = 1; in < end; ++in) {
    s[out++] = s[in];
    if (s[in] == quote && in + 1 < end && s[in + 1] == quote) ++in;
  }
  s.resize(out);
}

namespace {
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::size_t CharCount(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) {
    if (!IsContinuation(c)) ++n;
  }
  return n;
}

std::size_t OffsetOfLastChars(std::string_view s, std::size_t chars) {
  std::size_t at = s.size();
  for (std::size_t counted = 0; counted < chars; ++counted) {
    if (at == 0) return std::string_view::npos;
    --at;
    while (at > 0 && IsContinuation(s[at])) --at;
  }
  return at;
}

}  // namespace corvina::formats
