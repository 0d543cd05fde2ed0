/*
 * Proposes a layout for a text file in two steps: it picks a character set from the file's bytes,
 * then runs the text parser's detection under that set and copies what it found.
 */
#include "text/LayoutDetection.h"

#include "text/TextSample.h"
#include "text/TxtReadParser.h"

namespace corvina {

TTextLayout DetectTextLayout(const std::string& fileName) {
  TTextLayout layout;
  layout.Charset = ProposeCharset(fileName);
  layout.CharsetWarning = CharsetWarning(fileName);
  TTxtReadParser parser;
  parser.Update({fileName, layout.Charset, 1, false, false, u',', u'"', 0});
  layout.Delimiter = parser.DetectedDelimiter();
  layout.Quote = parser.DetectedQuote();
  layout.Header = parser.DetectedHeader();
  layout.ColumnCount = parser.DetectedColumnCount();
  layout.MultiLine = parser.DetectedMultiLine();
  // A detected start row of 0 or less keeps the default of 1.
  if (parser.DetectedStartRow() > 0) layout.StartRow = parser.DetectedStartRow();
  return layout;
}

}  // namespace corvina
