/*
 * Writes rows with one execution of a prepared statement per row, inside transactions that are
 * committed every few rows. SetQuery must come before Begin, because Begin reads the rules that
 * SetQuery builds. Begin prepares the statement, binds one parameter per field and opens a
 * transaction. For each row, BeginRow, SetValue and PostRow bind the values, keep a copy of them
 * and execute, and the row joins FOpenRows. Flush commits those rows and opens the next
 * transaction. When the server ends the transaction itself, the saved rows are bound and run
 * again. A lost connection or a killed statement instead ends in TWriteInterrupted.
 */
#include "load/OneByOneExecutor.h"

#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "db/DBHelper.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "engine/DataWriter.h"
#include "load/ExecutorSupport.h"
#include "load/SqlCreator.h"
#include "load/SqlText.h"

namespace corvina {
namespace {

// Rows whose date values are logged when their statement fails.
constexpr std::int32_t kDateTraceRows = 20;

}  // namespace

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() = default;

TUniConnection& TOneByOneExecutor::Connection() const {
  if (Query() == nullptr || Query()->Connection() == nullptr) throw Error("TOneByOneExecutor: no connection");
  return *Query()->Connection();
}

void TOneByOneExecutor::SetQuery(TUniQuery* query) {
  TDBWriteExecutor::SetQuery(query);
  const std::string provider =
      query != nullptr && query->Connection() != nullptr ? query->Connection()->ProviderName() : std::string();
  // With no query or connection, the provider name passed here is an empty string.
  FRules = NewDBHelper(provider);
}

void TOneByOneExecutor::Begin() {
  TUniQuery& query = *Query();
  TUniConnection& connection = Connection();
  // The helper's commit interval becomes the batch size, so PostRow flushes after that many rows.
  SetBatchSize(FRules->CommitInterval());
  FUseUnicode = connection.UseUnicode();
  FPacketLimit = static_cast<std::size_t>(connection.MaxAllowedPacket());
  // A transaction left open on the connection is rolled back, but only where the rules use
  // transactions.
  if (FRules->UsesTransactions() && connection.InTransaction()) connection.Rollback();
  if (query.Prepared()) query.Unprepare();
  TSqlCreator& creator = Creator();
  const std::string sql = creator.StatementForMode();
  try {
    query.SetSQL(sql);
    // Every row binds at value index 0, so each parameter holds one value.
    query.Params().SetValueCount(1);
    // A statement with LOB fields is not prepared here.
    if (!creator.HasLobFields()) query.Prepare();
    // Rows run on the main thread: a lock wait must leave Stop working.
    query.SetPumpedExecute(true);
    connection.StartTransaction();
    FieldParams(query, creator, FParams, FFormatParams);
  } catch (const TDBError&) {
    throw;  // the database layer's text already starts with the statement
  } catch (const std::exception& e) {
    throw Error(sql + "\r\n" + e.what());
  }
  // FCurrent is sized to the parameters that FieldParams collected, one slot per field.
  const std::size_t fields = FParams.size();
  FCurrent.Values.assign(fields, std::string());
  FCurrent.Set.assign(fields, false);
  FOpenRows.clear();
  FDateTrace.clear();
}

void TOneByOneExecutor::End() {
  TUniConnection& connection = Connection();
  // Commits only when the connection is still up and a transaction is open, and counts the
  // unmatched rows before they are dropped.
  if (connection.Connected() && connection.InTransaction()) {
    connection.Commit();
    CountCommitted();
  }
  FOpenRows.clear();
  if (Query()->Prepared()) Query()->Unprepare();
  Query()->SetPumpedExecute(false);
  FDateTrace.clear();
}

void TOneByOneExecutor::BeginRow() {
  FCurrent.Set.assign(FParams.size(), false);
  FRowBytes = 0;
}

void TOneByOneExecutor::SetValue(std::int32_t row, std::int32_t fieldIndex, std::string_view text) {
  (void)row;
  // A field index outside the parameter list is ignored without an error.
  if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= FParams.size()) return;
  const auto index = static_cast<std::size_t>(fieldIndex);
  // FRowBytes adds up the value bytes of the whole row, so it is the row's total, not this value
  // alone, that is checked against the packet limit.
  FRowBytes += text.size();
  if (!RowFitsPacket(FRowBytes, FParams.size(), FPacketLimit)) {
    throw Error("TOneByOneExecutor.SetValue " + Creator().FieldName(fieldIndex) + "\r\n" +
                RowTooLargeText(Creator().FieldName(fieldIndex), text.size(), FRowBytes, FPacketLimit));
  }
  // The text is copied so that RunOpenRowsAgain can bind the row again later.
  FCurrent.Values[index] = text;
  FCurrent.Set[index] = true;
  TSqlCreator& creator = Creator();
  if (creator.IsDateField(fieldIndex)) {
    FDateTrace += creator.FieldName(fieldIndex) + "=>" + "\"" + TrimCopy(text) + "\"" + "    ";
  }
  try {
    BindValue(fieldIndex, text);
  } catch (const std::exception& e) {
    // When binding fails, both parameters are set to null before the error is raised.
    FParams[index]->SetNull(0);
    if (FFormatParams[index] != nullptr) FFormatParams[index]->SetNull(0);
    throw Error("TOneByOneExecutor.SetValue " + creator.FieldName(fieldIndex) + "\r\n" + e.what());
  }
}

