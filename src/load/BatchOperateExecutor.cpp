#include "load/BatchOperateExecutor.h"

#include "app/Errors.h"
#include "app/Log.h"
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
  // A batch still running finishes before its buffers go; its outcome can no longer be reported.
  if (FWorker) FWorker->Wait();
  try {
    RestoreAutocommit();
  } catch (const std::exception& e) {
    TLog::GetGlobal().Error(std::string("Restoring autocommit failed: ") + e.what());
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
  const std::string sql = creator.InsertParamSql();
  FFieldCount = static_cast<std::size_t>(creator.FieldCount());
  std::int32_t weight = 0;
  for (std::int32_t i = 0; i < creator.FieldCount(); ++i) {
    weight += creator.IsLobField(i) ? kLargeObjectWeight : creator.IsDateField(i) ? kDateWeight : 1;
  }
  SetBatchSize(BatchSizeForWeight(weight));
  const std::uint64_t packet = Connection().MaxAllowedPacket();
  FByteBudget = (packet > 0 ? static_cast<std::size_t>(packet) : kUnknownPacketLimit) / 4 * 3;
  Query()->SetSQL(sql);
  PrepareBuffer(FBuffers[0], *Query());
  FBuffers[1].OwnQuery = std::make_unique<TUniQuery>(&Connection());
  FBuffers[1].OwnQuery->SetSQL(sql);
  PrepareBuffer(FBuffers[1], *FBuffers[1].OwnQuery);
  creator.InsertSqlParts(FPrefix, FTemplate);
  TUniQuery autocommit(&Connection());
  autocommit.SetSQL("select @@autocommit");
  autocommit.Open();
  if (!autocommit.Eof() && autocommit.Fields(0).AsInteger() != 0) {
    Connection().ExecSQL("set autocommit=0");
    FRestoreAutocommit = true;
  }
  autocommit.Close();
  FFill = 0;
  FRunning = nullptr;
  FPosted = 0;
  FSettled = 0;
  FBatchesSinceWait = 0;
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
  buffer.Cells.assign(FFieldCount * static_cast<std::size_t>(BatchSize()), TCell{});
}

void TBatchOperateExecutor::NextBuffer(TBuffer& buffer) {
  buffer.Start = FPosted;
  buffer.Count = 0;
  buffer.RawArena.clear();
  buffer.Running = false;
  buffer.Error = nullptr;
}

void TBatchOperateExecutor::End() {
  if (FPosted > FSettled) SettleAll(true);
  FWorker.reset();
  FBuffers[1].OwnQuery.reset();
  RestoreAutocommit();
}

void TBatchOperateExecutor::BeginRow() {
  TBuffer& buffer = Filling();
  if (buffer.Count >= BatchSize()) return;
  for (std::size_t i = 0; i < FFieldCount; ++i) Cell(buffer, buffer.Count, static_cast<std::int32_t>(i)).Set = false;
}

void TBatchOperateExecutor::SetValue(std::int32_t row, std::int32_t fieldIndex, const std::string& text) {
  (void)row;  // the slot is the next free one of the filling batch, whatever the caller counts
  if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= FFieldCount) return;
  TBuffer& buffer = Filling();
  const std::int32_t slot = buffer.Count;
  TCell& cell = Cell(buffer, slot, fieldIndex);
  cell.Offset = static_cast<std::uint32_t>(buffer.RawArena.size());
  cell.Length = static_cast<std::uint32_t>(text.size());
  cell.Set = true;
  buffer.RawArena += text;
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
  // A field the row did not set is NULL, never a value left from an abandoned row.
  for (std::size_t i = 0; i < FFieldCount; ++i) {
    if (Cell(buffer, buffer.Count, static_cast<std::int32_t>(i)).Set) continue;
    buffer.Params[i]->SetNull(buffer.Count);
    if (buffer.FormatParams[i] != nullptr) buffer.FormatParams[i]->SetNull(buffer.Count);
  }
  ++buffer.Count;
  ++FPosted;
  if (buffer.Count >= BatchSize() || buffer.RawArena.size() >= FByteBudget) BatchFull();
}

