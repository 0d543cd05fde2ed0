/*
 * Reads and writes INI files the way the platform returns their values. Every call loads the whole
 * file into lines and matches section and key names case-insensitively, first match only. Writes
 * edit that line list and save the whole file. A file that starts with FF FE is handled as
 * UTF-16LE and saved so again; any other file's bytes are taken as UTF-8 text. Values read back
 * are trimmed, lose one pair of matching outer quotes and are cut to the value buffer, and writing
 * adds quotes where reading would lose something.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/Errors.h"
#include "base/TextUtil.h"
#include "platform/Codec.h"

namespace corvina {

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Mark = "\xFF\xFE";

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // ASCII letters only are folded, so non-ASCII names must match byte for byte.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string UnableToWriteText(const std::string& fileName, int err) {
  return "Unable to write to \"" + fileName + "\": " + std::strerror(err);
}

// Length of the UTF-8 sequence at s[i], or 0 when it is not a valid one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  char32_t cp = 0;
  if (b < 0x80) {
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Rejects overlong three- and four-byte forms and surrogates; for example E0 80 80 decodes to 0,
  // below 0x800, and F4 90 80 80 gives 0x110000, above the last code point.
  if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return len;
}

std::string Utf8ToUtf16Le(std::string_view s) {
  std::string out;
  TCodec::AppendUtf16(s, false, out);
  return out;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  TCodec::DecodeUtf16(bytes, false, out);
  return out;
}

// Bytes of the longest prefix of s that holds at most maxChars characters (UTF-16 units, as
// the platform counts them); a character is never split, a stray byte counts as one.
std::size_t PrefixOfChars(std::string_view s, std::size_t maxChars) {
  std::size_t i = 0, chars = 0;
  while (i < s.size()) {
    std::size_t len = Utf8SequenceLength(s, i);
    // A four-byte sequence lies beyond the BMP and takes two UTF-16 units. For example, with
    // maxChars 3 and "a", a four-byte emoji and "b": a gives 1 unit, the emoji brings it to 3, b
    // would make 4, so 5 bytes are returned.
    const std::size_t units = len == 4 ? 2 : 1;
    // A stray byte still advances and counts as one unit, because units was already 1.
    if (len == 0) len = 1;
    if (chars + units > maxChars) break;
    chars += units;
    i += len;
  }
  return i;
}

// ---- the file as lines ----

struct TLine {
  std::string Raw;   // bytes as in the file, line end included
  std::string Text;  // UTF-8, without the line end and without a byte-order mark
};

enum class TLineKind { Other, Section, Key };  // Other: blank, ';' comment, no '='

struct TParsedLine {
  TLineKind Kind = TLineKind::Other;
  std::string_view Name;
  std::string_view Value;  // trimmed, quotes still on
};

TParsedLine ParseLine(std::string_view text) {
  const std::string_view t = TrimChars(text, kBlanks);
  // A line with only '\r' left of its CRLF trims to empty here, since '\r' is in kBlanks.
  if (t.empty() || t.front() == ';') return {};
  if (t.front() == '[') {
    // The last ']' closes the name, so "[a]b]" names "a]b". A '[' line with no ']' falls through
    // to key parsing, so "[a=b" is the key "[a".
    const auto close = t.rfind(']');
    if (close != std::string_view::npos && close > 0)
      return {TLineKind::Section, TrimChars(t.substr(1, close - 1), kBlanks), {}};
  }
  // The first '=' splits the line, so a value may itself hold '='.
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return {};
  return {TLineKind::Key, TrimChars(t.substr(0, eq), kBlanks), TrimChars(t.substr(eq + 1), kBlanks)};
}

class TIniDocument {
 public:
  // forWrite: a file that exists but cannot be read is an error instead of an empty document.
  static TIniDocument Load(const std::string& fileName, bool forWrite) {
    TIniDocument doc;
    std::string bytes;
    if (!ReadAll(fileName, bytes)) {
      // A missing file gives an empty document even for writing, so a write creates it.
      if (forWrite && errno != ENOENT) throw Error(UnableToWriteText(fileName, errno));
      return doc;
    }
    // Only the FF FE mark selects UTF-16; other bytes are not decoded at all.
    doc.FUtf16 = bytes.substr(0, 2) == kUtf16Mark;
    doc.Split(bytes);
    return doc;
  }

  std::size_t Count() const { return FLines.size(); }
  const TParsedLine& Parsed(std::size_t i) const { return FParsed[i]; }
  const std::string& Text(std::size_t i) const { return FLines[i].Text; }

  // Index of the first section named so, or nullopt; End is one past its last body line.
  struct TRange {
    std::size_t Header, End;
  };
  // Later sections of the same name are never reached by reads or writes. The range ends at the
  // next section header, so blank and comment lines before it belong to this section.
  std::optional<TRange> FindSection(std::string_view section) const {
    const std::string_view name = TrimChars(section, kBlanks);
    for (std::size_t i = 0; i < FParsed.size(); ++i) {
      if (FParsed[i].Kind != TLineKind::Section || !SameName(FParsed[i].Name, name)) continue;
      std::size_t end = i + 1;
      while (end < FParsed.size() && FParsed[end].Kind != TLineKind::Section) ++end;
      return TRange{i, end};
    }
    return std::nullopt;
  }

  std::optional<std::size_t> FindKey(const TRange& range, std::string_view key) const {
    const std::string_view name = TrimChars(key, kBlanks);
    for (std::size_t i = range.Header + 1; i < range.End; ++i)
      if (FParsed[i].Kind == TLineKind::Key && SameName(FParsed[i].Name, name)) return i;
    return std::nullopt;
  }

  void Replace(std::size_t index, const std::string& text) {
    // Every edit reparses, because FParsed holds views into the Text strings, and those may move
    // when FLines changes.
    FLines[index] = MakeLine(text);
    Reparse();
  }

  void Insert(std::size_t index, const std::vector<std::string>& texts) {
    // The line before may be the file's last line with no line end; without one, the new line
    // would join it.
    if (index > 0) TerminateLine(index - 1);
    std::vector<TLine> lines;
    for (const auto& text : texts) lines.push_back(MakeLine(text));
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(index), lines.begin(), lines.end());
    Reparse();
  }

  void Erase(std::size_t first, std::size_t end) {
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(first), FLines.begin() + static_cast<std::ptrdiff_t>(end));
    Reparse();
  }

  void Save(const std::string& fileName) const {
    std::string bytes;
    // The mark is put back when the first line no longer carries it, for example after that line
    // was erased.
    if (FUtf16 && (FLines.empty() || FLines.front().Raw.substr(0, 2) != kUtf16Mark)) bytes = kUtf16Mark;
    for (const auto& line : FLines) bytes += line.Raw;
    WriteAll(fileName, bytes);
  }

 private:
  static bool ReadAll(const std::string& fileName, std::string& bytes) {
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        close(fd);
        // close may change errno, and Load decides between an empty document and an error by it.
        errno = err;
        return false;
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
  }

  static void WriteFd(int fd, const std::string& bytes, const std::string& fileName) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        // The descriptor is closed here, so the caller only has to remove its temporary file.
        close(fd);
        throw Error(UnableToWriteText(fileName, err));
      }
      done += static_cast<std::size_t>(n);
    }
  }

  // A complete new file replaces the old one, so a failed write never leaves half a file;
  // where the folder forbids new files, the file is rewritten in place.
  static void WriteAll(const std::string& fileName, const std::string& bytes) {
    std::string target = fileName;
    struct stat st {};
    // A link is resolved so that the rename replaces the file it points to, not the link itself.
    // When resolving fails, the link's own path is used.
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      std::error_code ec;
      const auto resolved = std::filesystem::canonical(target, ec);
      if (!ec) target = resolved.string();
    }
    if (stat(target.c_str(), &st) != 0) {
      // O_EXCL creates only a file that is still absent; mode 0666 is then narrowed by the umask.
      const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) throw Error(UnableToWriteText(fileName, errno));
      WriteFd(fd, bytes, fileName);
      if (close(fd) != 0) throw Error(UnableToWriteText(fileName, errno));
      return;
    }
    const auto slash = target.rfind('/');
    // The temporary file sits in the target's folder, so the rename stays on one file system.
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".ini.XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
      // In-place rewrite: O_TRUNC empties the file first, so a failed write here leaves it short.
      const int inPlace = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (inPlace < 0) throw Error(UnableToWriteText(fileName, errno));
      WriteFd(inPlace, bytes, fileName);
      if (close(inPlace) != 0) throw Error(UnableToWriteText(fileName, errno));
      return;
    }
    try {
      // mkstemp creates the file readable by its owner only; copying the old permission bits keeps
      // the file's access as it was.
      fchmod(fd, st.st_mode & 07777);
      WriteFd(fd, bytes, fileName);
    } catch (...) {
      unlink(temp.c_str());
      throw;
    }
    // rename swaps the complete new file in as one step; on failure the temporary file is removed.
    if (close(fd) != 0 || rename(temp.c_str(), target.c_str()) != 0) {
      const int err = errno;
      unlink(temp.c_str());
      throw Error(UnableToWriteText(fileName, err));
    }
  }

  TLine MakeLine(const std::string& text) const {
    // New lines always end in CRLF and are encoded to UTF-16LE in a UTF-16 document, while Text
    // keeps UTF-8 with no line end.
    return {FUtf16 ? Utf8ToUtf16Le(text + "\r\n") : text + "\r\n", text};
  }

  void TerminateLine(std::size_t index) {
    std::string& raw = FLines[index].Raw;
    // Keeping the mark as a line of its own lets inserted lines follow it directly.
    if (raw == kUtf16Mark || raw == kUtf8Mark) return;  // a file of just a byte-order mark
    const bool terminated =
        FUtf16 ? raw.size() >= 2 && raw[raw.size() - 2] == '\n' && raw.back() == '\0' : !raw.empty() && raw.back() == '\n';
    if (!terminated) raw += FUtf16 ? Utf8ToUtf16Le("\r\n") : std::string("\r\n");
  }

  void Split(const std::string& bytes) {
    const std::size_t unit = FUtf16 ? 2 : 1;
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = start;
      // In UTF-16 the scan steps by two bytes and stops at an 0A 00 pair on an even offset; "a\n"
      // as 61 00 0A 00 stops at offset 2, and the line's raw bytes end with 0A 00.
      while (end < bytes.size() && !(bytes[end] == '\n' && (unit == 1 || (end + 1 < bytes.size() && bytes[end + 1] == '\0'))))
        end += unit;
      // An odd byte count lets end step past the data: with 3 bytes, end goes 0, 2, 4 and stop is
      // clamped to 3.
      const std::size_t stop = std::min(end, bytes.size());
      const std::size_t next = std::min(end + unit, bytes.size());
      std::string_view body(bytes.data() + start, stop - start);
      // Only the first line's Text loses the mark; Raw keeps it, so Save writes it back unchanged.
      if (start == 0) {
        const std::string_view mark = FUtf16 ? kUtf16Mark : kUtf8Mark;
        if (body.substr(0, mark.size()) == mark) body.remove_prefix(mark.size());
      }
      FLines.push_back({bytes.substr(start, next - start), FUtf16 ? Utf16LeToUtf8(body) : std::string(body)});
      start = next;
    }
    Reparse();
  }

  void Reparse() {
    FParsed.clear();
    FParsed.reserve(FLines.size());
    for (const auto& line : FLines) FParsed.push_back(ParseLine(line.Text));
  }

  bool FUtf16 = false;
  std::vector<TLine> FLines;
  std::vector<TParsedLine> FParsed;  // views into FLines[i].Text
};

// The value as the platform returns it: one pair of matching outer quotes removed, then cut
// to the value buffer.
std::string ValueOf(std::string_view stored, std::size_t bufferSize) {
  // Only identical quote characters at both ends are removed, so "x" gives x while 'x" keeps both
  // quotes.
  if (stored.size() >= 2 && (stored.front() == '"' || stored.front() == '\'') && stored.back() == stored.front())
    stored = stored.substr(1, stored.size() - 2);
  // One unit less than the buffer, leaving room for the terminator the buffer size includes.
  return std::string(stored.substr(0, PrefixOfChars(stored, bufferSize - 1)));
}

// Extra quotes when reading would otherwise trim blanks or strip the value's own quotes.
std::string QuotedForWriting(std::string_view value) {
  // For example, " a" is written as the quoted form, and reading strips the quotes and keeps the
  // blank. A value "x" in quotes is written with a second pair, and reading removes only the outer
  // one.
  const bool losesBlanks = !value.empty() && (kBlanks.find(value.front()) != std::string_view::npos ||
                                              kBlanks.find(value.back()) != std::string_view::npos);
  const bool losesQuotes =
      value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  if (!losesBlanks && !losesQuotes) return std::string(value);
  return "\"" + std::string(value) + "\"";
}

// A line break would split the line and let the rest read as other keys or sections.
void CheckSingleLine(std::string_view section, std::string_view key, std::string_view value,
                     const std::string& fileName) {
  // Checked before the file is loaded, so a rejected call leaves the file untouched.
  auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  std::string what;
  if (hasBreak(section)) {
    what = "section name \"" + std::string(section) + "\"";
  } else if (hasBreak(key)) {
    what = "key name \"" + std::string(key) + "\"";
  } else if (hasBreak(value)) {
    what = "value of key \"" + std::string(key) + "\"";
  } else {
    return;
  }
  throw Error("Unable to write to \"" + fileName + "\": the " + what + " holds a line break");
}

}  // namespace

std::optional<std::int32_t> ParseIniInteger(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  // from_chars takes no sign and reports overflow, so "--1", trailing text and huge numbers all
  // give nullopt.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (base == 16) {
    if (magnitude > 0xFFFFFFFFull) return std::nullopt;
    // Hex values cover the full 32 bits and wrap: "$FFFFFFFF" gives -1, and "-$1" also gives -1.
    const auto bits = static_cast<std::uint32_t>(negative ? 0u - static_cast<std::uint32_t>(magnitude) : magnitude);
    return static_cast<std::int32_t>(bits);
  }
  // Decimal accepts -2147483648 but rejects 2147483648.
  if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude));
}

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  // No cache: every read loads the file again, so changes by other writers are seen at once.
  const auto doc = TIniDocument::Load(FFileName, false);
  if (const auto range = doc.FindSection(section)) {
    if (const auto line = doc.FindKey(*range, key)) return ValueOf(doc.Parsed(*line).Value, ValueBufferSize());
  }
  // The platform drops trailing blanks of the default, too.
  while (!defaultValue.empty() && defaultValue.back() == ' ') defaultValue.remove_suffix(1);
  return std::string(defaultValue.substr(0, PrefixOfChars(defaultValue, ValueBufferSize() - 1)));
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
  // A missing key yields "" and a text that is not an integer yields nullopt, so both return
  // defaultValue.
  return ParseIniInteger(ReadString(section, key, {})).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  // Any nonzero integer is true; a word such as "true" is not an integer and gives the default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  CheckSingleLine(section, key, value, FFileName);
  auto doc = TIniDocument::Load(FFileName, true);
  const std::string quoted = QuotedForWriting(value);
  if (const auto range = doc.FindSection(section)) {
    if (const auto line = doc.FindKey(*range, key)) {
      // The stored name keeps its spelling, and the whole line is rewritten with a CRLF end.
      doc.Replace(*line, std::string(doc.Parsed(*line).Name) + "=" + quoted);
    } else {
      // After the section's last non-blank line, so blank separator lines stay in front of the next section.
      std::size_t at = range->Header + 1;
      // For example, with "[a]", "k=1", "" and then "[b]", at becomes 2, and the new key goes
      // before the blank line.
      for (std::size_t i = range->Header + 1; i < range->End; ++i)
        if (!TrimChars(doc.Text(i), kBlanks).empty()) at = i + 1;
      doc.Insert(at, {std::string(TrimChars(key, kBlanks)) + "=" + quoted});
    }
  } else {
    // A new section is appended at the end of the file; Insert first ends the old last line.
    doc.Insert(doc.Count(), {"[" + std::string(TrimChars(section, kBlanks)) + "]",
                             std::string(TrimChars(key, kBlanks)) + "=" + quoted});
  }
  doc.Save(FFileName);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// A section whose header is followed by no key counts as absent.
bool TIniFile::SectionExists(std::string_view section) const { return !ReadSection(section).empty(); }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const auto doc = TIniDocument::Load(FFileName, false);
  const auto range = doc.FindSection(section);
  return range && doc.FindKey(*range, key).has_value();
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> names;
  for (auto& [name, value] : ReadSectionValues(section)) names.push_back(std::move(name));
  return names;
}

std::vector<std::string> TIniFile::ReadSections() const {
  const auto doc = TIniDocument::Load(FFileName, false);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < doc.Count(); ++i) {
    if (doc.Parsed(i).Kind != TLineKind::Section) continue;
    bool seen = false;
    // Names equal apart from ASCII case appear once, in the spelling met first.
    for (const auto& name : names) seen = seen || SameName(name, doc.Parsed(i).Name);
    if (!seen) names.emplace_back(doc.Parsed(i).Name);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view section) const {
  const auto doc = TIniDocument::Load(FFileName, false);
  std::vector<std::pair<std::string, std::string>> values;
  if (const auto range = doc.FindSection(section)) {
    for (std::size_t i = range->Header + 1; i < range->End; ++i) {
      const auto& parsed = doc.Parsed(i);
      // Unlike ReadString, which takes the first match, every duplicate key is listed in file
      // order.
      if (parsed.Kind == TLineKind::Key) values.emplace_back(parsed.Name, ValueOf(parsed.Value, ValueBufferSize()));
    }
  }
  return values;
}

void TIniFile::EraseSection(std::string_view section) {
  auto doc = TIniDocument::Load(FFileName, true);
  const auto range = doc.FindSection(section);
  // Nothing is written when there is nothing to remove, but an unreadable file has already raised
  // an error in Load.
  if (!range) return;
  // Removes the header and its whole body, blank and comment lines included, and only the first
  // section of that name.
  doc.Erase(range->Header, range->End);
  doc.Save(FFileName);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  auto doc = TIniDocument::Load(FFileName, true);
  const auto range = doc.FindSection(section);
  if (!range) return;
  const auto line = doc.FindKey(*range, key);
  if (!line) return;
  // Only the first matching key line goes; later duplicates of it remain.
  doc.Erase(*line, *line + 1);
  doc.Save(FFileName);
}

}  // namespace corvina
