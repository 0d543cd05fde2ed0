#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/TextUtil.h"

// Small text routines of the statement creator and the executors.
namespace corvina {

// The word of a date format that stands for the value in an expression template.
inline constexpr const char* kParamNameToken = "ParamName";

// A whole decimal integer in range, optional sign; no blanks.
bool ReadInt64(std::string_view text, std::int64_t& value);
// A number that may stand bare in SQL: optional "-", digits with an optional fraction, optional
// exponent.
bool IsPlainNumberLiteral(std::string_view text);

// Raises unless the template holds exactly one "ParamName", no ";", no comment marker and
// balanced quotes.
void CheckExpressionTemplate(const std::string& fieldName, const std::string& expression);

// Replaces each occurrence of `target` that starts outside quoted text and quoted names and is
// not followed by a name character. Quoted text follows the server's backslash rule when
// backslashEscapes is true, else only doubled quotes escape.
std::string ReplaceOutsideQuotes(const std::string& sql, std::string_view target, std::string_view replacement,
                                 bool backslashEscapes);

// The value list of one literal row "(v1,...,vk)": the text after the first "(", a final ")"
// dropped (the row trimmed first).
std::string ValueListOfRow(const std::string& row);

}  // namespace corvina
