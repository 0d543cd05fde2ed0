#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/DataConvertModel.h"

namespace corvina {

class TTxtReader;

// The seven parse settings of a text source, persisted in the session file.
class TTxtParseOptions final : public TDataConvertModel {
 public:
  static constexpr const char* kAutoDetect = "Auto Detect";

  std::string FileName;  // loaded with the settings, never saved here (the file choice saves it)
  std::string EncodingName;
  std::int32_t StartRow = 0;  // 1-based; below 2 reading starts at the first line
  char16_t Delimiter = 0;     // 0: none
  char16_t QuotedBy = 0;      // 0: no quoting
  bool Header = false;
  bool MultiLine = false;
  std::int32_t ColumnCount = 0;  // 0: from the first record

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // FileName is not compared; EncodingName exactly.
  bool IsSame(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TTxtParseOptions"; }

  // Sets file name (which checks the file), encoding, start row, multi-line, delimiter, quote,
  // header and column count, in this order.
  TTxtReader& ApplyToReader(TTxtReader& reader) const;

  // Tab "TAB", space "WHITESPACE", 0 empty, any other character itself.
  static std::string DelimiterToText(char16_t delimiter);
  // "TAB" and "WHITESPACE" (exactly); otherwise the first character, 0 for the empty text.
  static char16_t TextToDelimiter(std::string_view text);
  // The first character, 0 for the empty text.
  static char16_t TextToQuote(std::string_view text);
  // The first character of a UTF-8 text as a 16-bit character: a byte that starts no valid
  // sequence stands for itself, a character beyond 16 bits becomes U+FFFD.
  static char16_t FirstChar(std::string_view text);
};

}  // namespace corvina
