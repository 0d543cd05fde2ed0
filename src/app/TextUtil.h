#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvina {

// Small text helpers shared by option objects, the row loop and the executor.

// Without blanks, tabs and line breaks at both ends.
inline std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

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

}  // namespace corvina
