#pragma once

#include <string>

#include "formats/DateFormatParser.h"

namespace corvina {

// The date parser of MySQL: format names become str_to_date notation ("%Y-%m-%d %H:%i:%s"),
// and values are rewritten so that the notation fits them.
class TMysqlDateFormatParser final : public TDateFormatParser {
 public:
  TMysqlDateFormatParser();
  explicit TMysqlDateFormatParser(const LocaleSettings& locale);
  std::string ClassName() const override { return "TMysqlDateFormatParser"; }

  void InitSpecialFormats() override;
  // Throws Error when a value is too short or lacks the blanks a reordering cuts at.
  void AdjustSpecial(std::string& value, const TDateValueFormat& format) const override;
  void PreprocessValue(std::string& value, const TDateValueFormat& format) override;
  std::string ToDBFormat(const std::string& formatName) const override;
  std::string ToSqlFormat(const std::string& formatName) const override;
};

}  // namespace corvina
