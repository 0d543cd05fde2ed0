#include "base/SqlPasswordMask.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "base/TextUtil.h"

namespace corvina {

namespace {

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::string_view kMask = "********";

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$'; }
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Finds the literals that follow password keywords; the ranges are the literals' contents.
class TPasswordScan {
 public:
  explicit TPasswordScan(std::string_view sql) : FSql(sql) {}

  std::vector<std::pair<std::size_t, std::size_t>> Run() {
    const std::size_t n = FSql.size();
    for (std::size_t i = 0; i < n;) {
      if (!IsWordChar(FSql[i])) {
        ++i;
        continue;
      }
      const std::size_t end = WordEnd(i);
      const std::string word = LowerAscii(FSql.substr(i, end - i));
      if (word == "identified") {
        AfterIdentified(end);
      } else if (word.size() >= 8 && word.compare(word.size() - 8, 8, "password") == 0) {
        AfterPassword(end);
      }
      i = end;
    }
    return std::move(FRanges);
  }

 private:
  std::size_t WordEnd(std::size_t i) const {
    while (i < FSql.size() && IsWordChar(FSql[i])) ++i;
    return i;
  }
  std::string WordAt(std::size_t i) const {
    return i < FSql.size() && IsWordChar(FSql[i]) ? LowerAscii(FSql.substr(i, WordEnd(i) - i)) : std::string();
  }

  // Blanks and comments ("/* */", "-- " and "#" to the end of the line).
  std::size_t SkipGap(std::size_t i) const {
    const std::size_t n = FSql.size();
    for (;;) {
      while (i < n && IsBlank(FSql[i])) ++i;
      if (FSql.substr(i, 2) == "/*") {
        const std::size_t close = FSql.find("*/", i + 2);
        i = close == kNone ? n : close + 2;
      } else if (i < n && (FSql[i] == '#' || (FSql.substr(i, 2) == "--" && (i + 2 == n || IsBlank(FSql[i + 2]))))) {
        const std::size_t eol = FSql.find('\n', i);
        i = eol == kNone ? n : eol + 1;
      } else {
        return i;
      }
    }
  }

  // Just past the literal opened at `open` (a backslash escapes, a doubled quote is one), or the
  // end of the text for one that is not closed.
  std::size_t QuotedEnd(std::size_t open) const {
    const char quote = FSql[open];
    for (std::size_t j = open + 1; j < FSql.size(); ++j) {
      if (FSql[j] == '\\') {
        ++j;
      } else if (FSql[j] == quote) {
        if (j + 1 < FSql.size() && FSql[j + 1] == quote) {
          ++j;
        } else {
          return j + 1;
        }
      }
    }
    return FSql.size();
  }

  // The literal at i after "=", "(", comments, a PASSWORD( function and an introducer
  // (_utf8mb4'x', N'x', X'78', 0x78) is recorded; returns the position after it, or kNone when
  // no literal comes.
  std::size_t MaskLiteral(std::size_t i) {
    const std::size_t n = FSql.size();
    const auto skip = [&] {
      for (i = SkipGap(i); i < n && (FSql[i] == '=' || FSql[i] == '('); i = SkipGap(i + 1)) {
      }
    };
    skip();
    const std::string word = WordAt(i);
    if (word.size() >= 8 && word.compare(word.size() - 8, 8, "password") == 0) {
      i += word.size();
      skip();
    }
    if (i < n && FSql[i] == '_') {
      i = SkipGap(WordEnd(i));
    } else if (i + 1 < n && std::string_view("NnXxBb").find(FSql[i]) != kNone && FSql[i + 1] == '\'') {
      ++i;
    }
    if (i < n && IsQuote(FSql[i])) {
      const std::size_t end = QuotedEnd(i);
      const bool closed = end > i + 1 && FSql[end - 1] == FSql[i] && end <= n;
      FRanges.emplace_back(i + 1, closed ? end - 1 : end);
      return end;
    }
    if (i + 2 < n && FSql[i] == '0' && (FSql[i + 1] == 'x' || FSql[i + 1] == 'X') && std::isxdigit(static_cast<unsigned char>(FSql[i + 2]))) {
      std::size_t end = i + 2;
      while (end < n && std::isxdigit(static_cast<unsigned char>(FSql[end]))) ++end;
      FRanges.emplace_back(i + 2, end);
      return end;
    }
    return kNone;
  }

  // PASSWORD 'x', PASSWORD('x'), MASTER_PASSWORD = 'x', SET PASSWORD FOR user@host = 'x'.
  void AfterPassword(std::size_t i) {
    // A quote right after the word closes a quoted word ('password'), it opens no literal.
    if (i < FSql.size() && IsQuote(FSql[i])) return;
    i = SkipGap(i);
    if (WordAt(i) == "for") {
      for (i += 3; i < FSql.size() && FSql[i] != '=' && FSql[i] != ';';) i = IsQuote(FSql[i]) ? QuotedEnd(i) : i + 1;
      if (i >= FSql.size() || FSql[i] != '=') return;
    }
    MaskLiteral(i);
  }

  // BY 'x' [REPLACE 'y'], BY PASSWORD 'hash', WITH plugin BY|AS 'x', VIA plugin USING|AS 'x',
  // OR plugin USING PASSWORD('x') ...
  void AfterIdentified(std::size_t i) {
    for (;;) {
      i = SkipGap(i);
      const std::string word = WordAt(i);
      if (word == "by" || word == "as" || word == "using" || word == "replace") {
        i += word.size();
        const std::size_t end = MaskLiteral(i);
        if (end != kNone) i = end;
      } else if (word == "with" || word == "via" || word == "or") {
        i = SkipGap(i + word.size());
        if (i < FSql.size() && IsQuote(FSql[i])) {
          i = QuotedEnd(i);  // a plugin name, not a secret
        } else {
          i = WordEnd(i);
        }
      } else {
        return;
      }
    }
  }

  std::string_view FSql;
  std::vector<std::pair<std::size_t, std::size_t>> FRanges;
};

}  // namespace

std::string MaskSqlPasswords(const std::string& sql) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges = TPasswordScan(sql).Run();
  std::sort(ranges.begin(), ranges.end());
  std::string out;
  out.reserve(sql.size());
  std::size_t pos = 0;
  for (std::size_t k = 0; k < ranges.size();) {
    const std::size_t begin = std::max(ranges[k].first, pos);
    std::size_t end = ranges[k].second;
    for (++k; k < ranges.size() && ranges[k].first <= end; ++k) end = std::max(end, ranges[k].second);
    if (end < begin) continue;
    out.append(sql, pos, begin - pos);
    out += kMask;
    pos = end;
  }
  out.append(sql, pos, std::string::npos);
  return out;
}

}  // namespace corvina
