#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvina {

class TTableStruct;
class TUniConnection;

// One sample row as the load would treat it: per mapped field the value the server will store,
// or why the row would be rejected.
struct TSampleRowCheck {
  std::vector<std::string> Values;  // field order; kNullText for NULL; empty when not evaluated
  std::string Reason;               // empty: the row would load
  bool Rejected() const { return !Reason.empty(); }
  bool operator==(const TSampleRowCheck&) const = default;
};

// Runs sample rows through the load's own conversion: the statement creator prepares and binds
// each value as the writer does, and the server evaluates the load statement's value expressions
// in a SELECT that writes nothing. A conversion error or a warning of the server rejects the row.
class TSampleCheck {
 public:
  static constexpr const char* kNullText = "NULL";

  // `table` is the destination description of the run (field names, types, formats, NULL texts)
  // and `rows` hold, per sample row, the texts of the mapped fields in field order. A field whose
  // date format is detected from the sample gets its format here, as the writer does.
  static std::vector<TSampleRowCheck> Check(TTableStruct& table, TUniConnection& connection,
                                            const std::vector<std::vector<std::string>>& rows);

  // The texts of the mapped fields: field i takes source column selected[i] (-1 or beyond the
  // row: empty).
  static std::vector<std::vector<std::string>> MappedRows(const std::vector<std::vector<std::string>>& sampleRows,
                                                          const std::vector<std::int32_t>& selected);
};

}  // namespace corvina
