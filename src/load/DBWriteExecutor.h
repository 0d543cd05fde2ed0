#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Object.h"

namespace corvina {

class TSqlCreator;
class TUniQuery;

// A row that failed in a batch, by its run row number (from 0).
struct TRowFailure {
  std::int32_t RunRow = 0;
  std::string Message;
  std::string Statement;
  std::string ValueList;
};

// Carries out the writing of rows for the database writer: owns the statements, binds the
// values of each row, decides when statements run and what happens when one fails.
// Calling order: SetQuery, Begin; per row BeginRow, SetValue per field, PostRow; Flush after the
// last row when writing in batches; End.
class TDBWriteExecutor : public TObject {
 public:
  static constexpr std::int32_t kMaxRecordedErrors = 50;

  std::string ClassName() const override { return "TDBWriteExecutor"; }

  virtual void Flush() {}
  virtual void Begin() {}
  virtual void End() {}
  virtual void PostRow(std::int32_t row) = 0;
  virtual void SetValue(std::int32_t row, std::int32_t fieldIndex, std::string_view text) = 0;
  virtual void BeginRow() {}
  virtual void SetQuery(TUniQuery* query) { FQuery = query; }

  // Rows posted whose outcome is not known yet (held for the next execution).
  virtual std::int32_t PendingRowCount() const { return 0; }

  void SetCreator(TSqlCreator* creator) { FCreator = creator; }  // borrowed
  void SetFieldNames(std::vector<std::string> names) { FFieldNames = std::move(names); }

  std::int32_t LastRow() const { return FLastRow; }
  const std::string& FailedValues() const { return FFailedValues; }
  std::int32_t BatchSize() const { return FBatchSize; }
  const std::vector<std::string>& ErrorList() const { return FErrorList; }
  std::int32_t ErrorCount() const { return FErrorCount; }
  std::int32_t RecordedErrors() const { return FRecordedErrors; }
  // Positions, within the last failed batch, of the rows that failed (ErrorCount entries).
  const std::vector<std::int32_t>& FailedRowIndexes() const { return FFailedRowIndexes; }
  // Committed rows the server reported as not found by the statement's condition: for an update,
  // the rows whose key matched no row of the table (kept for every load type, meant for updates).
  std::int64_t UnmatchedRows() const { return FUnmatchedRows; }

  // "At: " + row number + ", " + message + CR LF + statement, for the first 50 errors of the run;
  // then one "Write Error Count>50"; then nothing.
  void RecordError(std::int64_t rowNumber, const std::string& message, const std::string& statement);

 protected:
  TUniQuery* Query() const { return FQuery; }
  TSqlCreator& Creator() const { return *FCreator; }
  const std::vector<std::string>& FieldNames() const { return FFieldNames; }
  void SetLastRow(std::int32_t row) { FLastRow = row; }
  void SetBatchSize(std::int32_t size) { FBatchSize = size; }
  void AddUnmatchedRows(std::int64_t rows) { FUnmatchedRows += rows; }
  // Rows executed less the rows the server found (never below 0: an upsert counts some twice).
  static std::int64_t Unmatched(std::int64_t rows, std::uint64_t found) {
    const auto foundRows = static_cast<std::int64_t>(found);
    return foundRows >= rows ? 0 : rows - foundRows;
  }
  // A new replay: error count, error list, failed values and failed positions emptied.
  void ResetFailures();
  void AddFailure(std::int32_t indexInBatch, const std::string& valueList);
  // Sorts the failures and fills the failure lists (positions counted from base).
  void ListFailures(std::vector<TRowFailure>& failures, std::int32_t base);
  // Logs the listed failures and raises (the replay error, when the transaction failed whole).
  [[noreturn]] void ReportFailures(const std::vector<TRowFailure>& failures, const std::string& replayError);

 private:
  TUniQuery* FQuery = nullptr;      // borrowed
  TSqlCreator* FCreator = nullptr;  // borrowed
  std::vector<std::string> FFieldNames;
  std::int32_t FLastRow = -1;
  std::string FFailedValues;
  std::int32_t FBatchSize = 1;
  std::vector<std::string> FErrorList;
  std::int32_t FErrorCount = 0;
  std::int32_t FRecordedErrors = 0;
  std::int64_t FUnmatchedRows = 0;
  std::vector<std::int32_t> FFailedRowIndexes;
};

}  // namespace corvina
