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
  std::int32_t StartRow = 1;     // past a leading block of comment lines
  std::string CharsetWarning{};  // set when the text reads cleanly under no candidate character set
};

// The wizard's detection, as the parse-options page starts (first line 1, delimiter ",", double
// quote, no header), with the character set proposed from the bytes. Reads only the sample
// (about 1,000 lines or 1 MB), whatever the file's size.
TTextLayout DetectTextLayout(const std::string& fileName);

}  // namespace corvina
