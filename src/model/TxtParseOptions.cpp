/*
 * Persists the parse settings of a text source in an INI section, converts the delimiter and quote
 * characters between their saved text and 16-bit characters, and copies the settings onto a text
 * reader. Saving writes only the current key names. Loading reads each current key and, where it
 * gives nothing, its older name, so files written under either name still load. FileName is read
 * here but never written or compared. ApplyToReader copies the fields as they stand, so it must
 * run after they are loaded or set.
 */
#include "model/TxtParseOptions.h"

#include "platform/IniFile.h"
#include "text/LineTextParser.h"
#include "text/TxtReader.h"

namespace corvina {

namespace {

// Each setting pairs a current key, the only one SaveToFile writes, with an older key that loading
// reads as a fallback.
constexpr const char* kSourceFileKey = "SourceFile";
constexpr const char* kOldFileKey = "DataFile";
constexpr const char* kEncodingKey = "SourceEncodingName";
constexpr const char* kOldEncodingKey = "EncodingName";
constexpr const char* kStartRowKey = "TxtStartRow";
constexpr const char* kDelimiterKey = "SourceDelimiter";
constexpr const char* kOldDelimiterKey = "Delimiter";
constexpr const char* kQuoteKey = "SourceQuotedBy";
constexpr const char* kOldQuoteKey = "QuotedBy";
constexpr const char* kHeaderKey = "SourceHeader";
constexpr const char* kOldHeaderKey = "Header";
constexpr const char* kMultiLineKey = "SourceMultiLine";
constexpr const char* kOldMultiLineKey = "MultiLine";
constexpr const char* kColumnCountKey = "SourceColumnCount";
constexpr const char* kOldColumnCountKey = "ColumnCount";

constexpr char16_t kTab = u'\t';
constexpr char16_t kSpace = u' ';

}  // namespace

// Decodes one to three bytes by hand. Example: C3 A9 has lead 0xC3, which is in [0xC2, 0xE0), and
// a continuation byte, giving ((0x03) << 6) | 0x29 = 0xE9.
char16_t TTxtParseOptions::FirstChar(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  // The bound check makes a sequence cut off by the end of the text fail, and the lead byte is
  // then returned alone.
  const auto continuation = [&](std::size_t i) {
    return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  };
  const auto bits = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]) & 0x3F); };
  if (lead < 0x80) return lead;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and 0x80..0xBF are stray continuation
  // bytes; all of them fall through to the final return.
  if (lead >= 0xC2 && lead < 0xE0 && continuation(1)) {
    return static_cast<char16_t>(((lead & 0x1Fu) << 6) | bits(1));
  }
  if (lead >= 0xE0 && lead < 0xF0 && continuation(1) && continuation(2)) {
    const std::uint32_t code = ((lead & 0x0Fu) << 12) | (bits(1) << 6) | bits(2);
    // A value below 0x800 is an overlong form (E0 80 80 would give 0) and falls through to the
    // lead byte.
    if (code >= 0x800) return static_cast<char16_t>(code);
  }
  // Four-byte sequences carry characters above U+FFFF, which a char16_t cannot hold.
  if (lead >= 0xF0 && lead < 0xF5 && continuation(1) && continuation(2) && continuation(3)) return u'\uFFFD';
  // A lone legacy byte such as 0xE9 thus becomes U+00E9.
  return lead;
}

// The names "TAB" and "WHITESPACE" round-trip through TextToDelimiter. Any other character is
// written as its UTF-8 text.
std::string TTxtParseOptions::DelimiterToText(char16_t delimiter) {
  if (delimiter == kTab) return "TAB";
  if (delimiter == kSpace) return "WHITESPACE";
  return CharToUtf8(delimiter);
}

// The match is exact and case-sensitive: "tab" yields 't', its first character.
char16_t TTxtParseOptions::TextToDelimiter(std::string_view text) {
  if (text == "TAB") return kTab;
  if (text == "WHITESPACE") return kSpace;
  return FirstChar(text);
}

// Quotes have no named forms, so a saved "TAB" loads as 'T'.
char16_t TTxtParseOptions::TextToQuote(std::string_view text) { return FirstChar(text); }

// Writes only the current key names. The source file name is left out.
void TTxtParseOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  TIniFile ini(model_ini::FullPath(fileName));
  model_ini::WriteText(ini, section, kEncodingKey, EncodingName);
  ini.WriteInteger(section, kStartRowKey, StartRow);
  model_ini::WriteText(ini, section, kDelimiterKey, DelimiterToText(Delimiter));
  model_ini::WriteText(ini, section, kQuoteKey, CharToUtf8(QuotedBy));
  ini.WriteString(section, kHeaderKey, model_ini::BoolText(Header));
  ini.WriteString(section, kMultiLineKey, model_ini::BoolText(MultiLine));
  ini.WriteInteger(section, kColumnCountKey, ColumnCount);
}

// Each fallback fires only when the current key yields its default. So Header=false under
// SourceHeader together with Header=true under the old key loads as true, and the same holds for
// ColumnCount 0 and "Auto Detect".
void TTxtParseOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(model_ini::FullPath(fileName));
  FileName = model_ini::ReadText(ini, section, kSourceFileKey, kOldFileKey);
  EncodingName = ini.ReadString(section, kEncodingKey, kAutoDetect);
  if (EncodingName == kAutoDetect) EncodingName = ini.ReadString(section, kOldEncodingKey, kAutoDetect);
  // Without the key the start row is 1. There is no older key for it.
  StartRow = ini.ReadInteger(section, kStartRowKey, 1);
  Delimiter = TextToDelimiter(model_ini::ReadText(ini, section, kDelimiterKey, kOldDelimiterKey));
  QuotedBy = TextToQuote(model_ini::ReadText(ini, section, kQuoteKey, kOldQuoteKey));
  Header = ini.ReadBool(section, kHeaderKey, false);
  if (!Header) Header = ini.ReadBool(section, kOldHeaderKey, false);
  MultiLine = ini.ReadBool(section, kMultiLineKey, false);
  if (!MultiLine) MultiLine = ini.ReadBool(section, kOldMultiLineKey, false);
  ColumnCount = ini.ReadInteger(section, kColumnCountKey, 0);
  if (ColumnCount == 0) ColumnCount = ini.ReadInteger(section, kOldColumnCountKey, 0);
}

bool TTxtParseOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTxtParseOptions*>(&other);
  return o != nullptr && EncodingName == o->EncodingName && StartRow == o->StartRow && Delimiter == o->Delimiter &&
         QuotedBy == o->QuotedBy && Header == o->Header && MultiLine == o->MultiLine && ColumnCount == o->ColumnCount;
}

// Returns the same reader so calls can be chained. TTxtSourceOptions::ConfigureReader sets
// FileName just before calling this.
TTxtReader& TTxtParseOptions::ApplyToReader(TTxtReader& reader) const {
  reader.SetFileName(FileName);
  reader.SetEncodingName(EncodingName);
  reader.SetStartRow(StartRow);
  reader.SetMultiLine(MultiLine);
  reader.SetDelimiter(Delimiter);
  reader.SetQuoteChar(QuotedBy);
  reader.SetHasHeader(Header);
  reader.SetExpectedColumns(ColumnCount);
  return reader;
}

}  // namespace corvina
