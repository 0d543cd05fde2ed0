/*
 * Measures the SQL pieces a scanner must skip whole (quoted text, back-quoted names and comments),
 * so that characters inside them are not read as syntax. SqlTokenLengthAt checks for quotes first
 * and otherwise falls back to SqlCommentLengthAt.
 */
#include "db/SqlLexer.h"

namespace corvina {

namespace {

std::size_t QuotedLength(std::string_view sql, std::size_t pos) {
  const char quote = sql[pos];
  std::size_t i = pos + 1;
  while (i < sql.size()) {
    const char c = sql[i];
    // A backslash escapes the next character in '...' and "..." but not in back quotes, so 'a\'b'
    // is one token.
    if (c == '\\' && quote != '`') {
      i += 2;
      continue;
    }
    if (c == quote) {
      // A doubled quote stands for one quote and does not end the text.
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1 - pos;
    }
    ++i;
  }
  return sql.size() - pos;
}

std::size_t LineCommentLength(std::string_view sql, std::size_t pos) {
  const std::size_t end = sql.find('\n', pos);
  // The newline itself is not counted.
  return (end == std::string_view::npos ? sql.size() : end) - pos;
}

}  // namespace

std::size_t SqlCommentLengthAt(std::string_view sql, std::size_t pos) {
  if (pos >= sql.size()) return 0;
  const char c = sql[pos];
  const char next = pos + 1 < sql.size() ? sql[pos + 1] : '\0';
  if (c == '#') return LineCommentLength(sql, pos);
  if (c == '-' && next == '-') {
    // "--" starts a comment only when a blank or control character (or the end) follows.
    const char after = pos + 2 < sql.size() ? sql[pos + 2] : ' ';
    // At the end of the text "after" is a blank, so a final "--" is a comment.
    if (static_cast<unsigned char>(after) <= ' ') return LineCommentLength(sql, pos);
    return 0;
  }
  if (c == '/' && next == '*') {
    const std::size_t end = sql.find("*/", pos + 2);
    return (end == std::string_view::npos ? sql.size() : end + 2) - pos;
  }
  return 0;
}

std::size_t SqlTokenLengthAt(std::string_view sql, std::size_t pos) {
  if (pos >= sql.size()) return 0;
  const char c = sql[pos];
  if (c == '\'' || c == '"' || c == '`') return QuotedLength(sql, pos);
  return SqlCommentLengthAt(sql, pos);
}

}  // namespace corvina
