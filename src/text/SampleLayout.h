#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/TextSample.h"

namespace corvina {

// How the sample splits under one delimiter and quote.
struct TSplitScore {
  std::size_t Records = 0;     // non-blank records
  std::size_t Consistent = 0;  // records with the usual field count
  std::int32_t Fields = 0;     // the usual field count (the most frequent; the larger on a tie)
  bool Spans = false;          // a record ran over a line break
  bool QuoteUsed = false;      // some field began with the quote character
};

// Leading comment lines ("#" first) of the sample.
std::size_t LeadingCommentLines(const std::vector<std::string>& lines);

// Splits lines [from, end) of the sample into records. With multiLine, a quoted value runs on
// over line breaks (the break kept in the value). At most maxRecords records.
std::vector<std::vector<std::string>> SampleRecords(const TTextSample& sample, std::size_t from, char16_t delimiter,
                                                    char16_t quote, bool multiLine,
                                                    std::size_t maxRecords = static_cast<std::size_t>(-1));

TSplitScore ScoreSplit(const TTextSample& sample, std::size_t from, char16_t delimiter, char16_t quote, bool multiLine);

// The delimiter and quote that split the sample into the most consistent field count. A
// candidate fixed by the user is passed with its flag off and stays. preferred breaks ties.
struct TLayoutChoice {
  char16_t Delimiter = 0;
  char16_t Quote = 0;
  bool MultiLine = false;
  std::int32_t Fields = 0;
};
TLayoutChoice ChooseDelimiterAndQuote(const TTextSample& sample, std::size_t from, bool detectDelimiter,
                                      char16_t delimiter, bool detectQuote, char16_t quote, char16_t preferred);

// Whether the first record names the columns: its values are all filled and some column below
// holds only numbers or dates while its first value is neither; or its values are distinct,
// name-like, never repeated below, and shaped unlike the values of most columns below.
bool LooksLikeHeader(const std::vector<std::vector<std::string>>& records);

}  // namespace corvina

namespace corvina {

// The sample as the text reader reads it under these settings: the column names (from the
// header, its blank names at the end dropped, or one per value of the first record, as many as
// a column count above 1 says) and up to maxRows rows, each cut or padded to the names.
struct TSampleTable {
  std::vector<std::string> Names;
  std::vector<std::vector<std::string>> Rows;
};
TSampleTable ReadSampleTable(const TTextSample& sample, std::size_t from, char16_t delimiter, char16_t quote,
                             bool multiLine, bool header, std::int32_t columnCount, std::size_t maxRows);

}  // namespace corvina
