#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "load/DBWriteExecutor.h"

namespace corvina {

class TDBHelper;
class TUniConnection;
class TUniParam;

// "one_by_one": one prepared statement per row inside transactions committed every
// CommitInterval rows (MySQL 50). When the server ends the open transaction itself (deadlock,
// rollback on a lock wait), the rows of that transaction are run once more, so they are not lost
// silently; a row that fails again is named in the error and listed in FailedRowIndexes.
class TOneByOneExecutor final : public TDBWriteExecutor {
 public:
  TOneByOneExecutor();
  ~TOneByOneExecutor() override;
  std::string ClassName() const override { return "TOneByOneExecutor"; }

  void Begin() override;
  void End() override;
  // Commits the open transaction and starts the next (every CommitInterval rows, and at the end
  // of each file); a commit refused as a deadlock runs the open rows again first, and when the
  // commit fails otherwise, every open row is a failure.
  void Flush() override;
  void PostRow(std::int32_t row) override;
  void SetValue(std::int32_t row, std::int32_t fieldIndex, std::string_view text) override;
  void BeginRow() override;
  void SetQuery(TUniQuery* query) override;
  std::int32_t PendingRowCount() const override { return static_cast<std::int32_t>(FOpenRows.size()); }

  const std::string& DateTrace() const { return FDateTrace; }

 private:
  struct TRawRow {
    std::int32_t Row = 0;
    std::vector<std::string> Values;
    std::vector<bool> Set;
    bool Unmatched = false;  // its statement found no row
  };

  void BindValue(std::int32_t fieldIndex, std::string_view text);
  void BindUnset();
  // The open rows are committed: those that found no row are counted.
  void CountCommitted();
  void Execute();
  // Runs the rows of a transaction the server rolled back once more; returns the messages of
  // rows that failed again.
  std::string RunOpenRowsAgain();
  // Commits; a commit refused as a lock conflict runs the open rows once more first.
  void CommitOpenRows(TUniConnection& connection);
  // Rolls the open transaction back and raises TWriteInterrupted: the rows are not loaded.
  [[noreturn]] void GiveUpForStop(const std::string& message);
  // Gives up the open rows as failures; returns the text naming them.
  std::string LoseOpenRows(const std::string& why);
  TUniConnection& Connection() const;

  std::unique_ptr<TDBHelper> FRules;
  bool FUseUnicode = false;
  std::vector<TUniParam*> FParams;        // into the query, one per field
  std::vector<TUniParam*> FFormatParams;  // per field; null unless its format is detected per record
  TRawRow FCurrent;
  std::vector<TRawRow> FOpenRows;  // rows executed in the open transaction
  std::string FDateTrace;
  std::string FScratch;
  std::size_t FPacketLimit = 0;  // the server's max_allowed_packet, 0 when unknown
  std::size_t FRowBytes = 0;     // value bytes of the current row
};

}  // namespace corvina
