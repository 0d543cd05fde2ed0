#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/DataConvertModel.h"

namespace corvina {

class TTxtReader;

// The seven parse settings of a text source as the session file keeps them, and their transfer
// to the text reader.
class TTxtParseSettings final : public TDataConvertModel {
 public:
  std::string FileName;  // loaded with the settings, saved by the file choice
  std::string EncodingName;
  std::int32_t StartRow = 0;
  char16_t Delimiter = 0;
  char16_t QuotedBy = 0;
  bool Header = false;
  bool MultiLine = false;
  std::int32_t ColumnCount = 0;

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // FileName is not compared.
  bool IsSame(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TTxtParseSettings"; }

  // File name (checked by the reader), encoding, start row, multi-line, delimiter, quote,
  // header, column count, in this order.
  TTxtReader& ApplyToReader(TTxtReader& reader) const;

  // Tab is "TAB", space "WHITESPACE", none empty, any other character itself.
  static std::string DelimiterToText(char16_t delimiter);
  // "TAB" and "WHITESPACE" exactly; otherwise the first character, 0 for an empty text.
  static char16_t TextToDelimiter(std::string_view text);
  static char16_t TextToQuote(std::string_view text);
};

}  // namespace corvina
