#include "base/CmdLineParams.h"
#include "base/TextUtil.h"

#include <algorithm>
#include <cctype>

namespace corvina {

namespace {

bool IsTrimmed(unsigned char c) { return c <= ' '; }

// Position just past a quoted SQL literal starting at `open`, or npos when it does not end.
std::size_t SkipLiteral(const std::string& sql, std::size_t open) {
  const char quote = sql[open];
  for (std::size_t i = open + 1; i < sql.size(); ++i) {
    if (sql[i] == '\\') {
      ++i;
    } else if (sql[i] == quote) {
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        ++i;
      } else {
        return i + 1;
      }
    }
  }
  return std::string::npos;
}

// End of `word` (lower case, words separated by single blanks in it) when the text at `pos`
// spells it with any run of blanks between its words; npos otherwise.
std::size_t MatchWords(const std::string& lower, std::size_t pos, const std::string& words) {
  std::size_t i = pos;
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (words[w] == ' ') {
      if (i >= lower.size() || !std::isspace(static_cast<unsigned char>(lower[i]))) return std::string::npos;
      while (i < lower.size() && std::isspace(static_cast<unsigned char>(lower[i]))) ++i;
    } else {
      if (i >= lower.size() || lower[i] != words[w]) return std::string::npos;
      ++i;
    }
  }
  return i;
}

// Masks every quoted literal that follows the keywords (after blanks and an optional "(").
std::string MaskAfter(const std::string& sql, const std::string& keywords) {
  const std::string lower = LowerAscii(sql);
  std::string out;
  std::size_t pos = 0;
  std::size_t scan = 0;
  while (scan < sql.size()) {
    const std::size_t hit = lower.find(keywords.substr(0, keywords.find(' ')), scan);
    if (hit == std::string::npos) break;
    std::size_t i = MatchWords(lower, hit, keywords);
    if (i == std::string::npos) {
      scan = hit + 1;
      continue;
    }
    while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
    if (i < sql.size() && (sql[i] == '\'' || sql[i] == '"')) {
      const std::size_t end = SkipLiteral(sql, i);
      out.append(sql, pos, i - pos);
      out += sql[i];
      out += "********";
      if (end != std::string::npos) out += sql[i];
      pos = end == std::string::npos ? sql.size() : end;
      scan = pos;
    } else {
      scan = i;
    }
  }
  out.append(sql, pos, std::string::npos);
  return out;
}

}  // namespace

std::string TCmdLineParams::TrimValue(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsTrimmed(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && IsTrimmed(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::string TCmdLineParams::NameOf(std::string_view arg) {
  const std::size_t eq = arg.find('=');
  return eq == std::string_view::npos ? std::string() : TrimValue(arg.substr(0, eq));
}

bool TCmdLineParams::Has(std::string_view name) const {
  const std::string wanted = LowerAscii(name);
  return std::any_of(FArgs.begin(), FArgs.end(), [&](const std::string& a) {
    const std::string n = NameOf(a);
    return !n.empty() && LowerAscii(n) == wanted;
  });
}

std::string TCmdLineParams::Value(std::string_view name) const {
  const std::string wanted = LowerAscii(name);
  for (const auto& arg : FArgs) {
    const std::string n = NameOf(arg);
    if (!n.empty() && LowerAscii(n) == wanted) return TrimValue(std::string_view(arg).substr(arg.find('=') + 1));
  }
  return {};
}

std::string TCmdLineParams::ConnectionValue(std::string_view name) const {
  const std::string prefixed = "mysql_" + std::string(name);
  if (Has(prefixed)) return Value(prefixed);
  return Value(name);
}

bool TCmdLineParams::HasConnectionValue(std::string_view name) const {
  return Has("mysql_" + std::string(name)) || Has(name);
}

bool TCmdLineParams::HasConnectionParams() const {
  return std::any_of(FArgs.begin(), FArgs.end(), [](const std::string& a) {
    const std::string n = LowerAscii(NameOf(a));
    return n.find("database") != std::string::npos || n.find("server") != std::string::npos;
  });
}

bool TCmdLineParams::HasFlag(std::string_view flag) const {
  return std::any_of(FArgs.begin(), FArgs.end(), [&](const std::string& a) { return a == flag; });
}

std::string MaskSqlPasswords(const std::string& sql) {
  return MaskAfter(MaskAfter(sql, "identified by"), "password");
}

}  // namespace corvina