void TOneByOneExecutor::BindValue(std::int32_t fieldIndex, std::string_view text) {
  const auto index = static_cast<std::size_t>(fieldIndex);
  const TParamValue value = Creator().ParamValue(fieldIndex, text, FScratch);
  BindParamValue(*FParams[index], 0, value);
  if (FFormatParams[index] != nullptr) BindFormatValue(*FFormatParams[index], 0, value);
}

void TOneByOneExecutor::BindUnset() {
  for (std::size_t i = 0; i < FParams.size(); ++i) {
    // Parameters keep their value from one execution to the next, so any field not set in this row
    // is bound null rather than left with the previous row's value.
    if (FCurrent.Set[i]) continue;
    FParams[i]->SetNull(0);
    if (FFormatParams[i] != nullptr) FFormatParams[i]->SetNull(0);
  }
}

void TOneByOneExecutor::Execute() { Query()->Execute(); }

void TOneByOneExecutor::PostRow(std::int32_t row) {
  SetLastRow(row);
  ResetFailures();  // the positions reported belong to this row's failure only
  FCurrent.Row = row;
  BindUnset();
  TUniConnection& connection = Connection();
  try {
    Execute();
  } catch (const TDBError& e) {
    if (e.QueryKilled()) GiveUpForStop(e.what());
    // Date values are logged only for early rows: row 20 is logged, row 21 is not.
    if (row <= kDateTraceRows && !FDateTrace.empty()) {
      TLog::GetGlobal().Error("In TUniDBWriter.Write, All Date: " + FDateTrace);
    }
    FDateTrace.clear();
    std::string message = e.what();
    // If the server ended the transaction but the connection is alive, a new transaction starts
    // and the open rows run again, yet this row still raises Error. A lost connection raises
    // TWriteInterrupted. Otherwise the open rows stay, and the server's message is raised.
    if (!e.ConnectionLost() && connection.Connected() && !TransactionStillOpen(connection)) {
      // The server rolled the transaction back: its earlier rows are gone unless run again.
      connection.StartTransaction();
      message += RunOpenRowsAgain();
    } else if (e.ConnectionLost()) {
      // Not the row's fault: the rows since the last commit are run again by the caller.
      FOpenRows.clear();
      throw TWriteInterrupted(message, true);
    }
    throw Error(message);
  }
  FDateTrace.clear();
  // A row that affected no rows is marked here, but CountCommitted counts it only once it is
  // committed.
  FCurrent.Unmatched = Query()->RowsAffected() == 0;
  FOpenRows.push_back(FCurrent);
  // With a batch size of 50, storing the 50th open row commits the transaction.
  if (static_cast<std::int32_t>(FOpenRows.size()) >= BatchSize()) Flush();
}

void TOneByOneExecutor::Flush() {
  TUniConnection& connection = Connection();
  // The open rows are dropped even when no transaction was open to commit them.
  if (connection.InTransaction()) CommitOpenRows(connection);
  FOpenRows.clear();
  try {
    connection.StartTransaction();
  } catch (const TDBError& e) {
    if (e.ConnectionLost()) throw TWriteInterrupted(e.what(), true);
    throw;
  }
}

