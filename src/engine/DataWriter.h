#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/Object.h"

namespace corvina {

class TCommitJournal;

class TTableStruct;

// A write failure that no row caused: the connection was lost, or a lock could not be had after
// the open rows ran again. The rows since the last commit are not in the table, but for those of
// WrittenRows, and none of them is to be rejected for it.
class TWriteInterrupted : public Error {
 public:
  TWriteInterrupted(const std::string& message, bool connectionLost)
      : Error(message), FConnectionLost(connectionLost) {}
  bool ConnectionLost() const { return FConnectionLost; }
  // Rows that one of several connections committed before another failed to: positions among the
  // rows since the last commit (as FailedRowIndexes), ascending. They are in the table.
  const std::vector<std::int32_t>& WrittenRows() const { return FWrittenRows; }
  void SetWrittenRows(std::vector<std::int32_t> rows) { FWrittenRows = std::move(rows); }

 private:
  bool FConnectionLost = false;
  std::vector<std::int32_t> FWrittenRows;
};

// The row-sink contract: every value arrives as text; conversion happens inside the writer.
class TDataWriter : public TObject {
 public:
  virtual std::vector<std::string> FieldNames() const = 0;
  virtual void BeforeWork() {}
  virtual void AfterWork() {}
  virtual void NewRecord() {}
  virtual void SetValue(std::int32_t i, std::string_view value) {
    (void)i;
    (void)value;
  }
  virtual void Write() {}
  virtual bool WritesInBatches() const { return false; }
  // Rows written but not committed yet can still be lost (batches, or rows of an open transaction
  // the server may roll back); the row loop keeps their source texts while this is true.
  virtual bool HoldsRowsUntilCommit() const { return WritesInBatches(); }
  virtual std::string FailedValuesText() const { return {}; }
  virtual std::string ErrorListText() const { return {}; }
  virtual std::int32_t ErrorCount() const { return 0; }
  // Rows posted whose outcome is still open (not executed, or not committed). The row loop keeps
  // the source texts of these rows so that failed ones reach the bad-record file as the source
  // had them.
  virtual std::int32_t PendingRowCount() const { return 0; }
  // After a failed batch: the 0-based positions, within that batch, of the rows that failed
  // (ErrorCount entries), in batch order. After a failed row of a writer that writes row by row:
  // the positions, among the open rows before it, of earlier rows lost with it (the failed row
  // itself is not listed).
  virtual std::vector<std::int32_t> FailedRowIndexes() const { return {}; }
  virtual void Flush() {}
  // After a TWriteInterrupted: connects again when the connection was lost and begins writing
  // anew, without the rows since the last commit (the table is not cleared again). Raises when
  // that fails.
  virtual void RestartWork() {}
  // Commits are made in two phases through the journal where the destination can (borrowed;
  // nullptr: plain commits). Takes effect when the work begins or begins again.
  virtual void SetCommitJournal(TCommitJournal* journal) { (void)journal; }
  // Whether an interrupted run may go on from its last commit; `why` says why not.
  virtual bool CanResume(std::string& why) const {
    why = "the destination cannot resume an interrupted load";
    return false;
  }
  virtual std::string DescText() const { return {}; }
  virtual bool NeedsSourceStruct() const { return true; }
  virtual void InitBySourceTableStruct(const TTableStruct& tableStruct) { (void)tableStruct; }
  virtual bool NeedsSample() const { return false; }
  virtual void ReadSourceSample(const std::vector<std::vector<std::string>>& sampleRows) { (void)sampleRows; }
  std::string ClassName() const override { return "TDataWriter"; }

  std::int32_t WriteColumnCount() const { return static_cast<std::int32_t>(FieldNames().size()); }
  std::string WriterDebugText() const { return "DataWriter class " + ClassName() + "\r\n" + " Desc: " + DescText(); }
};

}  // namespace corvina
