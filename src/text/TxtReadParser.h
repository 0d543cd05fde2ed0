#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Object.h"
#include "text/LineTextParser.h"

namespace corvina {

// The settings the parse-options page hands to the detector.
struct TTxtParseParams {
  std::string FileName;
  std::string EncodingName;
  std::int32_t StartRow = 0;
  bool MultiLine = false;
  bool Header = false;
  char16_t Delimiter = 0;
  char16_t QuotedBy = 0;
  std::int32_t ColumnCount = 0;
};

class TReadParser : public TObject {
 public:
  std::string ClassName() const override { return "TReadParser"; }
};

// Proposes quote, delimiter, header flag and column count from a sample of the file (about 1,000
// lines or 1 MB from the start row). A value the user sets apart from the proposal stays fixed
// until the file, the encoding or the start row changes.
class TTxtReadParser final : public TReadParser {
 public:
  void Update(const TTxtParseParams& params);

  bool DetectedHeader() const { return FDetectedHeader; }
  char16_t DetectedDelimiter() const { return FDetectedDelimiter; }
  char16_t DetectedQuote() const { return FDetectedQuote; }
  std::int32_t DetectedColumnCount() const { return FDetectedColumnCount; }
  // The start row past a leading block of comment lines ("#" first); the start row without one.
  std::int32_t DetectedStartRow() const { return FDetectedStartRow; }
  // A quoted value of the sample runs over a line break.
  bool DetectedMultiLine() const { return FDetectedMultiLine; }
  const std::vector<std::string>& LastSplit() const { return FLastSplit; }
  const std::string& SampleLine1() const { return FSampleLine1; }
  const std::string& SampleLine2() const { return FSampleLine2; }
  std::string ClassName() const override { return "TTxtReadParser"; }

 private:
  void Detect();
  void TrialRead();
  void AllFlags();

  std::string FFileName;
  std::string FEncodingName;
  std::int32_t FStartRow = 0;
  bool FMultiLine = false;
  bool FHeader = false;
  std::int32_t FColumnCount = 0;
  char16_t FDelimiter = 0;
  char16_t FQuote = 0;

  bool FRedetectQuote = false;
  bool FRedetectDelimiter = false;
  bool FRedetectHeader = false;
  bool FRedetectColumnCount = false;

  std::string FSampleLine1;
  std::string FSampleLine2;
  std::vector<std::string> FLastSplit;

  bool FDetectedHeader = false;
  char16_t FDetectedDelimiter = 0;
  char16_t FDetectedQuote = 0;
  std::int32_t FDetectedColumnCount = 0;
  std::int32_t FDetectedStartRow = 0;
  bool FDetectedMultiLine = false;
};

}  // namespace corvina
