#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

// Integer text as the platform's integer reading takes it: optional sign, decimal or "$"/"0x"
// hexadecimal, within 32 bits; anything else gives nullopt.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

// INI files read and written by the Windows private-profile rules: first section and first key
// win, names compared without regard to case, blanks trimmed, one outer pair of quotes removed,
// ';' comments, an empty section counts as absent. Every write updates the file at once, keeps
// all other lines byte for byte and ends lines with CR LF; UTF-16LE files (with a mark) stay so.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  virtual ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return FFileName; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // A value that is not an integer reads as the default.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
  // "integer not 0"; the default when the key is missing.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSection(std::string_view section) const;  // key names, file order
  std::vector<std::string> ReadSections() const;
  // Key=value lines of a section as they stand (values unquoted and trimmed).
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

 protected:
  // Characters of the value buffer, terminator included: a value is cut to one less.
  virtual std::size_t ValueBufferSize() const { return 2048; }

 private:
  std::string FFileName;
};

// The settings reader of session files and logon sections: values of up to 307,200 characters
// are returned whole.
class TMyIniFile final : public TIniFile {
 public:
  static constexpr std::size_t kValueBufferSize = 307201;
  using TIniFile::TIniFile;

 protected:
  std::size_t ValueBufferSize() const override { return kValueBufferSize; }
};

}  // namespace corvina
