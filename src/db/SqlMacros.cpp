/*
 * Finds and replaces "&name" macros in SQL text. ScanMacros walks the text, skips whatever the
 * lexer measures as quoted text or comment, and reports the position and name of each macro.
 * FindSqlMacros collects the distinct names, and SubstituteSqlMacros splices in the values.
 */
#include "db/SqlMacros.h"

#include <algorithm>
#include <map>

#include "db/SqlLexer.h"

namespace corvina {

namespace {

// Calls found(position, name) for each macro of the text.
template <typename Found>
void ScanMacros(std::string_view sql, Found found) {
  std::size_t pos = 0;
  while (pos < sql.size()) {
    if (const std::size_t token = SqlTokenLengthAt(sql, pos); token > 0) {
      pos += token;
      continue;
    }
    if (sql[pos] != '&') {
      ++pos;
      continue;
    }
    if (pos + 1 < sql.size() && sql[pos + 1] == '&') {
      pos += 2;  // "&&" and whatever follows it
      while (pos < sql.size() && IsSqlNameChar(sql[pos])) ++pos;
      continue;
    }
    // "a&b" is the bitwise AND of two columns: a macro stands after a blank or an operator.
    const bool afterOperand = pos > 0 && (IsSqlNameChar(sql[pos - 1]) || sql[pos - 1] == ')');
    std::size_t end = pos + 1;
    if (afterOperand) {
      pos = end;
      continue;
    }
    while (end < sql.size() && IsSqlNameChar(sql[end])) ++end;
    // A lone "&" with no name after it stays as text.
    if (end > pos + 1) found(pos, std::string(sql.substr(pos + 1, end - pos - 1)));
    pos = end;
  }
}

}  // namespace

std::vector<std::string> FindSqlMacros(std::string_view sql) {
  std::vector<std::string> names;
  ScanMacros(sql, [&names](std::size_t, std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  });
  return names;
}

std::string SubstituteSqlMacros(std::string_view sql, const std::function<std::string(const std::string&)>& value) {
  std::map<std::string, std::string> values;
  std::string out;
  std::size_t copied = 0;
  ScanMacros(sql, [&](std::size_t at, const std::string& name) {
    auto found = values.find(name);
    // The map means the callback is asked once per name: "x=&v and y=&v" with v giving 1 becomes
    // "x=1 and y=1".
    if (found == values.end()) found = values.emplace(name, value(name)).first;
    out.append(sql.substr(copied, at - copied));
    out += found->second;
    // copied moves past the name, so the original "&name" never reaches the output.
    copied = at + 1 + name.size();
  });
  out.append(sql.substr(copied));
  return out;
}

}  // namespace corvina
