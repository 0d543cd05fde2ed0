#pragma once

#include <cstdint>

#include "db/UniQuery.h"

namespace corvina {

class TSqlCreator;
class TUniConnection;
struct TParamValue;

// The declared type of a field's parameter: 64-bit integers for the integer columns (BIGINT
// included), double only for FLOAT and DOUBLE, text for DECIMAL, dates and strings.
TUniDataType ParamTypeOf(const TSqlCreator& creator, std::int32_t fieldIndex);

// Puts a converted value into one slot; NULL is set explicitly so no earlier value survives.
void BindParamValue(TUniParam& param, int slot, const TParamValue& value);
// The conversion format of a date detected per record, NULL with a NULL value.
void BindFormatValue(TUniParam& param, int slot, const TParamValue& value);

// After a failed statement: whether the connection's transaction is still open. An error packet
// carries no server status, so a statement that returns one is run first; a deadlock has the
// server roll the whole transaction back, most other errors only the statement.
bool TransactionStillOpen(TUniConnection& connection);

}  // namespace corvina
