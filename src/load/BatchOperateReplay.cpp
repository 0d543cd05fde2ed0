// TBatchOperateExecutor, second part: the literal replay of a failed batch and the report of its
// failed rows.
#include <algorithm>

#include "app/Errors.h"
#include "db/UniConnection.h"
#include "load/BatchOperateExecutor.h"
#include "load/ExecutorSupport.h"
#include "load/SqlCreator.h"
#include "load/SqlText.h"

namespace corvina {

std::string TBatchOperateExecutor::LiteralRow(TBuffer& buffer, std::int32_t index) {
  TSqlCreator& creator = Creator();
  std::string row = FTemplate;
  for (std::size_t i = 0; i < FFieldCount; ++i) {
    const TCell& cell = Cell(buffer, index, static_cast<std::int32_t>(i));
    const std::string value = cell.Set ? buffer.RawArena.substr(cell.Offset, cell.Length) : std::string("null");
    row = creator.FillLiteral(row, static_cast<std::int32_t>(i), value);
  }
  return row;
}

// The rows are replayed one literal statement at a time inside one transaction. A row error
// leaves the transaction open (the server undoes that statement only); an error that ends the
// transaction (deadlock, rollback on a lock wait) takes the rows replayed so far with it, so they
// run once more; when that happens twice they count as failed. An error of the replay itself
// (connection lost) is raised after its rows were counted as failed.
void TBatchOperateExecutor::Replay(TBuffer& buffer, std::vector<TFailure>& failures) {
  TUniConnection& connection = Connection();
  const auto count = static_cast<std::size_t>(buffer.Count);
  std::vector<std::string> rows(count);
  std::vector<std::string> statements(count);
  for (std::size_t k = 0; k < count; ++k) {
    rows[k] = LiteralRow(buffer, static_cast<std::int32_t>(k));
    statements[k] = FPrefix + rows[k];
  }
  const auto fail = [&](std::size_t k, const std::string& message) {
    failures.push_back({buffer.Start + static_cast<std::int32_t>(k), message, statements[k], ValueListOfRow(rows[k])});
  };
  std::vector<std::size_t> written;  // rows of the open transaction
  bool retried = false;
  connection.StartTransaction();
  for (std::size_t k = 0; k < count; ++k) {
    try {
      connection.ExecSQL(statements[k]);
      written.push_back(k);
      continue;
    } catch (const TDBError& e) {
      if (e.ConnectionLost()) throw;
      if (TransactionStillOpen(connection)) {
        fail(k, e.what());
        continue;
      }
      connection.StartTransaction();
      if (retried) {
        for (const std::size_t w : written) fail(w, std::string(e.what()) + " (rolled back with the transaction)");
        written.clear();
        fail(k, e.what());
        continue;
      }
      retried = true;
      std::vector<std::size_t> again;
      for (const std::size_t w : written) {
        try {
          connection.ExecSQL(statements[w]);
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
}

void TBatchOperateExecutor::Report(std::vector<TFailure> failures, const std::string& replayError,
                                   std::int32_t base) {
  std::sort(failures.begin(), failures.end(),
            [](const TFailure& a, const TFailure& b) { return a.RunRow < b.RunRow; });
  std::string numbers;
  for (const TFailure& failure : failures) {
    AddFailure(failure.RunRow - base, failure.ValueList);
    if (!failure.Statement.empty()) RecordError(failure.RunRow + 1, failure.Message, failure.Statement);
    numbers += " " + std::to_string(failure.RunRow + 1);
  }
  if (!replayError.empty()) throw Error(replayError);
  throw Error("Write error at index: " + numbers);
}

}  // namespace corvina
