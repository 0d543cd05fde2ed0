/*
 * Test doubles for the engine: a reader that serves rows from memory and a writer that collects
 * written rows. Failures come from the data itself: a cell "!read" fails when read, a value "!set"
 * fails when set, and a row whose first value is in FailingKeys fails when written. Tests can
 * therefore make any single row fail at a chosen step. The writer either stores each row on Write
 * or holds rows in batches. A failed batch reports the positions of its failed rows and still
 * keeps the others.
 */
#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"

namespace corvina::test {

// A reader over rows held in memory; a cell "!read" fails when read.
class TMemoryReader final : public TDataReader {
 public:
  TMemoryReader(std::vector<std::string> names, std::vector<std::vector<std::string>> rows, std::string badFile)
      : FNames(std::move(names)), FRows(std::move(rows)), FBadFile(std::move(badFile)) {}

  void Open() override { SetCurrentRow(1); }
  void Close() override {}
  void GotoIndex(std::int32_t n) override { SetCurrentRow(n); }
  // Positions are 1-based; 0, negatives and positions past the last row answer false.
  bool HasNext() override { return CurrentRow() >= 1 && CurrentRow() <= static_cast<std::int32_t>(FRows.size()); }
  void Next() override { SetCurrentRow(CurrentRow() + 1); }
  std::string ColumnName(std::int32_t i) const override { return FNames.at(static_cast<std::size_t>(i)); }
  std::string ColumnValue(std::int32_t i) const override {
    const std::string& v = FRows.at(static_cast<std::size_t>(CurrentRow() - 1)).at(static_cast<std::size_t>(i));
    // The error comes only when the cell is read, so a test can check how the row loop handles a
    // read failure on that row.
    if (v == "!read") throw Error("cannot read cell");
    return v;
  }
  // A row with more values than names has the rest as its surplus.
  std::int32_t SurplusCount() const override {
    const auto n = static_cast<std::int32_t>(FRows.at(static_cast<std::size_t>(CurrentRow() - 1)).size());
    // With 2 names and a row of 4 values the surplus is 2, and SurplusValue(0) is the row's third
    // value.
    return n > ColumnCount() ? n - ColumnCount() : 0;
  }
  std::string SurplusValue(std::int32_t i) const override {
    return FRows.at(static_cast<std::size_t>(CurrentRow() - 1)).at(static_cast<std::size_t>(ColumnCount() + i));
  }
  // FTotal stays -1 until SetEstimate, after which TotalRows reports the estimate even when it
  // differs from the real row count.
  std::int32_t TotalRows() override { return FTotal >= 0 ? FTotal : static_cast<std::int32_t>(FRows.size()); }
  std::int32_t ColumnCount() const override { return static_cast<std::int32_t>(FNames.size()); }
  bool TotalRowsIsEstimate() const override { return FEstimate; }
  std::string Description() const override { return "From Memory"; }
  std::string BadFileName() const override { return FBadFile; }

  // Pretend the total is only an estimate of the given size.
  void SetEstimate(std::int32_t total) {
    FTotal = total;
    FEstimate = true;
  }

 private:
  std::vector<std::string> FNames;
  std::vector<std::vector<std::string>> FRows;
  std::string FBadFile;
  std::int32_t FTotal = -1;
  bool FEstimate = false;
};

// A writer that keeps written rows; a value "!set" fails in SetValue, a row whose first value is
// in FailingKeys fails in Write. With a batch size it holds rows and fails per batch.
class TMemoryWriter final : public TDataWriter {
 public:
  explicit TMemoryWriter(std::int32_t columns, std::int32_t batchSize = 0) : FColumns(columns), FBatchSize(batchSize) {}

  std::vector<std::string> FieldNames() const override {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < FColumns; ++i) names.push_back("f" + std::to_string(i));
    return names;
  }
  // Each record starts as FColumns empty strings; SetValue past that range throws
  // std::out_of_range from at().
  void NewRecord() override { FRow.assign(static_cast<std::size_t>(FColumns), std::string()); }
  void SetValue(std::int32_t i, std::string_view value) override {
    // A refused value throws before assignment, so the cell keeps its earlier content.
    if (value == "!set") throw Error("value refused");
    FRow.at(static_cast<std::size_t>(i)) = value;
  }
  void Write() override {
    if (FBatchSize == 0) {
      // Without batches the first value is checked against FailingKeys, and a refused row is not
      // kept.
      if (FailingKeys.count(FRow.at(0))) throw Error("row refused");
      Written.push_back(FRow);
      return;
    }
    FBatch.push_back(FRow);
    // A batch runs once it holds FBatchSize rows; Flush runs whatever smaller remainder is left.
    if (static_cast<std::int32_t>(FBatch.size()) == FBatchSize) ExecuteBatch();
  }
  void Flush() override {
    if (!FBatch.empty()) ExecuteBatch();
  }
  bool WritesInBatches() const override { return FBatchSize > 0; }
  std::int32_t PendingRowCount() const override { return static_cast<std::int32_t>(FBatch.size()); }
  // The indexes are positions within the last executed batch. With a batch of 3 whose middle row
  // fails, this returns {1}.
  std::vector<std::int32_t> FailedRowIndexes() const override { return FFailed; }
  std::int32_t ErrorCount() const override { return static_cast<std::int32_t>(FFailed.size()); }
  std::string ErrorListText() const override { return "Write error at index: batch"; }
  std::string DescText() const override { return "To Memory"; }

  std::set<std::string> FailingKeys;
  std::vector<std::vector<std::string>> Written;

 private:
  void ExecuteBatch() {
    // Clearing here makes the failures describe only the latest batch.
    FFailed.clear();
    for (std::size_t i = 0; i < FBatch.size(); ++i) {
      if (FailingKeys.count(FBatch[i].at(0))) {
        FFailed.push_back(static_cast<std::int32_t>(i));
      } else {
        Written.push_back(FBatch[i]);
      }
    }
    // The batch is emptied before the throw, so failed rows are not sent again by a later Flush.
    FBatch.clear();
    if (!FFailed.empty()) throw Error("batch failed");
  }

  std::int32_t FColumns;
  std::int32_t FBatchSize;
  std::vector<std::string> FRow;
  std::vector<std::vector<std::string>> FBatch;
  std::vector<std::int32_t> FFailed;
};

}  // namespace corvina::test
