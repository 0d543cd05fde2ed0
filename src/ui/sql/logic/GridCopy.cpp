/*
 * Builds the clipboard text for the result grid's current selection. Fields are joined by tabs and
 * lines end with CR LF. A column or row index outside the grid yields an empty string rather than
 * an error.
 */
#include "ui/sql/logic/GridCopy.h"

namespace corvina {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Joins one record's values across every column with tabs. No line end is added, so callers append
// one where needed.
std::string RowText(const TGridText& grid, std::int64_t row) {
  std::string line;
  for (int c = 0; c < grid.ColumnCount(); ++c) {
    if (c > 0) line += '\t';
    line += grid.Value(row, c);
  }
  return line;
}

bool ValidColumn(const TGridText& grid, int column) { return column >= 0 && column < grid.ColumnCount(); }
bool ValidRow(const TGridText& grid, std::int64_t row) { return row >= 0 && row < grid.RowCount(); }

}  // namespace

std::string GridCopyText(const TGridText& grid, const TDBGridSelectOptions& selection) {
  std::string text;
  switch (selection.Mode) {
    case TGridSelectMode::None:
      return text;
    // Example: a two-row column gives "Title\r\nv1\r\nv2\r\n". Unlike the whole-grid copy, every
    // line here, including the last, ends with CR LF.
    case TGridSelectMode::Column:
      if (!ValidColumn(grid, selection.Column)) return text;
      text = grid.Title(selection.Column);
      text += kLineEnd;
      for (std::int64_t r = 0; r < grid.RowCount(); ++r) {
        text += grid.Value(r, selection.Column);
        text += kLineEnd;
      }
      return text;
    case TGridSelectMode::Row:
      return ValidRow(grid, selection.Row) ? RowText(grid, selection.Row) : text;
    case TGridSelectMode::Cell:
      if (!ValidRow(grid, selection.Row) || !ValidColumn(grid, selection.Column)) return text;
      return grid.Value(selection.Row, selection.Column);
    case TGridSelectMode::All:
      // The title line is built the same way RowText builds a record line, so columns in the title
      // line up with columns in the data below.
      for (int c = 0; c < grid.ColumnCount(); ++c) {
        if (c > 0) text += '\t';
        text += grid.Title(c);
      }
      text += kLineEnd;
      for (std::int64_t r = 0; r < grid.RowCount(); ++r) {
        text += RowText(grid, r);
        text += kLineEnd;
      }
      return text;
  }
  return text;
}

}  // namespace corvina
