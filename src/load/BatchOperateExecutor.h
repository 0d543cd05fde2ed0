#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/UniQuery.h"
#include "load/DBWriteExecutor.h"

namespace corvina {

class TUniConnection;

// "batch_operate": rows go to the server in parameter arrays, one batch per transaction. A
// failed batch is rolled back and replayed row by row as literal statements, so its good rows
// are written exactly once and its bad rows are counted and listed.
class TBatchOperateExecutor final : public TDBWriteExecutor {
 public:
  TBatchOperateExecutor();
  ~TBatchOperateExecutor() override;
  std::string ClassName() const override { return "TBatchOperateExecutor"; }

  void Flush() override;
  void Begin() override;
  void End() override;
  void PostRow(std::int32_t row) override;
  void SetValue(std::int32_t row, std::int32_t fieldIndex, const std::string& text) override;
  void BeginRow() override;
  std::int32_t PendingRowCount() const override { return FPending; }

  // Rows per batch for the summed field weights (date/time 2, large object 5, others 1).
  static std::int32_t BatchSizeForWeight(std::int32_t weight);
  // How the parameter arrays travel (tests pin the portable multi-row path).
  void SetArrayBinding(TArrayBinding binding) { FArrayBinding = binding; }
  // The literal form of a statement: prefix + one row of the template.
  const std::string& LiteralPrefix() const { return FPrefix; }

 private:
  struct TCell {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
    bool Set = false;
  };

  void ExecuteBatch();
  void Replay();
  std::string LiteralRow(std::int32_t index);
  void ClearBatch();
  TUniConnection& Connection() const;
  TCell& Cell(std::int32_t slot, std::int32_t fieldIndex) {
    return FCells[static_cast<std::size_t>(slot) * FFieldCount + static_cast<std::size_t>(fieldIndex)];
  }

  TArrayBinding FArrayBinding = TArrayBinding::Auto;
  std::size_t FFieldCount = 0;
  std::vector<TUniParam*> FParams;  // into the query, one per field
  std::string FPrefix;
  std::string FTemplate;
  std::int32_t FBatchStart = 0;  // run row number (from 0) of the first pending row
  std::int32_t FPending = 0;
  std::size_t FByteBudget = 0;
  std::string FRawArena;  // raw texts of the pending rows, back to back
  std::vector<TCell> FCells;
  std::string FScratch;
};

}  // namespace corvina
