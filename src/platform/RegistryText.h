#pragma once

#include <string>
#include <string_view>
#include <vector>

// The registry file's text in regedit syntax, apart from how the file is stored and locked.
namespace corvina::regtext {

struct TRegValue {
  std::string Name;  // empty: the default value, "@" in the file
  std::string Text;  // a string value
  std::string Raw;   // any other type, as it stands after '=' (continuations joined)
  bool IsText = true;
};

struct TRegKey {
  std::string Path;  // below HKEY_CURRENT_USER, without outer backslashes
  std::vector<TRegValue> Values;
};

using TRegData = std::vector<TRegKey>;

// Names of keys and values are compared without regard to case.
bool SameName(std::string_view a, std::string_view b);
bool StartsWithName(std::string_view s, std::string_view prefix);
std::string NormalKey(std::string_view keyPath);
bool IsValidText(std::string_view text);  // UTF-8

// Raises "Cannot read registry file \"<file>\", line <n>: <reason>" for text it cannot read.
TRegData Parse(const std::string& bytes, const std::string& file);
std::string Serialize(const TRegData& data);
// What a string read returns for the value (dword as decimal, hex(1)/hex(2) decoded, else empty).
std::string TextOf(const TRegValue& value);

}  // namespace corvina::regtext