// A cluster node may refuse the commit as a deadlock (another node changed the same rows first):
// the rows of the transaction run once more in a new one, as after a deadlock of a statement.
void TOneByOneExecutor::CommitOpenRows(TUniConnection& connection) {
  // The copy is put back when the commit fails, so that LoseOpenRows names every row of the
  // transaction.
  const std::vector<TRawRow> open = FOpenRows;
  std::string failedAgain;
  // The loop runs at most twice: a first lock conflict reruns the rows, and any second failure
  // gives up.
  for (bool again = false;; again = true) {
    try {
      connection.Commit();
      break;
    } catch (const TDBError& e) {
      if (e.QueryKilled()) GiveUpForStop(e.what());
      ResetFailures();
      if (e.ConnectionLost()) {
        FOpenRows.clear();
        throw TWriteInterrupted(e.what(), true);
      }
      if (!e.LockConflict() || again) {
        FOpenRows = open;
        throw Error(e.what() + LoseOpenRows("their commit failed"));
      }
      TLog::GetGlobal().Info("The rows since the last commit run again: " + std::string(e.what()));
      try {
        connection.Rollback();
        connection.StartTransaction();
      } catch (const TDBError& lost) {
        if (!lost.ConnectionLost()) throw;
        FOpenRows.clear();
        throw TWriteInterrupted(lost.what(), true);
      }
      failedAgain = e.what() + RunOpenRowsAgain();
      // RunOpenRowsAgain drops the rows that failed again, so equal sizes mean every row ran and
      // there is nothing to report.
      if (FOpenRows.size() == open.size()) failedAgain.clear();
    }
  }
  // FOpenRows now holds the rerun rows, and their new Unmatched flags are what gets counted.
  CountCommitted();
  if (!failedAgain.empty()) {
    FOpenRows.clear();
    throw Error(failedAgain);
  }
}

void TOneByOneExecutor::CountCommitted() {
  for (const TRawRow& row : FOpenRows) {
    if (row.Unmatched) AddUnmatchedRows(1);
  }
}

void TOneByOneExecutor::GiveUpForStop(const std::string& message) {
  // A killed statement is the run's Stop: the open rows are neither written nor failed.
  try {
    TUniConnection& connection = Connection();
    // A rollback failure is only logged, so the stop is still raised.
    if (connection.Connected()) connection.Rollback();
  } catch (const std::exception& e) {
    TLog::GetGlobal().Debug(std::string("TOneByOneExecutor: rollback after the stop failed: ") + e.what());
  }
  FOpenRows.clear();
  FDateTrace.clear();
  ResetFailures();
  // This call passes false, where every lost-connection case passes true.
  throw TWriteInterrupted(message, false);
}

std::string TOneByOneExecutor::LoseOpenRows(const std::string& why) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < FOpenRows.size(); ++i) {
    // Row numbers are shown counting from 1, while AddFailure gets the row's position in
    // FOpenRows.
    rows.push_back(std::to_string(FOpenRows[i].Row + 1));
    AddFailure(static_cast<std::int32_t>(i), {});
  }
  const std::string message = "\r\nNot written (" + why + "), rows:" + CappedList(rows, " ");
  FOpenRows.clear();
  return message;
}

std::string TOneByOneExecutor::RunOpenRowsAgain() {
  std::string failures;
  std::vector<TRawRow> again;
  for (std::size_t index = 0; index < FOpenRows.size(); ++index) {
    const TRawRow& open = FOpenRows[index];
    try {
      // Each saved row binds every parameter again from its copy, with fields it did not set bound
      // null.
      for (std::size_t i = 0; i < FParams.size(); ++i) {
        if (open.Set[i]) {
          BindValue(static_cast<std::int32_t>(i), open.Values[i]);
        } else {
          FParams[i]->SetNull(0);
          if (FFormatParams[i] != nullptr) FFormatParams[i]->SetNull(0);
        }
      }
      Execute();
      // Only rows that run again stay open, each with a fresh Unmatched flag, while rows that fail
      // are dropped and reported.
      again.push_back(open);
      again.back().Unmatched = Query()->RowsAffected() == 0;
    } catch (const std::exception& e) {
      const auto* database = dynamic_cast<const TDBError*>(&e);
      // A statement killed during the rerun is treated as a stop, like in PostRow.
      if (database != nullptr && database->QueryKilled()) GiveUpForStop(e.what());
      failures += "\r\nRow " + std::to_string(open.Row + 1) +
                  " was rolled back with the transaction and failed again: " + e.what();
      AddFailure(static_cast<std::int32_t>(index), {});
    }
  }
  FOpenRows = std::move(again);
  return failures;
}

}  // namespace corvina