void TBatchOperateExecutor::Flush() {
  if (FPosted > FSettled) SettleAll(true);
}

// The filling batch is full: it starts on the worker once the running one has succeeded; after a
// failure, and every few batches, everything is settled here instead.
void TBatchOperateExecutor::BatchFull() {
  if (FRunning != nullptr) WaitRunning();
  const bool runningFailed = FRunning != nullptr && FRunning->Error != nullptr;
  if (runningFailed || !FOverlap || ++FBatchesSinceWait >= kBatchesBetweenWaits) {
    SettleAll(true);
    return;
  }
  if (FRunning != nullptr) NextBuffer(*FRunning);
  TBuffer& full = Filling();
  full.Running = true;
  FRunning = &full;
  if (!FWorker) FWorker = std::make_unique<TBatchWorker>();
  FWorker->Start([this, &full] { RunBatch(full); });
  FFill ^= 1;
  Filling().Start = FPosted;
}

void TBatchOperateExecutor::WaitRunning() {
  if (FWorker) FWorker->Wait();
  if (FRunning != nullptr) FRunning->Running = false;
}

// Runs on the worker or the caller; touches only the connection and this batch's query.
void TBatchOperateExecutor::RunBatch(TBuffer& buffer) {
  TUniConnection& connection = *buffer.Query->Connection();
  buffer.Error = nullptr;
  try {
    // With autocommit off the first row opens the transaction.
    if (!FRestoreAutocommit) connection.StartTransaction();
    buffer.Query->ExecuteArray(buffer.Count);
    connection.Commit();
  } catch (...) {
    buffer.Error = std::current_exception();
    try {
      if (connection.Connected()) connection.Rollback();
    } catch (...) {  // the batch's own error is the one to report
    }
  }
}

void TBatchOperateExecutor::SettleAll(bool runFilling) {
  const std::int32_t base = FSettled;
  std::vector<TFailure> failures;
  std::string replayError;
  bool settled[2] = {false, false};
  try {
    if (FRunning != nullptr) {
      WaitRunning();
      Settle(*FRunning, failures);
      settled[FRunning - FBuffers] = true;
    }
    TBuffer& filling = Filling();
    if (runFilling && filling.Count > 0) {
      RunBatch(filling);
      Settle(filling, failures);
    }
    settled[FFill] = true;
  } catch (const std::exception& e) {
    // Nothing of an unsettled batch is committed: each of its rows not yet failed fails with it.
    replayError = e.what();
    for (int b = 0; b < 2; ++b) {
      const TBuffer& buffer = FBuffers[b];
      if (settled[b]) continue;
      for (std::int32_t k = 0; k < buffer.Count; ++k) {
        const std::int32_t runRow = buffer.Start + k;
        bool known = false;
        for (const TFailure& f : failures) known = known || f.RunRow == runRow;
        if (!known) failures.push_back({runRow, replayError, {}, {}});
      }
    }
  }
  FRunning = nullptr;
  NextBuffer(FBuffers[0]);
  NextBuffer(FBuffers[1]);
  FSettled = FPosted;
  FBatchesSinceWait = 0;
  ResetFailures();
  if (failures.empty() && replayError.empty()) return;
  Report(failures, replayError, base);
}

void TBatchOperateExecutor::Settle(TBuffer& buffer, std::vector<TFailure>& failures) {
  if (buffer.Error == nullptr) return;
  try {
    std::rethrow_exception(buffer.Error);
  } catch (const std::exception& e) {
    TLog::GetGlobal().Debug(std::string("TBatchOperateExecutor.ExecureBatch \r\n") + e.what());
  }
  Replay(buffer, failures);
}

}  // namespace corvina
