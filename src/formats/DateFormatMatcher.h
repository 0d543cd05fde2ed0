#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/Object.h"
#include "formats/DateFormatParser.h"

namespace corvina {

// Decides which date format a destination field should use, from the sample rows of its
// source column. The base matcher is disabled and proposes nothing.
class TDateFormatMatcher : public TObject {
 public:
  std::string ClassName() const override { return "TDateFormatMatcher"; }

  // Virtual operations, in slot order.
  virtual TDateFormatParser* Parser() const { return nullptr; }
  virtual std::string MatchFormat(std::size_t column, const TSampleRows& samples) const;
  virtual bool Enabled() const { return false; }
  virtual bool AppliesTo(const std::string& fieldName) const;

  // The empty string when disabled, not applicable or without a parser.
  std::string Match(const std::string& fieldName, std::size_t column, const TSampleRows& samples) const;
  std::vector<std::string> FormatChoices() const;
};

// The parser is reached through a getter because the table structure may replace its parser.
using TDateParserGetter = std::function<TDateFormatParser*()>;

// Proposes the detected format of any field, except serial numbers and "yyyymm".
class TFileDateFormatMatcher final : public TDateFormatMatcher {
 public:
  explicit TFileDateFormatMatcher(TDateParserGetter parser) : FParser(std::move(parser)) {}
  std::string ClassName() const override { return "TFileDateFormatMatcher"; }

  TDateFormatParser* Parser() const override { return FParser ? FParser() : nullptr; }
  std::string MatchFormat(std::size_t column, const TSampleRows& samples) const override;
  bool Enabled() const override { return true; }
  bool AppliesTo(const std::string& fieldName) const override;

 private:
  TDateParserGetter FParser;
};

// Proposes a format only for fields that the table gives a date or time type.
class TTableDateFormatMatcher final : public TDateFormatMatcher {
 public:
  TTableDateFormatMatcher(TDateParserGetter parser, std::function<bool(const std::string&)> isDateField)
      : FParser(std::move(parser)), FIsDateField(std::move(isDateField)) {}
  std::string ClassName() const override { return "TTableDateFormatMatcher"; }

  TDateFormatParser* Parser() const override { return FParser ? FParser() : nullptr; }
  bool Enabled() const override { return true; }
  bool AppliesTo(const std::string& fieldName) const override { return FIsDateField && FIsDateField(fieldName); }

 private:
  TDateParserGetter FParser;
  std::function<bool(const std::string&)> FIsDateField;
};

}  // namespace corvina
