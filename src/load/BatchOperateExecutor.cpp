#include "load/BatchOperateExecutor.h"

#include "base/Errors.h"
#include "base/Log.h"
#include "db/UniConnection.h"
#include "load/BatchWorker.h"
#include "load/ExecutorSupport.h"
#include "load/SqlCreator.h"

namespace corvina {
namespace {

constexpr std::int32_t kDateWeight = 2;
constexpr std::int32_t kLargeObjectWeight = 5;
// Without the server's limit, batches stay well inside the smallest default packet (4 MiB).
constexpr std::size_t kUnknownPacketLimit = 4U << 20;

}  // namespace

TBatchOperateExecutor::TBatchOperateExecutor() = default;

TBatchOperateExecutor::~TBatchOperateExecutor() {
  // A batch still running finishes before its buffers go; rows whose outcome was never reported
  // are not committed.
  if (FWorker) FWorker->Wait();
  try {
    if (FPosted > FSettled && Query() != nullptr && Query()->Connection() != nullptr &&
        Query()->Connection()->Connected()) {
      Query()->Connection()->Rollback();
    }
    RestoreAutocommit();
  } catch (const std::exception& e) {
    TLog::GetGlobal().Error(std::string("TBatchOperateExecutor: ending the session state failed: ") + e.what());
  }
}

void TBatchOperateExecutor::RestoreAutocommit() {
  if (!FRestoreAutocommit) return;
  FRestoreAutocommit = false;
  TUniConnection& connection = Connection();
  if (connection.Connected()) connection.ExecSQL("set autocommit=1");
}

std::int32_t TBatchOperateExecutor::BatchSizeForWeight(std::int32_t weight) {
  if (weight < 20) return 1000;
  if (weight < 25) return 800;
  if (weight < 30) return 600;
  if (weight < 35) return 500;
  if (weight < 40) return 400;
  if (weight < 45) return 300;
  if (weight < 50) return 200;
  return 100;
}

TUniConnection& TBatchOperateExecutor::Connection() const {
  if (Query() == nullptr || Query()->Connection() == nullptr) throw Error("TBatchOperateExecutor: no connection");
  return *Query()->Connection();
}

void TBatchOperateExecutor::Begin() {
  TSqlCreator& creator = Creator();
  const std::string sql = creator.BatchParamSql();
  FFieldCount = static_cast<std::size_t>(creator.FieldCount());
  std::int32_t weight = 0;
  for (std::int32_t i = 0; i < creator.FieldCount(); ++i) {
    weight += creator.IsLobField(i) ? kLargeObjectWeight : creator.IsDateField(i) ? kDateWeight : 1;
  }
  SetBatchSize(BatchSizeForWeight(weight));
  const std::uint64_t packet = Connection().MaxAllowedPacket();
  FPacketLimit = static_cast<std::size_t>(packet);
  FByteBudget = (packet > 0 ? static_cast<std::size_t>(packet) : kUnknownPacketLimit) / 4 * 3;
  Query()->SetSQL(sql);
  PrepareBuffer(FBuffers[0], *Query());
  FBuffers[1].OwnQuery = std::make_unique<TUniQuery>(&Connection());
  FBuffers[1].OwnQuery->SetSQL(sql);
  PrepareBuffer(FBuffers[1], *FBuffers[1].OwnQuery);
  creator.BatchSqlParts(FPrefix, FTemplate, FSuffix);
  std::string insertPrefix;
  creator.InsertSqlParts(insertPrefix, FValuesTemplate);
  TUniQuery autocommit(&Connection());
  autocommit.SetSQL("select @@autocommit");
  autocommit.Open();
  // Batches run in one transaction, committed at each settling point.
  if (!autocommit.Eof() && autocommit.Fields(0).AsInteger() != 0) {
    Connection().ExecSQL("set autocommit=0");
    FRestoreAutocommit = true;
  }
  autocommit.Close();
  ForgetExecuted();
  FFill = 0;
  FRunning = nullptr;
  FPosted = 0;
  FSettled = 0;
  FBatchesSinceWait = 0;
  // A session that had autocommit off may hold work of its own in the transaction, which a
  // rollback must not take along: there every batch runs behind a savepoint from the start.
  FUseSavepoints = !FRestoreAutocommit;
  NextBuffer(FBuffers[0]);
  NextBuffer(FBuffers[1]);
}

void TBatchOperateExecutor::PrepareBuffer(TBuffer& buffer, TUniQuery& query) {
  TSqlCreator& creator = Creator();
  buffer.Query = &query;
  query.SetArrayBinding(FArrayBinding);
  query.Params().SetValueCount(BatchSize());
  buffer.Params.clear();
  buffer.FormatParams.clear();
  for (std::int32_t i = 0; i < creator.FieldCount(); ++i) {
    TUniParam& param = query.ParamByName(creator.ParamName(i));
    param.SetDataType(ParamTypeOf(creator, i));
    buffer.Params.push_back(&param);
    TUniParam* format = nullptr;
    if (!creator.FormatParamName(i).empty()) {
      format = &query.ParamByName(creator.FormatParamName(i));
      format->SetDataType(TUniDataType::String);
    }
    buffer.FormatParams.push_back(format);
  }
}

void TBatchOperateExecutor::NextBuffer(TBuffer& buffer) {
  TBatchRows& rows = buffer.Rows;
  rows.Start = FPosted;
  rows.Count = 0;
  rows.Failed = false;
  rows.Unmatched = 0;
  rows.RawArena.clear();
  const std::size_t cells = FFieldCount * static_cast<std::size_t>(BatchSize());
  if (rows.Cells.size() != cells) rows.Cells.assign(cells, TCell{});
  buffer.Error = nullptr;
  buffer.Savepoint = false;
  buffer.TransactionLost = false;
}

// A batch handed to the server: its rows are kept until the commit, to be run again should the
// server roll the transaction back.
void TBatchOperateExecutor::KeepRows(TBuffer& buffer) {
  FExecutedBytes += buffer.Rows.RawArena.size();
  FExecuted.push_back(std::move(buffer.Rows));
  buffer.Rows = TBatchRows{};
  if (!FSpareRows.empty()) {
    buffer.Rows = std::move(FSpareRows.back());
    FSpareRows.pop_back();
  }
  NextBuffer(buffer);
}

void TBatchOperateExecutor::ForgetExecuted() {
  for (TBatchRows& rows : FExecuted) FSpareRows.push_back(std::move(rows));
  FExecuted.clear();
  FExecutedBytes = 0;
}

void TBatchOperateExecutor::End() {
  if (FPosted > FSettled) SettleAll();
  FWorker.reset();
  FBuffers[1].OwnQuery.reset();
  RestoreAutocommit();
}

void TBatchOperateExecutor::BeginRow() {
  TBatchRows& rows = Filling().Rows;
  FRowStart = rows.RawArena.size();
  if (rows.Count >= BatchSize()) return;
  for (std::size_t i = 0; i < FFieldCount; ++i) Cell(rows, rows.Count, static_cast<std::int32_t>(i)).Set = false;
}

void TBatchOperateExecutor::SetValue(std::int32_t row, std::int32_t fieldIndex, std::string_view text) {
  (void)row;  // the slot is the next free one of the filling batch, whatever the caller counts
  if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= FFieldCount) return;
  TBuffer& buffer = Filling();
  const std::int32_t slot = buffer.Rows.Count;
  TCell& cell = Cell(buffer.Rows, slot, fieldIndex);
  const std::size_t rowBytes = buffer.Rows.RawArena.size() - FRowStart + text.size();
  if (!RowFitsPacket(rowBytes, FFieldCount, FPacketLimit)) {
    // Sent, it would cost the connection: the row is refused alone, its texts dropped.
    buffer.Rows.RawArena.resize(FRowStart);
    throw Error("TBatchOperateExecutor.SetValue " + Creator().FieldName(fieldIndex) + "\r\n" +
                RowTooLargeText(Creator().FieldName(fieldIndex), text.size(), rowBytes, FPacketLimit));
  }
  cell.Offset = static_cast<std::uint32_t>(buffer.Rows.RawArena.size());
  cell.Length = static_cast<std::uint32_t>(text.size());
  cell.Set = true;
  buffer.Rows.RawArena += text;
  TUniParam& param = *buffer.Params[static_cast<std::size_t>(fieldIndex)];
  TUniParam* format = buffer.FormatParams[static_cast<std::size_t>(fieldIndex)];
  try {
    const TParamValue value = Creator().ParamValue(fieldIndex, text, FScratch);
    BindParamValue(param, slot, value);
    if (format != nullptr) BindFormatValue(*format, slot, value);
  } catch (const std::exception& e) {
    param.SetNull(slot);
    if (format != nullptr) format->SetNull(slot);
    throw Error("TBatchOperateExecutor.SetValue " + Creator().FieldName(fieldIndex) + "\r\n" + e.what());
  }
}

