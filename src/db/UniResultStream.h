#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/UniConnection.h"

namespace corvina {

// What the server says of a result column.
struct TUniColumn {
  std::string Name;      // the column's title in the result
  std::string Schema;    // schema of the original table; empty for an expression
  std::string OrgTable;  // original table (not its alias); empty for an expression
  std::string OrgName;   // original column name; empty for an expression
  unsigned Type = 0;     // the client library's field type (enum_field_types)
  unsigned long Length = 0;
  bool PrimaryKey = false;
  bool NotNull = false;
  bool Binary = false;  // bytes, not text: BLOB, BINARY, VARBINARY, BIT and the like
  bool Blob = false;    // a large object (TEXT or BLOB kinds)
};

// Rows of a result kept compactly: the chunk's bytes in one block, one offset per value (its
// top bit marks NULL), no object per value. Values are the server's text (UTF-8 or bytes).
class TRowChunk {
 public:
  explicit TRowChunk(int columnCount) : FColumnCount(columnCount) {}
  int ColumnCount() const { return FColumnCount; }
  int RowCount() const { return FColumnCount == 0 ? 0 : static_cast<int>(FEnds.size()) / FColumnCount; }
  bool IsNull(int row, int column) const { return (FEnds[Cell(row, column)] & kNullBit) != 0; }
  std::string_view Value(int row, int column) const {
    const std::size_t cell = Cell(row, column);
    const std::uint32_t begin = cell == 0 ? 0 : (FEnds[cell - 1] & ~kNullBit);
    return {FBytes.data() + begin, (FEnds[cell] & ~kNullBit) - begin};
  }
  // Memory the chunk holds.
  std::size_t ByteSize() const { return FBytes.capacity() + FEnds.capacity() * sizeof(std::uint32_t); }

  // Appends one value of the row being built; the null flag wins over the bytes.
  void AddValue(const char* data, std::size_t length, bool isNull);
  // Whether another row of this size still fits the offsets.
  bool HasRoomFor(std::size_t bytes) const { return FBytes.size() + bytes < kNullBit; }
  void ShrinkToFit();

 private:
  static constexpr std::uint32_t kNullBit = 0x80000000u;
  std::size_t Cell(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(FColumnCount) + static_cast<std::size_t>(column);
  }

  int FColumnCount;
  std::vector<char> FBytes;
  std::vector<std::uint32_t> FEnds;  // end of each value in FBytes, NULL bit on top
};

// One statement whose rows are read unbuffered, in chunks, as the reader asks for them. While
// it is open no other statement can run on its connection; Close (or the destructor) reads what
// is left, which is why a reader that gives up ends the statement first with KILL QUERY from
// another connection (TUniConnection::KillQuery).
class TUniResultStream {
 public:
  TUniResultStream() = default;
  ~TUniResultStream();
  TUniResultStream(const TUniResultStream&) = delete;
  TUniResultStream& operator=(const TUniResultStream&) = delete;

  // Runs the statement. A statement without a result leaves the stream closed with its affected
  // row count. Failure raises the database's message unchanged.
  void Open(TUniConnection& connection, const std::string& sql);
  bool Active() const { return FResult != nullptr; }
  bool Eof() const { return FEof; }
  std::uint64_t RowsAffected() const { return FRowsAffected; }
  const std::vector<TUniColumn>& Columns() const { return FColumns; }
  // Up to maxRows further rows (fewer at the end; an empty chunk once the rows are exhausted).
  // A broken connection or a killed statement raises its message; earlier chunks stay valid.
  std::unique_ptr<TRowChunk> FetchChunk(int maxRows);
  void Close();

 private:
  void ReadColumns();

  TUniConnection* FConnection = nullptr;  // borrowed
  TMysqlResultHandle FResult;
  std::vector<TUniColumn> FColumns;
  std::uint64_t FRowsAffected = 0;
  bool FEof = true;
};

}  // namespace corvina
