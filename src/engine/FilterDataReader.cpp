#include "engine/FilterDataReader.h"

#include <algorithm>
#include <charconv>

#include "base/Errors.h"

namespace corvina {

std::string TFilterDataReader::DebugText() const {
  return "FilterDataReader class " + ClassName() + "\r\n" + " " + FInner.DebugText();
}

std::int32_t TPartColumnDataReader::InnerColumn(std::int32_t i) const {
  const std::string& entry = FColumnMap.at(static_cast<std::size_t>(i));
  std::int32_t k = 0;
  const auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), k);
  if (ec != std::errc() || end != entry.data() + entry.size() || entry.empty()) {
    throw Error("'" + entry + "' is not a valid integer value");
  }
  if (k == -1) return k;
  // A map that names a column the source does not have is a configuration fault, not a crash.
  if (k < 0 || k >= Inner().ColumnCount()) {
    throw Error("Column map entry " + std::to_string(i) + " (" + entry + ") names no column of the source, which has " +
                std::to_string(Inner().ColumnCount()) + " columns");
  }
  return k;
}

std::string TPartColumnDataReader::ColumnName(std::int32_t i) const {
  const std::int32_t k = InnerColumn(i);
  return k == -1 ? std::string() : Inner().ColumnName(k);
}

std::string TPartColumnDataReader::ColumnValue(std::int32_t i) const {
  const std::int32_t k = InnerColumn(i);
  return k == -1 ? std::string() : Inner().ColumnValue(k);
}

std::string TPartColumnDataReader::FilteredValue(std::int32_t i) const {
  const std::int32_t k = InnerColumn(i);
  return k == -1 ? std::string() : Inner().FilteredValue(k);
}

void TPartColumnDataReader::ColumnValueInto(std::int32_t i, std::string& out) const {
  const std::int32_t k = InnerColumn(i);
  if (k == -1) {
    out.clear();
  } else {
    Inner().ColumnValueInto(k, out);
  }
}

void TPartColumnDataReader::FilteredValueInto(std::int32_t i, std::string& out) const {
  const std::int32_t k = InnerColumn(i);
  if (k == -1) {
    out.clear();
  } else {
    Inner().FilteredValueInto(k, out);
  }
}

std::string_view TPartColumnDataReader::FilteredValueView(std::int32_t i, std::string& scratch) const {
  const std::int32_t k = InnerColumn(i);
  return k == -1 ? std::string_view() : Inner().FilteredValueView(k, scratch);
}

TPartColumnDataReader& TPartColumnDataReaderAdapter::NewPartColumnDataReader(
    TDataReader& inner, const std::vector<std::string>& columnMap) {
  FReader.reset();
  FReader = std::make_unique<TPartColumnDataReader>(inner, columnMap);
  return *FReader;
}

bool TPartRowDataReader::HasNext() {
  // The row loop positions the window only when its total is above 0; a total computed from an
  // estimate may be 0 while the window holds rows, so the first rows are skipped here as well.
  while (Inner().HasNext() && Inner().RowNo() < FFirstRow) Inner().Next();
  return Inner().HasNext() && RowNo() <= FMaxRows;
}

std::int32_t TPartRowDataReader::TotalRows() {
  const std::int32_t innerTotal = Inner().TotalRows();
  if (innerTotal < 0) return -1;  // the source cannot tell (a stream): neither can the window
  const std::int64_t left = static_cast<std::int64_t>(innerTotal) + 1 - FFirstRow;
  const std::int64_t total = std::min<std::int64_t>(left, FMaxRows);
  return total < 0 ? 0 : static_cast<std::int32_t>(total);
}

}  // namespace corvina
