#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

// Script macros: "&name" outside quotes, back quotes and comments. "&&" (the AND operator and
// the references of DEFINE lines) is never a macro, nor is "&" inside a literal ('AT&T') or
// right after an operand ("a&b", the bitwise AND).
std::vector<std::string> FindSqlMacros(std::string_view sql);  // distinct names, first seen first

// Each macro replaced by the value the callback gives for its name (asked once per name).
std::string SubstituteSqlMacros(std::string_view sql, const std::function<std::string(const std::string&)>& value);

}  // namespace corvina
