#include "load/BatchOperateExecutor.h"

#include <algorithm>

#include "app/Errors.h"
#include "app/Log.h"
#include "db/UniConnection.h"
#include "load/ExecutorSupport.h"
#include "load/SqlCreator.h"
#include "load/SqlText.h"

namespace corvina {
namespace {

constexpr std::int32_t kDateWeight = 2;
constexpr std::int32_t kLargeObjectWeight = 5;
// Without the server's limit, batches stay well inside the smallest default packet (4 MiB).
constexpr std::size_t kUnknownPacketLimit = 4U << 20;

}  // namespace

TBatchOperateExecutor::TBatchOperateExecutor() = default;
TBatchOperateExecutor::~TBatchOperateExecutor() = default;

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
  TUniQuery& query = *Query();
  query.SetSQL(creator.InsertParamSql());
  query.SetArrayBinding(FArrayBinding);
  FFieldCount = static_cast<std::size_t>(creator.FieldCount());
  std::int32_t weight = 0;
  for (std::int32_t i = 0; i < creator.FieldCount(); ++i) {
    weight += creator.IsLobField(i) ? kLargeObjectWeight : creator.IsDateField(i) ? kDateWeight : 1;
  }
  SetBatchSize(BatchSizeForWeight(weight));
  query.Params().SetValueCount(BatchSize());
  FParams.clear();
  for (std::int32_t i = 0; i < creator.FieldCount(); ++i) {
    TUniParam& param = query.ParamByName(creator.ParamName(i));
    param.SetDataType(ParamTypeOf(creator, i));
    FParams.push_back(&param);
  }
  const std::uint64_t packet = Connection().MaxAllowedPacket();
  FByteBudget = (packet > 0 ? static_cast<std::size_t>(packet) : kUnknownPacketLimit) / 4 * 3;
  std::string prefix;
  creator.InsertSqlParts(prefix, FTemplate);
  FPrefix = std::move(prefix);
  FCells.assign(FFieldCount * static_cast<std::size_t>(BatchSize()), TCell{});
  FBatchStart = 0;
  ClearBatch();
}

void TBatchOperateExecutor::End() { ClearBatch(); }

void TBatchOperateExecutor::BeginRow() {
  if (FPending >= BatchSize()) return;
  for (std::size_t i = 0; i < FFieldCount; ++i) Cell(FPending, static_cast<std::int32_t>(i)).Set = false;
}

void TBatchOperateExecutor::SetValue(std::int32_t row, std::int32_t fieldIndex, const std::string& text) {
  (void)row;  // the slot is the next free one of the batch, whatever the caller counts
  if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= FFieldCount) return;
  const std::int32_t slot = FPending;
  TCell& cell = Cell(slot, fieldIndex);
  cell.Offset = static_cast<std::uint32_t>(FRawArena.size());
  cell.Length = static_cast<std::uint32_t>(text.size());
  cell.Set = true;
  FRawArena += text;
  TUniParam& param = *FParams[static_cast<std::size_t>(fieldIndex)];
  try {
    BindParamValue(param, slot, Creator().ParamValue(fieldIndex, text, FScratch));
  } catch (const std::exception& e) {
    param.SetNull(slot);
    throw Error("TBatchOperateExecutor.SetValue " + Creator().FieldName(fieldIndex) + "\r\n" + e.what());
  }
}

void TBatchOperateExecutor::PostRow(std::int32_t row) {
  SetLastRow(row);
  // A field the row did not set is NULL, never a value left from an abandoned row.
  for (std::size_t i = 0; i < FFieldCount; ++i) {
    if (!Cell(FPending, static_cast<std::int32_t>(i)).Set) FParams[i]->SetNull(FPending);
  }
  ++FPending;
  if (FPending >= BatchSize() || FRawArena.size() >= FByteBudget) ExecuteBatch();
}

void TBatchOperateExecutor::Flush() {
  if (FPending > 0) ExecuteBatch();
}

void TBatchOperateExecutor::ClearBatch() {
  FBatchStart += FPending;
  FPending = 0;
  FRawArena.clear();
}

void TBatchOperateExecutor::ExecuteBatch() {
  if (FPending == 0) return;
  try {
    TTransactionScope transaction(Connection());
    Query()->ExecuteArray(FPending);
    transaction.Commit();
  } catch (const std::exception& e) {
    TLog::GetGlobal().Debug(std::string("TBatchOperateExecutor.ExecureBatch \r\n") + e.what());
    Replay();
    return;
  }
  ResetFailures();
  ClearBatch();
}

