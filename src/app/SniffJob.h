#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace corvina {

class TCmdLineParams;

// The layout proposed for a text file, as the parse-options page of the wizard proposes it.
struct TSniffLayout {
  std::string Charset;     // "Auto Detect" resolves to this name
  char16_t Delimiter = 0;  // 0: none
  char16_t Quote = 0;      // 0: none
  bool Header = false;
  bool MultiLine = false;  // a quoted field runs over a line break
  std::int32_t ColumnCount = 0;
};

// What the program would propose for one column.
struct TSniffColumn {
  std::string Name;
  std::vector<std::string> Samples;
  std::string DateFormat;      // the date format name, empty when no date format was found
  std::string DBDateFormat;    // the same in the server's notation
  std::string NumberNotation;  // empty for a column that does not look like numbers
  // Samples that would read as another notation on their own: the loader classifies a column
  // by its first value and rewrites every later value by that rule.
  std::vector<std::string> OtherNotationSamples;
  std::string ProposedType;  // the column type of a new table
};

struct TSniffReport {
  std::string FileName;
  TSniffLayout Layout;
  std::int32_t SampleRows = 0;
  std::vector<TSniffColumn> Columns;
};

// "sniff=FILE": what the program would propose for a text file, with no server and no logon.
class TSniffJob {
 public:
  // Rows read for the proposals, as many as a session keeps as samples.
  static constexpr std::int32_t kSampleRows = 10;

  // Raises "sniff file: <path> not exists." for a missing file, the reader's errors otherwise.
  static TSniffReport Sniff(const std::string& fileName);
  // The wizard's detection on the first lines of the file (Auto Detect character set, first line 1).
  static TSniffLayout DetectLayout(const std::string& fileName);

  static std::string PlainText(const TSniffReport& report);
  static std::string Json(const TSniffReport& report);
  // "," / "TAB" / "WHITESPACE" / "" for none, as session files write it.
  static std::string DelimiterText(char16_t delimiter);
  static std::string NotationText(const std::string& notationName);
};

// Runs the job of the arguments "sniff" and "format" ("json", else plain text) and writes the
// report to out. Errors go to the "cmdline" logger; false when there was one.
bool RunSniffJob(const TCmdLineParams& params, std::FILE* out);

}  // namespace corvina
