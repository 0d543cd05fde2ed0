#pragma once

#include <cstddef>
#include <string>

#include "tables/FieldTypes.h"
#include "tables/TableStruct.h"

namespace corvina {

class TDateFormatDetector;

// What a new table should make of one column of sample rows.
struct TColumnTypeProposal {
  TFieldType FieldType = TFieldType::ftString;
  std::string ColumnType;  // the MySQL column type
  std::string DateFormat;  // the date format name every dated value matches; empty for none
  std::string NullText;    // the one token that stands for NULL in a number or date column
};

// A column is a number only when every value is written in one plain notation (no leading zero
// but in "0" and "0.x", no hexadecimal letters); whole numbers get "int" when they fit it with
// room to spare, else "bigint"; decimals keep their scale. A date format counts only when every
// value matches it; dates without a time are "date". One repeated other token (NA, -, null) in
// such a column is its NULL text. Empty values are left out.
TColumnTypeProposal ProposeColumnType(const TSampleRows& rows, std::size_t column, TDateFormatDetector& dates);

}  // namespace corvina
