/*
 * Looks up name=value arguments by scanning the whole list in order on every call. Each argument
 * is split at its first '=', its name is trimmed and lower-cased, and that is compared with the
 * lower-cased wanted name. Connection lookups try the "mysql_"-prefixed name before the plain one.
 * Flags are matched against the raw argument instead.
 */
#include "base/CmdLineParams.h"
#include "base/TextUtil.h"

#include <algorithm>
#include <cctype>

namespace corvina {

namespace {

// Every byte up to and including the blank counts as trimmable: the blank, tabs, line breaks and
// other control bytes. The unsigned cast keeps bytes of 0x80 and above, such as UTF-8, from being
// trimmed.
bool IsTrimmed(unsigned char c) { return c <= ' '; }

}  // namespace

std::string TCmdLineParams::TrimValue(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsTrimmed(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && IsTrimmed(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::string TCmdLineParams::NameOf(std::string_view arg) {
  const std::size_t eq = arg.find('=');
  // An argument without '=' and one like "=x" both give an empty name, which Has and Value never
  // match. "  Server = db1 " gives the name "Server".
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
    // The value starts after the first '=', so "a=b=c" yields "b=c". The first matching argument
    // wins even if a later one repeats the name.
    if (!n.empty() && LowerAscii(n) == wanted) return TrimValue(std::string_view(arg).substr(arg.find('=') + 1));
  }
  return {};
}

std::string TCmdLineParams::ConnectionValue(std::string_view name) const {
  const std::string prefixed = "mysql_" + std::string(name);
  // The prefix wins as soon as it is present, so "mysql_server=" with an empty value hides a plain
  // "server=x" and yields "".
  if (Has(prefixed)) return Value(prefixed);
  return Value(name);
}

bool TCmdLineParams::HasConnectionValue(std::string_view name) const {
  return Has("mysql_" + std::string(name)) || Has(name);
}

bool TCmdLineParams::HasConnectionParams() const {
  return std::any_of(FArgs.begin(), FArgs.end(), [](const std::string& a) {
    const std::string n = LowerAscii(NameOf(a));
    // This is a substring test, so names like "databases" or "myserver" also count.
    return n.find("database") != std::string::npos || n.find("server") != std::string::npos;
  });
}

bool TCmdLineParams::HasFlag(std::string_view flag) const {
  // The match is exact: case-sensitive and untrimmed.
  return std::any_of(FArgs.begin(), FArgs.end(), [&](const std::string& a) { return a == flag; });
}

}  // namespace corvina
