#pragma once

#include <cstdint>

#include "db/UniQuery.h"

namespace corvina {

class TSqlCreator;
struct TParamValue;

// The declared type of a field's parameter: 64-bit integers for the integer columns (BIGINT
// included), double only for FLOAT and DOUBLE, text for DECIMAL, dates and strings.
TUniDataType ParamTypeOf(const TSqlCreator& creator, std::int32_t fieldIndex);

// Puts a converted value into one slot; NULL is set explicitly so no earlier value survives.
void BindParamValue(TUniParam& param, int slot, const TParamValue& value);
// The conversion format of a date detected per record, NULL with a NULL value.
void BindFormatValue(TUniParam& param, int slot, const TParamValue& value);

}  // namespace corvina
