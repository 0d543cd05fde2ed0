#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvina {

// What the result grid copies: set by clicking a column title (column), the record-number
// column (row), a cell (cell) or the corner (all).
enum class TGridSelectMode : std::uint8_t { None, Column, Row, Cell, All };

struct TDBGridSelectOptions {
  TGridSelectMode Mode = TGridSelectMode::None;
  int Column = -1;
  int Row = -1;
};

// The grid's data as copying reads it.
class TGridText {
 public:
  virtual ~TGridText() = default;
  virtual int ColumnCount() const = 0;
  virtual std::int64_t RowCount() const = 0;
  virtual std::string Title(int column) const = 0;
  virtual std::string Value(std::int64_t row, int column) const = 0;  // empty for NULL
};

// The clipboard text of a selection: column = title, then each value; row = values joined by
// tabs; cell = the value; all = titles joined by tabs, then one line per record. Lines end with
// CR LF; a single row or cell has no line end. None copies nothing.
std::string GridCopyText(const TGridText& grid, const TDBGridSelectOptions& selection);

}  // namespace corvina
