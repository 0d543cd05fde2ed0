#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "app/Errors.h"
#include "platform/Paths.h"

namespace corvina {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";
constexpr std::string_view kHive = "HKEY_CURRENT_USER";

struct TRegValue {
  std::string Name;  // empty: the default value, "@" in the file
  std::string Text;  // a string value
  std::string Raw;   // any other type, as it stands after '=' (continuations joined)
  bool IsText = true;
};

struct TRegKey {
  std::string Path;
  std::vector<TRegValue> Values;
};

using TRegData = std::vector<TRegKey>;

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool StartsWithName(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

std::string NormalKey(std::string_view keyPath) {
  while (!keyPath.empty() && keyPath.front() == '\\') keyPath.remove_prefix(1);
  while (!keyPath.empty() && keyPath.back() == '\\') keyPath.remove_suffix(1);
  return std::string(keyPath);
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    if (len == 3 && ((b == 0xE0 && static_cast<unsigned char>(s[i + 1]) < 0xA0) || (b == 0xED && static_cast<unsigned char>(s[i + 1]) > 0x9F)))
      return false;
    if (len == 4 && ((b == 0xF0 && static_cast<unsigned char>(s[i + 1]) < 0x90) || (b == 0xF4 && static_cast<unsigned char>(s[i + 1]) > 0x8F)))
      return false;
    i += len;
  }
  return true;
}

std::string CorruptText(const std::string& file, std::size_t line, std::string_view reason) {
  return "Cannot read registry file \"" + file + "\", line " + std::to_string(line) + ": " + std::string(reason);
}

std::string IoErrorText(std::string_view what, const std::string& file, int err) {
  return std::string(what) + " registry file \"" + file + "\": " + std::strerror(err);
}

// ---- values as text ----

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Fold(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "hex(1):41,00,..." (UTF-16LE) and "dword:0000002a" as the text a string read gives.
std::string TextOfRaw(std::string_view raw) {
  if (StartsWithName(raw, "dword:")) {
    unsigned long value = 0;
    for (char c : raw.substr(6)) {
      if (HexDigit(c) < 0) return {};
      value = value * 16 + static_cast<unsigned long>(HexDigit(c));
    }
    return std::to_string(value);
  }
  if (!StartsWithName(raw, "hex(1):") && !StartsWithName(raw, "hex(2):")) return {};
  std::string bytes;
  for (std::size_t i = 7; i + 1 < raw.size(); i += 3) {
    if (HexDigit(raw[i]) < 0 || HexDigit(raw[i + 1]) < 0) return {};
    bytes += static_cast<char>(HexDigit(raw[i]) * 16 + HexDigit(raw[i + 1]));
  }
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit == 0) break;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
    if (unit < 0x80) {
      text += static_cast<char>(unit);
    } else if (unit < 0x800) {
      text += static_cast<char>(0xC0 | (unit >> 6));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit < 0x10000) {
      text += static_cast<char>(0xE0 | (unit >> 12));
      text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (unit >> 18));
      text += static_cast<char>(0x80 | ((unit >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return text;
}

// Texts with line breaks or other control characters cannot stand between quotes in this
// syntax; they are stored as hex(1), UTF-16LE with a terminator, as the registry editor does.
std::string Hex1Of(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "hex(1):";
  auto addByte = [&](unsigned b) {
    if (out.size() > 7) out += ',';
    out += kDigits[(b >> 4) & 0xF];
    out += kDigits[b & 0xF];
  };
  auto addUnit = [&](char32_t u) {
    addByte(u & 0xFF);
    addByte(u >> 8);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      addUnit(0xD800 + ((cp - 0x10000) >> 10));
      addUnit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      addUnit(cp);
    }
  }
  addUnit(0);
  return out;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool NeedsHex(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// ---- file text ----

class TParser {
 public:
  TParser(const std::string& bytes, const std::string& file) : FBytes(bytes), FFile(file) {
    if (FBytes.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
  }

  TRegData Parse() {
    TRegData data;
    std::string_view line;
    bool headerSeen = false;
    TRegKey* key = nullptr;
    while (NextLine(line)) {
      line = TrimBlanks(line);
      if (line.empty() || line.front() == ';') continue;
      if (!headerSeen) {
        if (line != kHeader && line != kOldHeader) Fail("not a registry file (first line is not \"" + std::string(kHeader) + "\")");
        headerSeen = true;
      } else if (line.front() == '[') {
        key = &KeyOf(data, ParseKeyName(line));
      } else {
        if (key == nullptr) Fail("value outside a key");
        ParseValue(line, *key);
      }
    }
    return data;
  }

 private:
  bool NextLine(std::string_view& line) {
    if (FPos >= FBytes.size()) return false;
    const auto end = FBytes.find('\n', FPos);
    const std::size_t stop = end == std::string::npos ? FBytes.size() : end;
    line = std::string_view(FBytes).substr(FPos, stop - FPos);
    FPos = end == std::string::npos ? FBytes.size() : end + 1;
    ++FLine;
    if (!IsUtf8(line)) Fail("not UTF-8 text");
    return true;
  }

  [[noreturn]] void Fail(std::string_view reason) const { throw Error(CorruptText(FFile, FLine, reason)); }

  std::string ParseKeyName(std::string_view line) {
    if (line.size() < 2 || line.back() != ']') Fail("key name without closing ']'");
    std::string_view name = line.substr(1, line.size() - 2);
    if (!name.empty() && name.front() == '-') Fail("key deletions are not stored here");
    if (!StartsWithName(name, kHive) || (name.size() > kHive.size() && name[kHive.size()] != '\\'))
      Fail("key outside " + std::string(kHive));
    return NormalKey(name.substr(kHive.size()));
  }

  static TRegKey& KeyOf(TRegData& data, const std::string& path) {
    for (auto& key : data)
      if (SameName(key.Path, path)) return key;
    return data.emplace_back(TRegKey{path, {}});
  }

  // A quoted text starting at line[pos]; pos ends after the closing quote.
  std::string ParseQuoted(std::string_view line, std::size_t& pos) {
    std::string text;
    for (++pos; pos < line.size(); ++pos) {
      if (line[pos] == '\\' && pos + 1 < line.size()) {
        text += line[++pos];
      } else if (line[pos] == '"') {
        ++pos;
        return text;
      } else {
        text += line[pos];
      }
    }
    Fail("text without closing quote");
  }

  void ParseValue(std::string_view line, TRegKey& key) {
    std::size_t pos = 0;
    TRegValue value;
    if (line.front() == '@') {
      pos = 1;
    } else if (line.front() == '"') {
      value.Name = ParseQuoted(line, pos);
    } else {
      Fail("a value line must start with '\"' or '@'");
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') Fail("'=' missing after the value name");
    std::string_view data = TrimBlanks(line.substr(pos + 1));
    if (!data.empty() && data.front() == '"') {
      std::size_t at = 0;
      value.Text = ParseQuoted(data, at);
      if (!TrimBlanks(data.substr(at)).empty()) Fail("text after the closing quote");
    } else if (StartsWithName(data, "hex")) {
      value.IsText = false;
      value.Raw = JoinContinuations(data);
      if (StartsWithName(value.Raw, "hex(1):")) {
        value.Text = TextOfRaw(value.Raw);
        value.IsText = true;
      }
    } else if (StartsWithName(data, "dword:")) {
      if (data.size() != 14 || TextOfRaw(data).empty()) Fail("dword value is not 8 hexadecimal digits");
      value.IsText = false;
      value.Raw = std::string(data);
    } else {
      Fail("unknown value type");
    }
    for (auto& existing : key.Values) {
      if (SameName(existing.Name, value.Name)) {
        existing = std::move(value);
        return;
      }
    }
    key.Values.push_back(std::move(value));
  }

  std::string JoinContinuations(std::string_view data) {
    std::string raw;
    for (;;) {
      const bool continues = !data.empty() && data.back() == '\\';
      raw += continues ? TrimBlanks(data.substr(0, data.size() - 1)) : data;
      if (!continues) return raw;
      std::string_view next;
      if (!NextLine(next)) Fail("value cut off at the end of the file");
      data = TrimBlanks(next);
    }
  }

  const std::string& FBytes;
  const std::string& FFile;
  std::size_t FPos = 0;
  std::size_t FLine = 0;
};

std::string Serialize(const TRegData& data) {
  std::string out = std::string(kHeader) + "\n\n";
  for (const auto& key : data) {
    out += "[" + std::string(kHive) + (key.Path.empty() ? "" : "\\" + key.Path) + "]\n";
    for (const auto& value : key.Values) {
      out += value.Name.empty() ? std::string("@") : Quoted(value.Name);
      out += '=';
      if (!value.IsText) {
        out += value.Raw;
      } else {
        out += NeedsHex(value.Text) ? Hex1Of(value.Text) : Quoted(value.Text);
      }
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

TRegData Load(const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    throw Error(IoErrorText("Cannot read", file, errno));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      throw Error(IoErrorText("Cannot read", file, err));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return TParser(bytes, file).Parse();
}

// The new text goes to a private temporary file that replaces the old one by rename, which
// replaces a symbolic link rather than writing through it.
void Save(const std::string& file, const TRegData& data) {
  const std::string bytes = Serialize(data);
  const auto slash = file.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + ".registry.XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw Error(IoErrorText("Cannot write", file, errno));
  int err = fchmod(fd, 0600) == 0 ? 0 : errno;
  for (std::size_t done = 0; err == 0 && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(temp.c_str(), file.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temp.c_str());
    throw Error(IoErrorText("Cannot write", file, err));
  }
}

// The desktop program and a scheduled job may change the file at the same time: every
// read-modify-write holds an exclusive lock on a sibling file (the registry file itself is
// replaced, so it cannot carry the lock).
class TExclusiveLock {
 public:
  explicit TExclusiveLock(const std::string& file) {
    const std::string lockFile = file + ".lock";
    FFd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FFd < 0) throw Error(IoErrorText("Cannot lock", file, errno));
    while (flock(FFd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        const int err = errno;
        close(FFd);
        throw Error(IoErrorText("Cannot lock", file, err));
      }
    }
  }
  ~TExclusiveLock() { close(FFd); }
  TExclusiveLock(const TExclusiveLock&) = delete;
  TExclusiveLock& operator=(const TExclusiveLock&) = delete;

 private:
  int FFd = -1;
};

// Runs change on the current content under the lock; saves when it reports a change.
void Modify(const std::string& file, const std::function<bool(TRegData&)>& change) {
  const auto slash = file.rfind('/');
  if (slash != std::string::npos && slash > 0) TPaths::ForceFolder(file.substr(0, slash), 0700);
  const TExclusiveLock lock(file);
  TRegData data = Load(file);
  if (change(data)) Save(file, data);
}

const TRegKey* FindKey(const TRegData& data, const std::string& path) {
  for (const auto& key : data)
    if (SameName(key.Path, path)) return &key;
  return nullptr;
}

TRegKey& KeyToWrite(TRegData& data, const std::string& path) {
  for (auto& key : data)
    if (SameName(key.Path, path)) return key;
  return data.emplace_back(TRegKey{path, {}});
}

const TRegValue* FindValue(const TRegKey* key, std::string_view name) {
  if (key == nullptr) return nullptr;
  for (const auto& value : key->Values)
    if (SameName(value.Name, name)) return &value;
  return nullptr;
}

std::string TextOf(const TRegValue& value) { return value.IsText ? value.Text : TextOfRaw(value.Raw); }

bool IsBelow(const std::string& path, const std::string& parent) {
  return parent.empty() ? !path.empty() : path.size() > parent.size() && path[parent.size()] == '\\' &&
                                              StartsWithName(path, parent);
}

// The file is UTF-8 and names stand on one line; anything else would make it unreadable.
void CheckText(const std::string& file, std::string_view what, std::string_view text, bool isName) {
  std::string problem;
  if (!IsUtf8(text)) {
    problem = "is not UTF-8 text";
  } else if (isName && text.find_first_of("\r\n") != std::string_view::npos) {
    problem = "holds a line break";
  } else {
    return;
  }
  throw Error("Cannot write registry file \"" + file + "\": the " + std::string(what) + " " + problem);
}

}  // namespace

TRegistry::TRegistry() : FFilePath(TPaths::RegistryFile()) {}

TRegistry::TRegistry(std::string filePath) : FFilePath(std::move(filePath)) {}

std::string TRegistry::ReadString(std::string_view keyPath, std::string_view valueName) {
  const std::string path = NormalKey(keyPath);
  {
    const TRegData data = Load(FFilePath);
    if (const TRegValue* value = FindValue(FindKey(data, path), valueName)) return TextOf(*value);
  }
  CheckText(FFilePath, "key name", path, true);
  CheckText(FFilePath, "value name", valueName, true);
  std::string result;
  Modify(FFilePath, [&](TRegData& data) {
    const TRegKey* key = FindKey(data, path);
    if (const TRegValue* value = FindValue(key, valueName)) {
      result = TextOf(*value);  // written by someone else meanwhile
      return false;
    }
    KeyToWrite(data, path).Values.push_back(TRegValue{std::string(valueName), {}, {}, true});
    return true;
  });
  return result;
}

void TRegistry::WriteString(std::string_view keyPath, std::string_view valueName, std::string_view value) {
  const std::string path = NormalKey(keyPath);
  CheckText(FFilePath, "key name", path, true);
  CheckText(FFilePath, "value name", valueName, true);
  CheckText(FFilePath, "value of \"" + std::string(valueName) + "\"", value, false);
  Modify(FFilePath, [&](TRegData& data) {
    TRegKey& target = KeyToWrite(data, path);
    TRegValue fresh{std::string(valueName), std::string(value), {}, true};
    for (auto& existing : target.Values) {
      if (SameName(existing.Name, valueName)) {
        fresh.Name = existing.Name;
        existing = std::move(fresh);
        return true;
      }
    }
    target.Values.push_back(std::move(fresh));
    return true;
  });
}

bool TRegistry::KeyExists(std::string_view keyPath) const {
  const std::string path = NormalKey(keyPath);
  for (const auto& key : Load(FFilePath))
    if (SameName(key.Path, path) || IsBelow(key.Path, path)) return true;
  return false;
}

bool TRegistry::ValueExists(std::string_view keyPath, std::string_view valueName) const {
  const TRegData data = Load(FFilePath);
  return FindValue(FindKey(data, NormalKey(keyPath)), valueName) != nullptr;
}

std::vector<std::string> TRegistry::ValueNames(std::string_view keyPath) const {
  const TRegData data = Load(FFilePath);
  std::vector<std::string> names;
  if (const TRegKey* key = FindKey(data, NormalKey(keyPath)))
    for (const auto& value : key->Values) names.push_back(value.Name);
  return names;
}

std::vector<std::string> TRegistry::SubKeyNames(std::string_view keyPath) const {
  const std::string parent = NormalKey(keyPath);
  std::vector<std::string> names;
  for (const auto& key : Load(FFilePath)) {
    if (!IsBelow(key.Path, parent)) continue;
    const std::string rest = key.Path.substr(parent.empty() ? 0 : parent.size() + 1);
    const std::string child = rest.substr(0, rest.find('\\'));
    bool seen = false;
    for (const auto& name : names) seen = seen || SameName(name, child);
    if (!seen) names.push_back(child);
  }
  return names;
}

void TRegistry::DeleteValue(std::string_view keyPath, std::string_view valueName) {
  const std::string path = NormalKey(keyPath);
  Modify(FFilePath, [&](TRegData& data) {
    for (auto& key : data) {
      if (!SameName(key.Path, path)) continue;
      for (auto it = key.Values.begin(); it != key.Values.end(); ++it) {
        if (SameName(it->Name, valueName)) {
          key.Values.erase(it);
          return true;
        }
      }
    }
    return false;
  });
}

void TRegistry::DeleteKey(std::string_view keyPath) {
  const std::string path = NormalKey(keyPath);
  Modify(FFilePath, [&](TRegData& data) {
    const auto before = data.size();
    std::erase_if(data, [&](const TRegKey& key) { return SameName(key.Path, path) || IsBelow(key.Path, path); });
    return data.size() != before;
  });
}

}  // namespace corvina
