#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/LayoutDetection.h"

namespace corvina {

// What the program would propose for one column of a text file.
struct TColumnProposal {
  std::string Name;
  std::vector<std::string> Samples;
  std::string DateFormat;      // the date format name, empty when no date format was found
  std::string DBDateFormat;    // the same in the server's notation
  std::string NumberNotation;  // empty for a column that does not look like numbers
  // Samples that would read as another notation on their own: the loader classifies a column
  // by its first value and rewrites every later value by that rule.
  std::vector<std::string> OtherNotationSamples;
  std::string ProposedType;  // the column type of a new table
  std::string NullText{};    // the token that stands for NULL in a number or date column
};

// The layout, the sample rows and the per-column proposals for a text file.
struct TFileProposal {
  std::string FileName;
  TTextLayout Layout;
  std::int32_t SampleRows = 0;  // rows of the sample the proposals were made from
  std::vector<TColumnProposal> Columns;
};

// Sample values shown per column, as many rows as a session keeps as samples; the proposals are
// made over the whole sample (about 1,000 lines or 1 MB).
constexpr std::int32_t kProposalSampleRows = 10;

// Detects the layout, reads the sample rows with it and proposes each column's type, date format
// and number notation, with no server and no logon. Raises the reader's errors.
TFileProposal ProposeFileLayout(const std::string& fileName);

}  // namespace corvina
