/*
 * Reads a SQL script's bytes whole and returns UTF-8 text, with the decoding chosen by a leading
 * byte-order mark, or else by whether the bytes are valid UTF-8.
 */
#include "platform/ScriptFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "platform/Codec.h"

namespace corvina {

std::string ReadScriptFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("Cannot open SQL file \"" + path + "\": " + std::strerror(errno));
  std::ostringstream stream;
  stream << in.rdbuf();
  const std::string bytes = stream.str();
  std::string text;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    // A first byte of 0xFE marks big-endian. The two mark bytes are dropped before decoding.
    TCodec::DecodeUtf16(std::string_view(bytes).substr(2), bytes[0] == '\xFE', text);
    return text;
  }
  std::string_view rest(bytes);
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  if (TCodec::IsValidUtf8(rest)) return std::string(rest);
  std::string decoded;
  // Each line is decoded without its '\n', which is then put back.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    text.append(TCodec::Ansi().DecodeLine(rest.substr(0, end), decoded));
    if (end == std::string_view::npos) break;
    text += '\n';
    rest.remove_prefix(end + 1);
  }
  return text;
}

}  // namespace corvina
