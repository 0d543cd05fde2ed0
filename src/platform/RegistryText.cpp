/*
 * Converts between registry file text and TRegData. TParser reads the bytes line by line and
 * checks the header. It merges repeated key headers and repeated value names, decodes hex(1) to
 * text, and keeps other hex and dword values as raw text. Serialize writes one fixed layout with
 * LF line ends, so comments and continuation breaks of the read file are not kept. TextOf turns
 * any stored value into the text a string read returns.
 */
#include "platform/RegistryText.h"

#include "base/Errors.h"
#include "platform/Codec.h"

namespace corvina::regtext {

bool IsValidText(std::string_view text) { return TCodec::IsValidUtf8(text); }

namespace {

// Folds ASCII only, so non-ASCII letters compare byte for byte.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool StartsWithName(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

// Only outer backslashes go: "\\A\\B\\" becomes "A\\B", and inner ones stay.
std::string NormalKey(std::string_view keyPath) {
  while (!keyPath.empty() && keyPath.front() == '\\') keyPath.remove_prefix(1);
  while (!keyPath.empty() && keyPath.back() == '\\') keyPath.remove_suffix(1);
  return std::string(keyPath);
}

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";
constexpr std::string_view kHive = "HKEY_CURRENT_USER";

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string CorruptText(const std::string& file, std::size_t line, std::string_view reason) {
  return "Cannot read registry file \"" + file + "\", line " + std::to_string(line) + ": " + std::string(reason);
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
  // "dword:0000002a" gives "42"; any non-hex character gives "".
  if (StartsWithName(raw, "dword:")) {
    unsigned long value = 0;
    for (char c : raw.substr(6)) {
      if (HexDigit(c) < 0) return {};
      value = value * 16 + static_cast<unsigned long>(HexDigit(c));
    }
    return std::to_string(value);
  }
  // Other raw types, such as "hex:" or "hex(7):", read as "".
  if (!StartsWithName(raw, "hex(1):") && !StartsWithName(raw, "hex(2):")) return {};
  std::string bytes;
  // Takes two digits every three characters, expecting "xx," pairs: "hex(1):41,00,42,00,00,00"
  // gives bytes 41 00 42 00 00 00.
  for (std::size_t i = 7; i + 1 < raw.size(); i += 3) {
    if (HexDigit(raw[i]) < 0 || HexDigit(raw[i + 1]) < 0) return {};
    bytes += static_cast<char>(HexDigit(raw[i]) * 16 + HexDigit(raw[i + 1]));
  }
  // The first 00 00 pair at an even offset ends the text, so the example above decodes to "AB".
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') {
      bytes.resize(i);  // the terminator
      break;
    }
  }
  std::string text;
  TCodec::DecodeUtf16(bytes, false, text);
  return text;
}

// Texts with line breaks or other control characters cannot stand between quotes in this
// syntax; they are stored as hex(1), UTF-16LE with a terminator, as the registry editor does.
std::string Hex1Of(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "hex(1):";
  auto addByte = [&](unsigned b) {
    // A comma goes before every byte but the first: "A" gives "hex(1):41,00,00,00".
    if (out.size() > 7) out += ',';
    out += kDigits[(b >> 4) & 0xF];
    out += kDigits[b & 0xF];
  };
  std::string units;
  TCodec::AppendUtf16(text, false, units);
  units.append(2, '\0');
  for (const char c : units) addByte(static_cast<unsigned char>(c));
  return out;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Only backslash and quote are escaped: a"b is written as "a\"b".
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
  // The parser keeps references to bytes and file, so both must outlive it. A UTF-8 byte order
  // mark is skipped.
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
      // Blank lines and ';' lines are skipped everywhere, even before the header.
      if (line.empty() || line.front() == ';') continue;
      if (!headerSeen) {
        if (line != kHeader && line != kOldHeader) Fail("not a registry file (first line is not \"" + std::string(kHeader) + "\")");
        headerSeen = true;
      } else if (line.front() == '[') {
        // A repeated key header reopens the existing key, and its later values join it.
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
    // FLine counts from 1 for error messages, and continuation lines are counted too.
    ++FLine;
    if (!IsValidText(line)) Fail("not UTF-8 text");
    return true;
  }

  [[noreturn]] void Fail(std::string_view reason) const { throw Error(CorruptText(FFile, FLine, reason)); }

  std::string ParseKeyName(std::string_view line) {
    if (line.size() < 2 || line.back() != ']') Fail("key name without closing ']'");
    std::string_view name = line.substr(1, line.size() - 2);
    if (!name.empty() && name.front() == '-') Fail("key deletions are not stored here");
    // "[HKEY_CURRENT_USER\\Software]" gives "Software", and "[HKEY_CURRENT_USER]" gives the root
    // "". "[HKEY_CURRENT_USERX]" fails.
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
      // A backslash takes the next character literally. A backslash as the last character is kept
      // as is, and the missing quote then fails.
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
    // '@' is the default value, stored with an empty name.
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
      // hex(1) becomes a text value, so Serialize writes it quoted unless it holds control
      // characters.
      if (StartsWithName(value.Raw, "hex(1):")) {
        value.Text = TextOfRaw(value.Raw);
        value.IsText = true;
      }
    } else if (StartsWithName(data, "dword:")) {
      // 14 characters is "dword:" plus exactly eight digits.
      if (data.size() != 14 || TextOfRaw(data).empty()) Fail("dword value is not 8 hexadecimal digits");
      value.IsText = false;
      value.Raw = std::string(data);
    } else {
      Fail("unknown value type");
    }
    // A name repeated within a key keeps its first place, but the later line's value replaces it,
    // name spelling included.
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
      // "hex(1):41,00,\\" followed by "  00,00" joins to "hex(1):41,00,00,00"; blanks before each
      // backslash are dropped.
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

}  // namespace

std::string Serialize(const TRegData& data) {
  std::string out = std::string(kHeader) + "\n\n";
  for (const auto& key : data) {
    // The root key is written as the bare hive, and a blank line follows each key.
    out += "[" + std::string(kHive) + (key.Path.empty() ? "" : "\\" + key.Path) + "]\n";
    for (const auto& value : key.Values) {
      out += value.Name.empty() ? std::string("@") : Quoted(value.Name);
      out += '=';
      if (!value.IsText) {
        // Raw text stays on one line, since continuations were joined when read.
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

TRegData Parse(const std::string& bytes, const std::string& file) { return TParser(bytes, file).Parse(); }

// A dword reads as decimal text and hex(2) as decoded text; other raw types read as "".
std::string TextOf(const TRegValue& value) { return value.IsText ? value.Text : TextOfRaw(value.Raw); }

}  // namespace corvina::regtext
