/*
 * Small text checks and rewrites of SQL fragments. ReplaceOutsideQuotes walks the statement
 * character by character, using QuotedEnd to copy each quoted run unchanged, so only text outside
 * quotes is matched. CheckExpressionTemplate counts quote characters but does not track nesting,
 * so its balance test is a parity check per quote kind.
 */
#include "load/SqlText.h"

#include <algorithm>
#include <charconv>

#include "base/Errors.h"
#include "base/TextUtil.h"
#include "db/SqlLexer.h"

namespace corvina {

// Only one leading "+" is stripped. The whole remaining text must be consumed, so "12a" or " 12"
// fails, and a value out of range fails through from_chars' error code.
bool ReadInt64(std::string_view text, std::int64_t& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool IsPlainNumberLiteral(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return IsUnsignedDecimal(text, '.');
}

// For example, "STR_TO_DATE(ParamName,'%d.%m.%Y')" passes: one token and two single quotes. A
// backslash-escaped quote such as 'a\'b' leaves an odd count and is rejected, while the doubled
// form 'a''b' gives four and passes.
void CheckExpressionTemplate(const std::string& fieldName, const std::string& expression) {
  const std::string_view token = kParamNameToken;
  std::size_t tokens = 0;
  // The search restarts one past each hit, so overlapping occurrences are counted too.
  for (std::size_t at = expression.find(token); at != std::string::npos; at = expression.find(token, at + 1)) ++tokens;
  std::size_t single = 0;
  std::size_t dbl = 0;
  std::size_t back = 0;
  for (const char c : expression) {
    single += c == '\'';
    dbl += c == '"';
    back += c == '`';
  }
  const bool comment = expression.find("--") != std::string::npos || expression.find('#') != std::string::npos ||
                       expression.find("/*") != std::string::npos || expression.find("*/") != std::string::npos;
  if (tokens != 1 || expression.find(';') != std::string::npos || comment || single % 2 != 0 || dbl % 2 != 0 ||
      back % 2 != 0) {
    throw Error("Invalid expression template for field " + fieldName + ": " + expression);
  }
}

namespace {

// End (exclusive) of the quoted text that starts at pos with the quote character sql[pos].
std::size_t QuotedEnd(const std::string& sql, std::size_t pos, bool backslashEscapes) {
  const char quote = sql[pos];
  std::size_t j = pos + 1;
  while (j < sql.size()) {
    const char c = sql[j];
    // A backslash skips itself and the next character, but never inside backquoted names. Running
    // past the end falls out of the loop and returns the size.
    if (c == '\\' && backslashEscapes && quote != '`') {
      j += 2;
      continue;
    }
    if (c == quote) {
      // A doubled quote is an escaped quote, not the end.
      if (j + 1 < sql.size() && sql[j + 1] == quote) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return sql.size();
}

}  // namespace

std::string ReplaceOutsideQuotes(const std::string& sql, std::string_view target, std::string_view replacement,
                                 bool backslashEscapes) {
  std::string out;
  out.reserve(sql.size() + replacement.size());
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      // An unterminated quote copies the rest of the statement unchanged.
      const std::size_t end = std::min(QuotedEnd(sql, i, backslashEscapes), sql.size());
      out.append(sql, i, end - i);
      i = end;
      continue;
    }
    // An empty target never matches, so the statement is copied as it is. Only the character after
    // a match is checked; the one before it is not.
    if (!target.empty() && sql.compare(i, target.size(), target) == 0) {
      const std::size_t after = i + target.size();
      // A match followed by a character that IsSqlNameChar accepts is left alone, so "ParamNames"
      // is not treated as the target "ParamName".
      if (after == sql.size() || !IsSqlNameChar(sql[after])) {
        out.append(replacement);
        i = after;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// For example, "  (1,'a')  " gives "1,'a'". Without "(" only a final ")" is dropped, and an inner
// ")" stays.
std::string ValueListOfRow(const std::string& row) {
  std::string text = TrimCopy(row);
  const std::size_t open = text.find('(');
  if (open != std::string::npos) text.erase(0, open + 1);
  if (!text.empty() && text.back() == ')') text.pop_back();
  return text;
}

}  // namespace corvina
