#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/DataReader.h"

namespace corvina {

// Wraps another reader and forwards the reader contract to it; subclasses restrict rows or columns.
class TFilterDataReader : public TDataReader {
 public:
  explicit TFilterDataReader(TDataReader& inner) : FInner(inner) {}  // borrowed

  std::int32_t RowNo() const override { return FInner.RowNo(); }
  std::string PositionText() const override { return FInner.PositionText(); }
  bool HasHeader() const override { return FInner.HasHeader(); }
  std::string DebugText() const override;
  void Open() override { FInner.Open(); }
  void Close() override { FInner.Close(); }
  void GotoIndex(std::int32_t n) override { FInner.GotoIndex(n); }
  bool HasNext() override { return FInner.HasNext(); }
  void Next() override { FInner.Next(); }
  std::string ColumnName(std::int32_t i) const override { return FInner.ColumnName(i); }
  std::string ColumnValue(std::int32_t i) const override { return FInner.ColumnValue(i); }
  std::string FilteredValue(std::int32_t i) const override { return FInner.FilteredValue(i); }
  void ColumnValueInto(std::int32_t i, std::string& out) const override { FInner.ColumnValueInto(i, out); }
  void FilteredValueInto(std::int32_t i, std::string& out) const override { FInner.FilteredValueInto(i, out); }
  std::string_view FilteredValueView(std::int32_t i, std::string& scratch) const override {
    return FInner.FilteredValueView(i, scratch);
  }
  std::int32_t SurplusCount() const override { return FInner.SurplusCount(); }
  std::string SurplusValue(std::int32_t i) const override { return FInner.SurplusValue(i); }
  std::int32_t TotalRows() override { return FInner.TotalRows(); }
  std::int32_t ColumnCount() const override { return FInner.ColumnCount(); }
  bool TotalRowsIsEstimate() const override { return FInner.TotalRowsIsEstimate(); }
  std::int32_t RowLimit() override { return FInner.RowLimit(); }
  std::string Description() const override { return FInner.Description(); }
  std::string BadFileName() const override { return FInner.BadFileName(); }
  std::string SourceDelimiter() const override { return FInner.SourceDelimiter(); }
  std::string SourceQuote() const override { return FInner.SourceQuote(); }
  TReadPosition CurrentPosition() const override { return FInner.CurrentPosition(); }
  TReadPosition NextPosition() const override { return FInner.NextPosition(); }
  bool SeekPosition(const TReadPosition& position) override { return FInner.SeekPosition(position); }
  std::string SourceFileName() const override { return FInner.SourceFileName(); }
  std::string ClassName() const override { return "TFilterDataReader"; }

  TDataReader& Inner() const { return FInner; }

 private:
  TDataReader& FInner;  // borrowed
};

// Shows a selection of the inner columns: entry i of the map is the decimal index of the inner
// column shown as column i, or "-1" for a column without an inner column (always empty).
class TPartColumnDataReader : public TFilterDataReader {
 public:
  TPartColumnDataReader(TDataReader& inner, const std::vector<std::string>& columnMap)  // both borrowed
      : TFilterDataReader(inner), FColumnMap(columnMap) {}

  std::string ColumnName(std::int32_t i) const override;
  std::string ColumnValue(std::int32_t i) const override;
  std::string FilteredValue(std::int32_t i) const override;
  void ColumnValueInto(std::int32_t i, std::string& out) const override;
  void FilteredValueInto(std::int32_t i, std::string& out) const override;
  std::string_view FilteredValueView(std::int32_t i, std::string& scratch) const override;
  std::int32_t ColumnCount() const override { return static_cast<std::int32_t>(FColumnMap.size()); }
  std::string ClassName() const override { return "TPartColumnDataReader"; }

 private:
  // The inner column of column i, or -1.
  std::int32_t InnerColumn(std::int32_t i) const;

  const std::vector<std::string>& FColumnMap;  // borrowed
};

// Owns at most one column filter; asking for a new one releases the previous one first.
class TPartColumnDataReaderAdapter {
 public:
  TPartColumnDataReader& NewPartColumnDataReader(TDataReader& inner, const std::vector<std::string>& columnMap);
  TPartColumnDataReader* Reader() const { return FReader.get(); }

 private:
  std::unique_ptr<TPartColumnDataReader> FReader;
};

// Shows inner rows FirstRow .. FirstRow + MaxRows - 1 as rows 1 .. MaxRows. The window ends
// reading by itself: its end is exact whatever the inner total is (an estimate, or unknown).
class TPartRowDataReader : public TFilterDataReader {
 public:
  TPartRowDataReader(TDataReader& inner, std::int32_t firstRow, std::int32_t maxRows)
      : TFilterDataReader(inner), FFirstRow(firstRow), FMaxRows(maxRows) {}

  std::int32_t RowNo() const override { return Inner().RowNo() - FFirstRow + 1; }
  void GotoIndex(std::int32_t n) override { Inner().GotoIndex(n + FFirstRow - 1); }
  bool HasNext() override;
  std::int32_t TotalRows() override;
  std::int32_t RowLimit() override { return FMaxRows < 0 ? 0 : FMaxRows; }
  std::string ClassName() const override { return "TPartRowDataReader"; }

  std::int32_t FirstRow() const { return FFirstRow; }
  std::int32_t MaxRows() const { return FMaxRows; }

 private:
  std::int32_t FFirstRow;
  std::int32_t FMaxRows;
};

}  // namespace corvina
