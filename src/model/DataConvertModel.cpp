/*
 * Finds which known section header a session file holds, and gathers the INI helpers every option
 * class uses: full-path expansion, reads that fall back to an older key, a range-checked integer
 * read that raises, boolean reads, and writes that keep a text on one line. The readers take an
 * INI object that is already open, so the caller picks the file and keeps it open for a whole load
 * or save.
 */
#include "model/DataConvertModel.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include "base/Errors.h"
#include "base/TextUtil.h"
#include "platform/IniFile.h"

namespace corvina {

namespace {

// The file as text for a search of ASCII section headers: UTF-16 files (with a mark) are brought
// to one byte per character, other characters become '?'.
std::string ReadAsciiView(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool littleEndian = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool bigEndian = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  // Without a byte-order mark the raw bytes are returned unchanged, so UTF-8 and single-byte files
  // are searched as they are.
  if (!littleEndian && !bigEndian) return bytes;
  std::string text;
  text.reserve(bytes.size() / 2);
  // Starts after the two-byte mark and takes whole pairs only, so an odd last byte is dropped.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const char low = littleEndian ? bytes[i] : bytes[i + 1];
    const char high = littleEndian ? bytes[i + 1] : bytes[i];
    // A pair with a non-zero high byte or a low byte above 0x7F becomes one '?', so ASCII headers
    // keep their characters.
    text += (high == 0 && static_cast<unsigned char>(low) < 0x80) ? low : '?';
  }
  return text;
}

}  // namespace

std::string TDataConvertModel::DetectSectionName(const std::string& fileName) {
  // The table order decides, not the position in the file: a file holding both "[export]" and
  // "[load]" gives "Load".
  static constexpr std::array<std::pair<const char*, const char*>, 5> kSections{{
      {"[load]", "Load"},
      {"[unload]", "Unload"},
      {"[import]", "Import"},
      {"[export]", "Export"},
      {"[convert]", "Convert"},
  }};
  std::string text = ReadAsciiView(model_ini::FullPath(fileName));
  // The whole text is lower-cased, so "[LOAD]" and "[Load]" match the lower-case headers.
  for (char& c : text) c = AsciiLower(c);
  for (const auto& [header, name] : kSections) {
    if (text.find(header) != std::string::npos) return name;
  }
  return {};
}

namespace model_ini {

std::string FullPath(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  std::error_code ec;
  const auto full = std::filesystem::absolute(fileName, ec);
  // When the path cannot be made absolute, the name is returned as given.
  return ec ? fileName : full.lexically_normal().string();
}

std::string ReadText(const TIniFile& ini, std::string_view section, std::string_view key, std::string_view olderKey) {
  std::string value = ini.ReadString(section, key, {});
  if (value.empty() && !olderKey.empty()) value = ini.ReadString(section, olderKey, {});
  return value;
}

std::int32_t ReadInt(const TIniFile& ini, std::string_view section, std::string_view key, std::int32_t defaultValue,
                     std::string_view olderKey) {
  // An empty current key, not only a missing one, falls back to the older key. Without an older
  // key, the current key is read with the default.
  if (!olderKey.empty() && ini.ReadString(section, key, {}).empty()) {
    return ini.ReadInteger(section, olderKey, defaultValue);
  }
  return ini.ReadInteger(section, key, defaultValue);
}

std::int32_t ReadIntInRange(const TIniFile& ini, std::string_view section, std::string_view key,
                            std::int32_t defaultValue, std::int32_t minValue, std::int32_t maxValue) {
  const std::string text = ini.ReadString(section, key, {});
  if (text.empty()) return defaultValue;
  const std::optional<std::int32_t> value = ParseIniInteger(text);
  // A text that ParseIniInteger cannot read raises the same way as an out-of-range number.
  if (value && *value >= minValue && *value <= maxValue) return *value;
  // With no upper bound only the lower one is named: minValue 1 and maxValue INT32_MAX give "a
  // whole number of at least 1".
  const std::string expected = maxValue == std::numeric_limits<std::int32_t>::max()
                                   ? "a whole number of at least " + std::to_string(minValue)
                                   : "a whole number from " + std::to_string(minValue) + " to " + std::to_string(maxValue);
  throw Error("The session file \"" + ini.FileName() + "\" has an invalid value: " + std::string(key) + "=" + text +
              " (" + expected + " is expected).");
}

bool ReadBool(const TIniFile& ini, std::string_view section, std::string_view key, bool defaultValue,
              std::string_view olderKey) {
  if (!olderKey.empty() && ini.ReadString(section, key, {}).empty()) {
    return ini.ReadBool(section, olderKey, defaultValue);
  }
  return ini.ReadBool(section, key, defaultValue);
}

std::string SingleLine(std::string_view value) {
  std::string text(value);
  for (char& c : text) {
    // CR and LF each become a blank, so a CRLF pair turns into two blanks.
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

void WriteText(TIniFile& ini, std::string_view section, std::string_view key, std::string_view value) {
  ini.WriteString(section, key, SingleLine(value));
}

std::string BoolText(bool value) { return value ? "-1" : "0"; }

bool TextToBool(std::string_view text, bool defaultValue) {
  std::int64_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Only a complete integer counts: "-1" and "5" read as true and "0" as false. " 1" or "1x" fall
  // through to the word check and then to the default.
  if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) return number != 0;
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  if (lower == "true") return true;
  if (lower == "false") return false;
  return defaultValue;
}

}  // namespace model_ini

}  // namespace corvina
