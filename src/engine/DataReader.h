#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Object.h"

namespace corvina {

// The row-source contract: every value crosses it as text.
class TDataReader : public TObject {
 public:
  // Where a record begins: its byte offset in the source and the records read before it (a
  // header included). A run goes back to its last commit, or resumes an interrupted one, by it.
  struct TReadPosition {
    std::int64_t Offset = -1;
    std::int32_t Records = 0;
  };

  virtual std::int32_t RowNo() const { return FCurrentRow; }
  virtual std::string PositionText() const { return " Row " + std::to_string(FCurrentRow); }
  virtual bool HasHeader() const { return FHasHeader; }
  virtual std::string DebugText() const;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void OpenDefault() { Open(); }
  virtual void OpenForPreview(std::int32_t rowLimit) {
    (void)rowLimit;
    Open();
  }
  virtual void GotoIndex(std::int32_t n) = 0;
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual std::string ColumnName(std::int32_t i) const = 0;
  virtual std::string ColumnValue(std::int32_t i) const = 0;
  virtual std::string FilteredValue(std::int32_t i) const { return ColumnValue(i); }
  // The same two values written into a caller's buffer, which keeps its capacity from row to
  // row: the row loop reads every value of every row through these.
  virtual void ColumnValueInto(std::int32_t i, std::string& out) const { out = ColumnValue(i); }
  virtual void FilteredValueInto(std::int32_t i, std::string& out) const { out = FilteredValue(i); }
  // The filtered value as a view, valid until the next row: into the reader's own record where it
  // holds the text as it stands, else into scratch.
  virtual std::string_view FilteredValueView(std::int32_t i, std::string& scratch) const {
    FilteredValueInto(i, scratch);
    return scratch;
  }
  // The values of columns [0, count) appended to texts, the end of each in texts to ends: the row
  // loop keeps every row's source texts this way until its transaction is settled.
  virtual void AppendColumnValues(std::int32_t count, std::string& texts, std::vector<std::size_t>& ends) const;
  // Values of the current record beyond the reader's columns (a record longer than its header).
  // The row loop rejects a row whose surplus holds text rather than load it without them.
  virtual std::int32_t SurplusCount() const { return 0; }
  virtual std::string SurplusValue(std::int32_t i) const {
    (void)i;
    return {};
  }
  virtual std::int32_t TotalRows() = 0;
  virtual std::int32_t ColumnCount() const = 0;
  virtual bool TotalRowsNotKnown() const { return false; }
  // True when TotalRows is only an estimate (a line count): it then serves progress only.
  virtual bool TotalRowsIsEstimate() const { return false; }
  // The last row number the row loop may read, or -1 when only the end of the source ends it.
  // An estimated total never ends reading early; a row window always does.
  virtual std::int32_t RowLimit() { return TotalRowsNotKnown() || TotalRowsIsEstimate() ? -1 : TotalRows(); }
  virtual std::string Description() const = 0;
  virtual std::string BadFileName() const = 0;
  // The source's own text layout (column delimiter; quote character, empty for none), in which
  // rejected rows are written to the bad-record file so that it loads again with the same session.
  virtual std::string SourceDelimiter() const { return ","; }
  virtual std::string SourceQuote() const { return "\""; }
  // The position of the current record and of the one after it; Offset -1 when the source
  // cannot tell.
  virtual TReadPosition CurrentPosition() const { return {}; }
  virtual TReadPosition NextPosition() const { return {}; }
  // The next Next reads the record at the position; false when the source cannot go there.
  virtual bool SeekPosition(const TReadPosition& position) {
    (void)position;
    return false;
  }
  // The file the rows come from; empty when they do not come from a file.
  virtual std::string SourceFileName() const { return {}; }
  std::string ClassName() const override { return "TDataReader"; }

  void SetHasHeader(bool value) { FHasHeader = value; }
  std::int32_t CurrentRow() const { return FCurrentRow; }

 protected:
  void SetCurrentRow(std::int32_t row) { FCurrentRow = row; }
  // AppendColumnValues for columns [first, count), each through ColumnValueInto.
  void AppendColumnValuesFrom(std::int32_t first, std::int32_t count, std::string& texts,
                              std::vector<std::size_t>& ends) const;

 private:
  bool FHasHeader = false;
  std::int32_t FCurrentRow = 0;
};

}  // namespace corvina
