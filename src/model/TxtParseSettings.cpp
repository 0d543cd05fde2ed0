/*
 * Keeps the same seven text parse settings in an INI section under literal key names and copies
 * them onto a text reader. Saving writes only the current names. Loading falls back to the older
 * names when a current key gives its default, and it also picks up the source file name, which
 * saving leaves to the file choice.
 */
#include "model/TxtParseSettings.h"

#include "platform/IniFile.h"
#include "text/LineTextParser.h"
#include "text/TxtReader.h"

namespace corvina {

namespace {

// The encoding default. Reading it from the current key sends loading on to the older
// "EncodingName" key.
constexpr const char* kAutoDetect = "Auto Detect";

// The first character of a UTF-8 text as a 16-bit character (0 for an empty text).
char16_t FirstChar(std::string_view text) {
  // Chooses the sequence length from the lead byte's bit pattern alone and takes the low six bits
  // of each following byte. A byte missing at the end of the text counts as zero bits. Example: C3
  // A9 gives (0x03 << 6) | 0x29 = 0xE9.
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  // Reads the low six bits of byte i, or 0 when i is past the end.
  auto next = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) & 0x3Fu : 0u; };
  if (b0 < 0x80) return b0;
  if ((b0 & 0xE0) == 0xC0) return static_cast<char16_t>(((b0 & 0x1Fu) << 6) | next(1));
  if ((b0 & 0xF0) == 0xE0) return static_cast<char16_t>(((b0 & 0x0Fu) << 12) | (next(1) << 6) | next(2));
  // This covers the stray continuation bytes 0x80..0xBF and every lead of 0xF0 or above.
  return static_cast<char16_t>(b0);  // beyond 16 bits or not UTF-8: the byte itself
}

}  // namespace

// The names round-trip through TextToDelimiter. Other characters are written as their UTF-8 text.
std::string TTxtParseSettings::DelimiterToText(char16_t delimiter) {
  if (delimiter == u'\t') return "TAB";
  if (delimiter == u' ') return "WHITESPACE";
  return CharToUtf8(delimiter);
}

// Only the exact names match: "Tab" yields 'T'.
char16_t TTxtParseSettings::TextToDelimiter(std::string_view text) {
  if (text == "TAB") return u'\t';
  if (text == "WHITESPACE") return u' ';
  return FirstChar(text);
}

// Quotes have no named forms, so only the first character counts.
char16_t TTxtParseSettings::TextToQuote(std::string_view text) { return FirstChar(text); }

// Only the current key names are written, and FileName is not saved.
void TTxtParseSettings::SaveToFile(const std::string& fileName, const std::string& section) const {
  TIniFile ini(model_ini::FullPath(fileName));
  model_ini::WriteText(ini, section, "SourceEncodingName", EncodingName);
  ini.WriteInteger(section, "TxtStartRow", StartRow);
  ini.WriteString(section, "SourceDelimiter", DelimiterToText(Delimiter));
  ini.WriteString(section, "SourceQuotedBy", CharToUtf8(QuotedBy));
  ini.WriteString(section, "SourceHeader", model_ini::BoolText(Header));
  ini.WriteString(section, "SourceMultiLine", model_ini::BoolText(MultiLine));
  ini.WriteInteger(section, "SourceColumnCount", ColumnCount);
}

// Header and MultiLine are true when either the current or the older key says true, so a false
// under the current key cannot override a true under the older one. ColumnCount falls back to the
// older key only when it reads 0.
void TTxtParseSettings::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(model_ini::FullPath(fileName));
  FileName = model_ini::ReadText(ini, section, "SourceFile", "DataFile");
  EncodingName = ini.ReadString(section, "SourceEncodingName", kAutoDetect);
  if (EncodingName == kAutoDetect) EncodingName = ini.ReadString(section, "EncodingName", kAutoDetect);
  // Without the key the start row is 1.
  StartRow = ini.ReadInteger(section, "TxtStartRow", 1);
  Delimiter = TextToDelimiter(model_ini::ReadText(ini, section, "SourceDelimiter", "Delimiter"));
  QuotedBy = TextToQuote(model_ini::ReadText(ini, section, "SourceQuotedBy", "QuotedBy"));
  Header = ini.ReadBool(section, "SourceHeader", false) || ini.ReadBool(section, "Header", false);
  MultiLine = ini.ReadBool(section, "SourceMultiLine", false) || ini.ReadBool(section, "MultiLine", false);
  ColumnCount = ini.ReadInteger(section, "SourceColumnCount", 0);
  if (ColumnCount == 0) ColumnCount = ini.ReadInteger(section, "ColumnCount", 0);
}

// Returns false for any model that is not a TTxtParseSettings.
bool TTxtParseSettings::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTxtParseSettings*>(&other);
  return o != nullptr && EncodingName == o->EncodingName && StartRow == o->StartRow && Delimiter == o->Delimiter &&
         QuotedBy == o->QuotedBy && Header == o->Header && MultiLine == o->MultiLine && ColumnCount == o->ColumnCount;
}

// Returns the same reader so calls can be chained.
TTxtReader& TTxtParseSettings::ApplyToReader(TTxtReader& reader) const {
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