void TBatchOperateExecutor::PostRow(std::int32_t row) {
  SetLastRow(row);
  TBuffer& buffer = Filling();
  TBatchRows& rows = buffer.Rows;
  // A lane's batch holds rows that follow each other in the load, numbered by its owner.
  if (FLane && rows.Count == 0) rows.Start = row;
  // A field the row did not set is NULL, never a value left from an abandoned row.
  for (std::size_t i = 0; i < FFieldCount; ++i) {
    if (Cell(rows, rows.Count, static_cast<std::int32_t>(i)).Set) continue;
    buffer.Params[i]->SetNull(rows.Count);
    if (buffer.FormatParams[i] != nullptr) buffer.FormatParams[i]->SetNull(rows.Count);
  }
  ++rows.Count;
  ++FPosted;
  if (rows.Count >= BatchSize() || rows.RawArena.size() >= FByteBudget) BatchFull();
}

void TBatchOperateExecutor::Flush() {
  if (FPosted > FSettled) SettleAll();
}

// The filling batch is full: it starts on the worker once the running one has succeeded; after a
// failure, and every few batches, everything is settled and committed here instead.
void TBatchOperateExecutor::BatchFull() {
  if (FRunning != nullptr) WaitRunning();
  const bool runningFailed = FRunning != nullptr && FRunning->Error != nullptr;
  // Rows kept for a rerun stay within one packet's worth of text, whatever the row width.
  const std::size_t keptBytes = FExecutedBytes + (FRunning != nullptr ? FRunning->Rows.RawArena.size() : 0);
  if (runningFailed || !FOverlap || ++FBatchesSinceWait >= kBatchesBetweenWaits || keptBytes >= FByteBudget) {
    // A lane's rows are settled with the other connections' by its owner.
    if (FLane) {
      FSettleWanted = true;
      return;
    }
    SettleAll();
    return;
  }
  if (FRunning != nullptr) KeepRows(*FRunning);
  TBuffer& full = Filling();
  FRunning = &full;
  full.Savepoint = FUseSavepoints;
  if (!FWorker) FWorker = std::make_unique<TBatchWorker>();
  FWorker->Start([this, &full] { RunBatch(full); });
  FFill ^= 1;
  Filling().Rows.Start = FPosted;
}

bool TBatchOperateExecutor::Idle() const { return !FWorker || !FWorker->Busy(); }

void TBatchOperateExecutor::WaitRunning() {
  if (FWorker) FWorker->Wait();
}

// Runs on the worker or the caller; touches only the connection and this batch's query.
void TBatchOperateExecutor::RunBatch(TBuffer& buffer) {
  TUniConnection& connection = *buffer.Query->Connection();
  buffer.Error = nullptr;
  buffer.TransactionLost = false;
  try {
    connection.StartWork();
    if (buffer.Savepoint) connection.ExecSQL("savepoint corvina_batch");
    buffer.Query->ExecuteArray(buffer.Rows.Count);
    buffer.Rows.Unmatched = Unmatched(buffer.Rows.Count, buffer.Query->RowsAffected());
  } catch (...) {
    buffer.Error = std::current_exception();
    buffer.TransactionLost = true;
    if (buffer.Savepoint) {
      try {
        connection.ExecSQL("rollback to savepoint corvina_batch");
        buffer.TransactionLost = false;
      } catch (...) {
        // No savepoint left: the server has rolled the whole transaction back.
      }
    }
  }
}

}  // namespace corvina
