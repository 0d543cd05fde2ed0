#pragma once

#include <cstdint>
#include <string>

namespace corvina {

// The layout proposed for a text file, as the parse-options page of the wizard proposes it.
struct TTextLayout {
  std::string Charset;     // "Auto Detect" resolves to this name
  char16_t Delimiter = 0;  // 0: none
  char16_t Quote = 0;      // 0: none
  bool Header = false;
  bool MultiLine = false;  // a quoted field runs over a line break
  std::int32_t ColumnCount = 0;
};

// The wizard's detection on the first lines of the file, as the parse-options page starts
// (Auto Detect character set, first line 1, delimiter ",", double quote, no header), and whether
// a quoted field runs over a line break. Reads only the first lines, whatever the file's size.
TTextLayout DetectTextLayout(const std::string& fileName);

}  // namespace corvina
