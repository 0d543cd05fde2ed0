#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "db/UniQuery.h"

namespace corvina {

class TSqlCreator;
class TUniConnection;
struct TParamValue;

// The declared type of a field's parameter: 64-bit integers for the integer columns (BIGINT
// included), double only for FLOAT and DOUBLE, text for DECIMAL, dates and strings.
TUniDataType ParamTypeOf(const TSqlCreator& creator, std::int32_t fieldIndex);

// The parameter of each field of the creator's statement in `query` (its type declared), and of
// each field whose date format is detected per record the parameter of that format (else nullptr).
void FieldParams(TUniQuery& query, const TSqlCreator& creator, std::vector<TUniParam*>& params,
                 std::vector<TUniParam*>& formats);

// Puts a converted value into one slot; NULL is set explicitly so no earlier value survives.
void BindParamValue(TUniParam& param, int slot, const TParamValue& value);
// The conversion format of a date detected per record, NULL with a NULL value.
void BindFormatValue(TUniParam& param, int slot, const TParamValue& value);

// After a failed statement: whether the connection's transaction is still open. An error packet
// carries no server status, so a statement that returns one is run first; a deadlock has the
// server roll the whole transaction back, most other errors only the statement.
bool TransactionStillOpen(TUniConnection& connection);

// A session variable's value as text (empty: no row), e.g. "sql_mode".
std::string SessionVariable(TUniConnection& connection, const std::string& name);

// Whether a row of `rowBytes` value bytes in `fieldCount` fields still fits in one packet of the
// server's limit (0: unknown, always fits) with its statement's framing.
bool RowFitsPacket(std::size_t rowBytes, std::size_t fieldCount, std::size_t limit);
// The message of a row refused before it is sent: the column that took it past the limit.
std::string RowTooLargeText(const std::string& field, std::size_t valueBytes, std::size_t rowBytes, std::size_t limit);
// The message of a literal statement too long for one packet.
std::string PacketLimitText(std::size_t statementBytes, std::size_t limit);

}  // namespace corvina
