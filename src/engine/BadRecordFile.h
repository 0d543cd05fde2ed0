#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvina {

class TDataReader;
class TTxtWriter;

// The bad-record file of one conversion: rejected rows as the source had them (every column, the
// source's delimiter and quote, its header first), UTF-8 with a mark, so that the file can be
// corrected and loaded again with the same session. Opened on the first rejected row, removed at
// the end when nothing went into it. Each row is written whole or not at all; a row that cannot
// be written is counted (LostRows), never dropped in silence, and the conversion goes on: the
// converter fails the item for it at the end.
class TBadFileCreator {
 public:
  TBadFileCreator();
  ~TBadFileCreator();
  TBadFileCreator(const TBadFileCreator&) = delete;
  TBadFileCreator& operator=(const TBadFileCreator&) = delete;

  // Right after the reader was opened: file name, layout and column names come from it.
  void SetReader(TDataReader& reader);  // borrowed
  void StartCreate();
  // The reader's current row, every column. True when it was written.
  bool WriteCurrentRow();
  // One rejected row given as its source texts (a failed batch keeps them per row).
  bool AppendRow(const std::vector<std::string>& values);
  void EndCreate();

  bool HasRows() const { return FHasRows; }
  // Rejected rows of this conversion that could not be written, and why (the last reason).
  std::int32_t LostRows() const { return FLostRows; }
  // Names the file, the reason and the count of rows that are not in it.
  std::string LostRowsText() const;
  bool IsOpen() const { return FIsOpen; }
  const std::string& FileName() const { return FFileName; }
  std::int32_t ColumnCount() const { return FColumnCount; }

 private:
  bool Open();
  bool WriteRow(const std::vector<std::string>& values);
  void CheckLocation();
  bool Lose(const std::string& context, const std::string& reason);

  std::string FFileName;
  bool FHasRows = false;
  bool FIsOpen = false;
  TDataReader* FReader = nullptr;  // borrowed
  std::unique_ptr<TTxtWriter> FWriter;
  std::int32_t FColumnCount = 0;
  std::vector<std::string> FRow;
  bool FOpenFailed = false;  // not tried again in this conversion: a retry would move the file aside
  std::int32_t FLostRows = 0;
  std::string FLostReason;
};

}  // namespace corvina
