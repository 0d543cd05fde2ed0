/*
 * Runs one statement with mysql_real_query and reads its rows unbuffered through mysql_use_result.
 * ReadColumns copies the server's field metadata into TUniColumn, and FetchChunk packs up to
 * maxRows rows into a TRowChunk. Open must come before FetchChunk. Close, also run by the
 * destructor, frees the result and drains further result sets so the connection can take another
 * statement. FResult and FEof together decide when FetchChunk returns empty chunks.
 */
#include "db/UniResultStream.h"

#include <errmsg.h>
#include <mysql.h>

#include "base/Errors.h"

namespace corvina {

namespace {

constexpr unsigned kBinaryCharset = 63;

bool IsBlobType(unsigned type) {
  return type == MYSQL_TYPE_BLOB || type == MYSQL_TYPE_TINY_BLOB || type == MYSQL_TYPE_MEDIUM_BLOB ||
         type == MYSQL_TYPE_LONG_BLOB;
}

}  // namespace

void TRowChunk::AddValue(const char* data, std::size_t length, bool isNull) {
  if (!isNull) FBytes.insert(FBytes.end(), data, data + length);
  // The end is taken after the append, so a NULL adds no bytes and repeats the previous end with
  // the top bit set: "ab", NULL, "c" give ends 2, 2|bit, 3.
  FEnds.push_back(static_cast<std::uint32_t>(FBytes.size()) | (isNull ? kNullBit : 0u));
}

void TRowChunk::ShrinkToFit() {
  FBytes.shrink_to_fit();
  FEnds.shrink_to_fit();
}

TUniResultStream::~TUniResultStream() { Close(); }

void TUniResultStream::Open(TUniConnection& connection, const std::string& sql) {
  // A previous unbuffered result is drained first, since the connection accepts nothing else while
  // one is open.
  Close();
  FConnection = &connection;
  FRowsAffected = 0;
  FColumns.clear();
  MYSQL* mysql = connection.Handle();
  if (mysql == nullptr) throw TDBError("Not connected to the database", CR_SERVER_GONE_ERROR);
  if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) connection.RaiseLastError({});
  FResult.reset(mysql_use_result(mysql));
  // mysql_use_result gives null both for a statement without rows and on failure; a nonzero field
  // count means columns were expected, so null is an error.
  if (!FResult) {
    if (mysql_field_count(mysql) != 0) connection.RaiseLastError({});
    FRowsAffected = mysql_affected_rows(mysql);
    // Further results of a procedure call are dropped so the connection stays in sync.
    while (mysql_more_results(mysql) && mysql_next_result(mysql) == 0) {
      TMysqlResultHandle extra(mysql_store_result(mysql));
    }
    return;
  }
  ReadColumns();
  FEof = false;
}

void TUniResultStream::ReadColumns() {
  const unsigned count = mysql_num_fields(FResult.get());
  const MYSQL_FIELD* fields = mysql_fetch_fields(FResult.get());
  FColumns.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    const MYSQL_FIELD& field = fields[i];
    TUniColumn& column = FColumns[i];
    column.Name.assign(field.name, field.name_length);
    column.Schema.assign(field.db, field.db_length);
    column.OrgTable.assign(field.org_table, field.org_table_length);
    column.OrgName.assign(field.org_name, field.org_name_length);
    column.Type = field.type;
    column.Length = field.length;
    column.PrimaryKey = (field.flags & PRI_KEY_FLAG) != 0;
    column.NotNull = (field.flags & NOT_NULL_FLAG) != 0;
    column.Blob = IsBlobType(field.type);
    column.Binary =
        field.charsetnr == kBinaryCharset &&
        (column.Blob || field.type == MYSQL_TYPE_STRING || field.type == MYSQL_TYPE_VAR_STRING ||
         field.type == MYSQL_TYPE_VARCHAR || field.type == MYSQL_TYPE_BIT || field.type == MYSQL_TYPE_GEOMETRY);
  }
}

std::unique_ptr<TRowChunk> TUniResultStream::FetchChunk(int maxRows) {
  const int columns = static_cast<int>(FColumns.size());
  auto chunk = std::make_unique<TRowChunk>(columns);
  // With no open result, or after the end, the chunk is empty but still has the column count.
  if (!FResult || FEof) return chunk;
  MYSQL_RES* result = FResult.get();
  for (int row = 0; row < maxRows; ++row) {
    MYSQL_ROW values = mysql_fetch_row(result);
    // A null row means either the end of the rows or a failure; mysql_errno tells them apart.
    // Message and code are read before the result is freed, so the stream is closed when the error
    // propagates.
    if (values == nullptr) {
      FEof = true;
      MYSQL* mysql = FConnection->Handle();
      if (mysql != nullptr && mysql_errno(mysql) != 0) {
        const std::string message = mysql_error(mysql);
        const unsigned code = mysql_errno(mysql);
        FResult.reset();
        FConnection->RaiseError({}, message, code);
      }
      break;
    }
    const unsigned long* lengths = mysql_fetch_lengths(result);
    std::size_t size = 0;
    // The whole row's size is checked before any value is added, so a row that would overflow the
    // 31-bit offsets raises without leaving half a row in the chunk.
    for (int c = 0; c < columns; ++c) size += lengths[c];
    if (!chunk->HasRoomFor(size)) throw Error("A row of the result is too large to be shown");
    // A null pointer marks SQL NULL.
    for (int c = 0; c < columns; ++c) chunk->AddValue(values[c], lengths[c], values[c] == nullptr);
  }
  chunk->ShrinkToFit();
  return chunk;
}

void TUniResultStream::Close() {
  FEof = true;
  if (!FResult) return;
  // Freeing an unbuffered result reads every remaining row; the caller kills a long statement
  // first.
  FResult.reset();
  // Remaining result sets, such as those of a procedure call, are read and dropped.
  MYSQL* mysql = FConnection != nullptr ? FConnection->Handle() : nullptr;
  if (mysql == nullptr) return;
  while (mysql_more_results(mysql) && mysql_next_result(mysql) == 0) {
    TMysqlResultHandle extra(mysql_store_result(mysql));
  }
}

}  // namespace corvina