std::string TBatchOperateExecutor::LiteralRow(std::int32_t index) {
  TSqlCreator& creator = Creator();
  std::string row = FTemplate;
  for (std::size_t i = 0; i < FFieldCount; ++i) {
    const TCell& cell = Cell(index, static_cast<std::int32_t>(i));
    const std::string value = cell.Set ? FRawArena.substr(cell.Offset, cell.Length) : std::string("null");
    row = creator.FillLiteral(row, static_cast<std::int32_t>(i), value);
  }
  return row;
}

}  // namespace corvina

namespace corvina {

// Rows are replayed one literal statement at a time inside one transaction. A row error leaves
// the transaction open (the server undoes that statement only); an error that ends the
// transaction (deadlock, rollback on lock wait) takes the rows replayed so far with it, so they
// are run once more; when that happens twice they count as failed.
void TBatchOperateExecutor::Replay() {
  ResetFailures();
  TUniConnection& connection = Connection();
  std::vector<std::int32_t> written;  // rows of the open transaction
  std::vector<std::pair<std::int32_t, std::string>> failed;
  std::vector<std::string> rows(static_cast<std::size_t>(FPending));
  std::vector<std::string> statements(static_cast<std::size_t>(FPending));
  bool retried = false;
  const auto fail = [&](std::int32_t index, const std::string& message) { failed.emplace_back(index, message); };
  try {
    for (std::int32_t k = 0; k < FPending; ++k) {
      rows[static_cast<std::size_t>(k)] = LiteralRow(k);
      statements[static_cast<std::size_t>(k)] = FPrefix + rows[static_cast<std::size_t>(k)];
    }
    connection.StartTransaction();
    for (std::int32_t k = 0; k < FPending; ++k) {
      const std::string& statement = statements[static_cast<std::size_t>(k)];
      try {
        connection.ExecSQL(statement);
        written.push_back(k);
        continue;
      } catch (const TDBError& e) {
        if (e.ConnectionLost()) throw;
        if (connection.InTransaction()) {
          fail(k, e.what());
          continue;
        }
        if (retried) {
          for (const std::int32_t w : written) fail(w, std::string(e.what()) + " (rolled back with the transaction)");
          written.clear();
          fail(k, e.what());
          connection.StartTransaction();
          continue;
        }
        retried = true;
        connection.StartTransaction();
        std::vector<std::int32_t> again;
        for (const std::int32_t w : written) {
          try {
            connection.ExecSQL(statements[static_cast<std::size_t>(w)]);
            again.push_back(w);
          } catch (const TDBError& e2) {
            if (e2.ConnectionLost()) throw;
            fail(w, e2.what());
          }
        }
        written = std::move(again);
        --k;  // the row that met the rollback runs once more
      }
    }
    connection.Commit();
  } catch (const std::exception& e) {
    // Nothing of this replay is committed: every row not already failed fails with it.
    std::vector<bool> known(static_cast<std::size_t>(FPending), false);
    for (const auto& [index, message] : failed) known[static_cast<std::size_t>(index)] = true;
    for (std::int32_t k = 0; k < FPending; ++k) {
      if (!known[static_cast<std::size_t>(k)]) fail(k, e.what());
    }
    std::sort(failed.begin(), failed.end());
    for (const auto& [index, message] : failed) {
      AddFailure(index, ValueListOfRow(rows[static_cast<std::size_t>(index)]));
    }
    if (connection.Connected() && connection.InTransaction()) {
      try {
        connection.Rollback();
      } catch (const std::exception&) {  // the replay's own error is the one to report
      }
    }
    ClearBatch();
    throw Error(e.what());
  }
  std::sort(failed.begin(), failed.end());
  std::string numbers;
  for (const auto& [index, message] : failed) {
    const std::string& statement = statements[static_cast<std::size_t>(index)];
    AddFailure(index, ValueListOfRow(rows[static_cast<std::size_t>(index)]));
    const std::int64_t rowNumber = static_cast<std::int64_t>(FBatchStart) + index + 1;
    RecordError(rowNumber, message, statement);
    numbers += " " + std::to_string(rowNumber);
  }
  ClearBatch();
  if (!failed.empty()) throw Error("Write error at index: " + numbers);
}

}  // namespace corvina
