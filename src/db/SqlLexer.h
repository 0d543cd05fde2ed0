#pragma once

#include <cstddef>
#include <string_view>

namespace corvina {

// Length of the quoted text ('...', "..."), back-quoted name or comment (-- , #, /* */) that
// starts at pos; 0 when none starts there. An unterminated one runs to the end of the text.
// Backslash escapes inside quotes follow the server's default mode.
std::size_t SqlTokenLengthAt(std::string_view sql, std::size_t pos);

// The same for comments only; a "/*!" executable comment counts too.
std::size_t SqlCommentLengthAt(std::string_view sql, std::size_t pos);

// A word character of SQL names and parameter names (ASCII letters, digits, "_", "$" and every
// byte of a multi-byte UTF-8 character).
inline bool IsSqlNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
         u >= 0x80;
}

}  // namespace corvina
