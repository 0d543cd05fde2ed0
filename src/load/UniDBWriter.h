#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/UniQuery.h"
#include "load/DBWriter.h"

namespace corvina {

class TDBWriteExecutor;
class TUniConnection;

// The database writer over a connection: its own query, the row counter of the run and the
// write executor chosen by the strategy when writing starts.
class TUniDBWriter : public TDBWriter {
 public:
  static constexpr const char* kBatchOperate = "batch_operate";
  static constexpr const char* kOneByOne = "one_by_one";

  TUniDBWriter();
  ~TUniDBWriter() override;
  std::string ClassName() const override { return "TUniDBWriter"; }

  // Binds the query to the destination connection (borrowed).
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return FQuery->Connection(); }
  TUniQuery& Query() const { return *FQuery; }

  void BeforeWork() override;
  void AfterWork() override;
  void NewRecord() override;
  void SetValue(std::int32_t i, std::string_view value) override;
  void Write() override;
  bool WritesInBatches() const override { return FStrategy != kOneByOne; }
  bool HoldsRowsUntilCommit() const override { return true; }
  std::string FailedValuesText() const override;
  std::string ErrorListText() const override;
  std::int32_t ErrorCount() const override;
  std::int32_t PendingRowCount() const override;
  std::vector<std::int32_t> FailedRowIndexes() const override;
  void Flush() override;
  void RestartWork() override;
  bool CanResume(std::string& why) const override;
  void SetCommitJournal(TCommitJournal* journal) override { FJournal = journal; }
  virtual void ChooseStrategy();

  const std::string& Strategy() const { return FStrategy; }
  std::int32_t RowCounter() const { return FRowCounter; }
  TDBWriteExecutor* Executor() const { return FExecutor.get(); }
  // How batches travel (tests pin the portable multi-row path on a server that offers bulk).
  void SetArrayBinding(TArrayBinding binding) { FArrayBinding = binding; }

 protected:
  void SetStrategy(std::string strategy) { FStrategy = std::move(strategy); }

 private:
  void ClearTable();
  // The statements, the session's mode and the executor; the table is cleared before this.
  void BeginExecutor();
  // Ends what an interrupted run left prepared and makes this run's commits two-phase, where the
  // load can resume and the server allows it.
  void UseCommitJournal();
  void CheckUpdateKey() const;
  void MakeSessionStrict();
  void RestoreSessionMode();
  // The connections that write beside the destination connection, connected and strict; none
  // unless the load writes over several connections.
  std::vector<TUniConnection*> OpenHelpers();
  void CloseHelpers();
  // An update's rows whose key matched no row: counted as loaded, and told in the job log.
  void ReportUnmatchedRows() const;

  std::unique_ptr<TUniQuery> FQuery;
  std::int32_t FRowCounter = 0;
  std::string FStrategy = kOneByOne;
  std::unique_ptr<TDBWriteExecutor> FExecutor;
  TArrayBinding FArrayBinding = TArrayBinding::Auto;
  bool FModeChanged = false;
  std::string FOldSqlMode;
  TCommitJournal* FJournal = nullptr;  // borrowed
  std::vector<std::unique_ptr<TUniConnection>> FHelpers;
  std::int64_t FUnmatchedRows = 0;  // of the executors ended in this run
};

}  // namespace corvina
