/*
 * Runs SQL statements on a connection. SetSQL parses named parameters into "?" placeholders and
 * maps each placeholder to a parameter index. Execute runs the statement once, as plain text when
 * there are no placeholders and nothing is prepared, otherwise as a prepared statement bound from
 * slot 0. ExecuteArray sends a range of parameter rows in one of three ways: Bulk binds whole
 * parameter columns with an array size, MultiRow prepares the INSERT with its VALUES tuple
 * repeated, and RowByRow executes once per row. Handles, bind arrays, the cache of expanded
 * statements and the expansion check all live in FState, and changing the connection or the SQL
 * releases them first.
 */
#include "db/UniQuery.h"

#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/TextUtil.h"
#include "db/PumpedWait.h"
#include "db/SqlLexer.h"
#include "db/UniConnection.h"
#include "db/UniQueryState.h"

namespace corvina {

// BindColumns hands FIndicators to the client as the indicator array unchanged, so the parameter's
// 0/1 codes must be the library's codes.
static_assert(STMT_INDICATOR_NONE == 0 && STMT_INDICATOR_NULL == 1, "TUniParam keeps the bulk indicator codes");

namespace {

// ExecuteMultiRow divides this by the placeholders per row; for 3 placeholders a chunk holds at
// most 21845 rows.
constexpr std::size_t kMaxPlaceholders = 65535;        // per prepared statement
// Used when MaxAllowedPacket reports 0.
constexpr std::size_t kUnknownPacketLimit = 4u << 20;  // when the server's limit could not be read
// When the cache is full, MultiRowStmt drops the oldest entry.
constexpr std::size_t kMultiRowCacheSize = 4;          // expanded statements kept prepared

// An empty value still gets a non-null buffer, whatever data() an empty view returns.
const char kEmpty[] = "";

// Position after blanks and comments from pos.
std::size_t SkipBlanks(std::string_view sql, std::size_t pos) {
  // Bytes up to ' ' count as blanks, and the loop stops at sql.size() when only blanks and
  // comments remain.
  while (pos < sql.size()) {
    if (static_cast<unsigned char>(sql[pos]) <= ' ') {
      ++pos;
    } else if (const std::size_t comment = SqlCommentLengthAt(sql, pos); comment > 0) {
      pos += comment;
    } else {
      break;
    }
  }
  return pos;
}

bool WordAt(std::string_view sql, std::size_t pos, std::string_view word) {
  // The match ignores ASCII case. Both neighbours must be non-name characters or the string's
  // edge, so "values" inside "myvalues" does not match.
  if (pos + word.size() > sql.size() || !SameTextAscii(sql.substr(pos, word.size()), word)) return false;
  if (pos > 0 && IsSqlNameChar(sql[pos - 1])) return false;
  return pos + word.size() == sql.size() || !IsSqlNameChar(sql[pos + word.size()]);
}

}  // namespace

// FState is built before SetConnection runs, because SetConnection calls ReleaseHandles, which
// reads it.
TUniQuery::TUniQuery(TUniConnection* connection) : FState(std::make_unique<TState>()) { SetConnection(connection); }

TUniQuery::~TUniQuery() {
  // Handles are freed while the connection is still attached.
  ReleaseHandles();
  if (FConnection != nullptr) FConnection->DetachQuery(this);
}

void TUniQuery::SetConnection(TUniConnection* connection) {
  // Setting the same connection is a no-op and keeps any prepared statement.
  if (connection == FConnection) return;
  // The handles belong to the old connection, so they are freed before switching.
  ReleaseHandles();
  if (FConnection != nullptr) FConnection->DetachQuery(this);
  FConnection = connection;
  if (FConnection != nullptr) FConnection->AttachQuery(this);
}

void TUniQuery::SetSQL(std::string sql) {
  // The prepared statement and the cached expansions were made from the old text.
  ReleaseHandles();
  FSQL = std::move(sql);
  FParsed = ParseNamedParams(FSQL);
  FPlaceholderParams = FParams.Rebuild(FParsed.Names);
  // Forces Expandable to examine the new text again.
  FState->ExpansionChecked = false;
}

TUniConnection& TUniQuery::RequireConnection() const {
  if (FConnection == nullptr) throw Error("The query has no connection");
  if (!FConnection->Connected()) throw TDBError("Not connected to the database", 2006);
  return *FConnection;
}

void TUniQuery::ReleaseHandles() {
  // Close runs first so a result read through the statement is freed before the statement itself.
  Close();
  FState->MultiRow.clear();
  FState->Stmt.reset();
}

bool TUniQuery::Prepared() const { return FState->Stmt != nullptr; }

void TUniQuery::Prepare() {
  // Repeated calls reuse the handle until ReleaseHandles.
  if (FState->Stmt) return;
  // The parsed text with "?" is what gets prepared. Errors still quote FSQL, the caller's own
  // text.
  FState->Stmt = PrepareText(FParsed.Sql);
}

void TUniQuery::Unprepare() { ReleaseHandles(); }

TMysqlStmtHandle TUniQuery::PrepareText(const std::string& text) {
  TUniConnection& connection = RequireConnection();
  TMysqlStmtHandle stmt(mysql_stmt_init(connection.Handle()));
  if (!stmt) connection.RaiseLastError(FSQL);
  if (mysql_stmt_prepare(stmt.get(), text.data(), text.size()) != 0) {
    // The message and code are copied before reset frees the handle they are read from.
    const std::string message = mysql_stmt_error(stmt.get());
    const unsigned code = mysql_stmt_errno(stmt.get());
    stmt.reset();
    connection.RaiseError(FSQL, message, code);
  }
  return stmt;
}

// The call never returns, and callers rely on this to stop after a failed step.
void TUniQuery::RaiseStmtError(st_mysql_stmt* stmt) {
  const std::string message = mysql_stmt_error(stmt);
  const unsigned code = mysql_stmt_errno(stmt);
  RequireConnection().RaiseError(FSQL, message, code);
}

// ---- binding ----

void TUniQuery::BindRow(MYSQL_BIND* binds, int row) {
  // Fills one bind per placeholder for a single row. The binds point into the parameter's vectors,
  // so those must not reallocate between binding and execute.
  for (std::size_t j = 0; j < FPlaceholderParams.size(); ++j) {
    MYSQL_BIND& bind = binds[j];
    TUniParam& param = FParams.FItems[static_cast<std::size_t>(FPlaceholderParams[j])];
    // Zeroing clears fields left from a type the bind had for an earlier row.
    std::memset(&bind, 0, sizeof bind);
    const auto r = static_cast<std::size_t>(row);
    // A NULL slot is sent as MYSQL_TYPE_NULL, and its buffer is never set.
    if (param.FIndicators[r] != STMT_INDICATOR_NONE) {
      bind.buffer_type = MYSQL_TYPE_NULL;
      continue;
    }
    switch (param.FStorage) {
      case TUniParam::TStorage::None:
        bind.buffer_type = MYSQL_TYPE_NULL;
        break;
      case TUniParam::TStorage::Int64:
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = &param.FInts[r];
        break;
      case TUniParam::TStorage::Double:
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = &param.FDoubles[r];
        break;
      case TUniParam::TStorage::Text:
      case TUniParam::TStorage::Bytes: {
        bind.buffer_type = param.FStorage == TUniParam::TStorage::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        const std::string_view text = param.TextAt(row);
        bind.buffer = const_cast<char*>(text.empty() ? kEmpty : text.data());
        bind.buffer_length = param.FLengths[r];
        // The length is read through the pointer at execute time, not copied here.
        bind.length = &param.FLengths[r];
        break;
      }
    }
  }
}

// Column-wise binds of rows [start, start + n) for MariaDB's bulk execution.
void TUniQuery::BindColumns(int start) {
  // Each bind describes a column of consecutive rows from start. The client reads the array-size
  // elements from each pointer, so every pointer is offset by start.
  auto& binds = FState->Binds;
  binds.resize(FPlaceholderParams.size());
  const auto s = static_cast<std::size_t>(start);
  for (std::size_t j = 0; j < FPlaceholderParams.size(); ++j) {
    MYSQL_BIND& bind = binds[j];
    TUniParam& param = FParams.FItems[static_cast<std::size_t>(FPlaceholderParams[j])];
    std::memset(&bind, 0, sizeof bind);
    bind.u.indicator = param.FIndicators.data() + s;
    switch (param.FStorage) {
      case TUniParam::TStorage::None:
        bind.buffer_type = MYSQL_TYPE_NULL;
        break;
      case TUniParam::TStorage::Int64:
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = param.FInts.data() + s;
        break;
      case TUniParam::TStorage::Double:
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = param.FDoubles.data() + s;
        break;
      case TUniParam::TStorage::Text:
      case TUniParam::TStorage::Bytes:
        bind.buffer_type = param.FStorage == TUniParam::TStorage::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        // For text the buffer is the FPointers array, which ExecuteBulk fills beforehand, not the
        // arena itself.
        bind.buffer = param.FPointers.data() + s;
        bind.length = param.FLengths.data() + s;
        break;
    }
  }
}

// Upper bound of the bytes a row takes in an execute packet.
std::size_t TUniQuery::RowPacketSize(int row) const {
  // A NULL counts 1 byte, a number 10, and text 10 plus its length. For example, an integer, a
  // NULL and a 5-byte text give 10 + 1 + 15 = 26.
  std::size_t size = 0;
  const auto r = static_cast<std::size_t>(row);
  for (const int index : FPlaceholderParams) {
    const TUniParam& param = FParams.FItems[static_cast<std::size_t>(index)];
    if (param.FIndicators[r] != STMT_INDICATOR_NONE) {
      size += 1;
    } else if (param.FStorage == TUniParam::TStorage::Text || param.FStorage == TUniParam::TStorage::Bytes) {
      size += 10 + param.FLengths[r];
    } else {
      size += 10;
    }
  }
  return size;
}

// End of the chunk that starts at start: at most maxRows rows and, but for a single row that is
// larger on its own, below the server's packet limit.
int TUniQuery::ChunkEnd(int start, int end, int maxRows) const {
  const std::uint64_t serverLimit = FConnection->MaxAllowedPacket();
  // Three quarters of the limit leaves headroom. A 16 MiB limit gives a 12 MiB budget, and an
  // unknown limit gives 3 MiB.
  const std::size_t budget = (serverLimit > 0 ? static_cast<std::size_t>(serverLimit) : kUnknownPacketLimit) / 4 * 3;
  // The statement text and a fixed 64 bytes are charged to every chunk.
  std::size_t total = FParsed.Sql.size() + 64;
  int row = start;
  while (row < end && row - start < maxRows) {
    const std::size_t size = RowPacketSize(row);
    // The first row is always taken, even past the budget, so each chunk advances and the callers'
    // loops end.
    if (row > start && total + size > budget) break;
    total += size;
    ++row;
  }
  return row;
}

// ---- execution ----

void TUniQuery::Execute() {
  Close();
  FRowsAffected = 0;
  // Once Prepare has been called, a statement without placeholders also goes the prepared way.
  if (FPlaceholderParams.empty() && !Prepared()) {
    RunText();
  } else {
    RunPrepared();
  }
}

void TUniQuery::RunText() {
  TUniConnection& connection = RequireConnection();
  MYSQL* mysql = connection.Handle();
  if (mysql_real_query(mysql, FSQL.data(), FSQL.size()) != 0) connection.RaiseLastError(FSQL);
  // A null result means either no result set or a failure, and mysql_field_count tells them apart:
  // nonzero means columns were expected, so it is an error.
  TMysqlResultHandle result(mysql_store_result(mysql));
  if (!result) {
    if (mysql_field_count(mysql) != 0) connection.RaiseLastError(FSQL);
    FRowsAffected = mysql_affected_rows(mysql);
    // Further results of a procedure call are read off so the connection stays usable.
    DrainResults();
    return;
  }
  FState->Result = std::move(result);
  // FromStmt tells FetchRow to read with mysql_fetch_row.
  FState->FromStmt = false;
  ReadFieldNames(FState->Result.get());
  FEof = false;
  // Fetching the first row now makes Eof true at once for an empty set.
  FetchRow();
}

void TUniQuery::RunPrepared() {
  Prepare();
  MYSQL_STMT* stmt = FState->Stmt.get();
  const unsigned arraySize = 0;
  // A Bulk run may have left an array size on the same handle, and a size of 0 restores the
  // single-row execute.
  mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &arraySize);
  FState->Binds.resize(FPlaceholderParams.size());
  if (!FPlaceholderParams.empty()) {
    BindRow(FState->Binds.data(), 0);
    if (mysql_stmt_bind_param(stmt, FState->Binds.data()) != 0) RaiseStmtError(stmt);
  }
  if (ExecuteStmt(RequireConnection().Handle(), stmt) != 0) RaiseStmtError(stmt);
  if (mysql_stmt_field_count(stmt) == 0) {
    FRowsAffected = mysql_stmt_affected_rows(stmt);
    return;
  }
  OpenStmtResult();
}

int TUniQuery::ExecuteStmt(st_mysql* mysql, st_mysql_stmt* stmt) {
  // Only Execute goes through here; the array paths call mysql_stmt_execute directly.
  if (!FPumpedExecute) return mysql_stmt_execute(stmt);
  RequireConnection().MakeNonBlocking();
  return ExecuteStmtPumped(mysql, stmt);
}

void TUniQuery::ExecuteArray(int rows, int offset) {
  Close();
  FRowsAffected = 0;
  // This return comes before the clearing guard below, so the slots keep their values.
  if (rows <= 0) return;
  // For example, with 1000 value rows, offset 990 and 20 rows reach row 1009 and raise.
  if (offset < 0 || offset + rows > FParams.ValueCount()) {
    throw Error("ExecuteArray: rows " + std::to_string(offset) + " to " + std::to_string(offset + rows - 1) +
                " are outside the " + std::to_string(FParams.ValueCount()) + " parameter rows");
  }
  // The slots go back to NULL whatever happens, so no value leaks into the next batch.
  struct TClearValues {
    TUniParams& Params;
    // The destructor also runs when an execute raises.
    ~TClearValues() { Params.ClearValues(); }
  } clear{FParams};
  const TArrayBinding binding = ChooseBinding();
  // This is recorded before executing, so it is set even when execution fails.
  FLastArrayBinding = binding;
  switch (binding) {
    case TArrayBinding::Bulk:
      ExecuteBulk(rows, offset);
      break;
    case TArrayBinding::MultiRow:
      ExecuteMultiRow(rows, offset);
      break;
    default:
      ExecuteRowByRow(rows, offset);
      break;
  }
}

TArrayBinding TUniQuery::ChooseBinding() {
  // This raises before any path starts when there is no connection or it is closed.
  TUniConnection& connection = RequireConnection();
  // Without placeholders the same statement simply runs rows times.
  if (FPlaceholderParams.empty()) return TArrayBinding::RowByRow;
  if (FArrayBinding == TArrayBinding::RowByRow) return TArrayBinding::RowByRow;
  // Auto and Bulk both take Bulk when the server supports it. Bulk on a server without support
  // falls through to MultiRow or RowByRow.
  if (FArrayBinding != TArrayBinding::MultiRow && connection.SupportsArrayBinding()) return TArrayBinding::Bulk;
  return Expandable() ? TArrayBinding::MultiRow : TArrayBinding::RowByRow;
}

void TUniQuery::ExecuteBulk(int rows, int offset) {
  Prepare();
  MYSQL_STMT* stmt = FState->Stmt.get();
  // Text slots are passed as pointers into the arena, fixed now that it no longer grows.
  for (const int index : FPlaceholderParams) {
    TUniParam& param = FParams.FItems[static_cast<std::size_t>(index)];
    if (param.FStorage != TUniParam::TStorage::Text && param.FStorage != TUniParam::TStorage::Bytes) continue;
    for (int row = offset; row < offset + rows; ++row) {
      const std::string_view text = param.TextAt(row);
      param.FPointers[static_cast<std::size_t>(row)] = text.empty() ? kEmpty : text.data();
    }
  }
  const int end = offset + rows;
  for (int start = offset; start < end;) {
    // Only the packet budget limits a chunk here. For example, 10000 rows at 4000 rows per budget
    // run as 4000, 4000 and 2000.
    const int chunkEnd = ChunkEnd(start, end, end - start);
    const unsigned arraySize = static_cast<unsigned>(chunkEnd - start);
    mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &arraySize);
    // The binds are rebuilt for each chunk because their pointers are offset by the chunk's start.
    BindColumns(start);
    if (mysql_stmt_bind_param(stmt, FState->Binds.data()) != 0) RaiseStmtError(stmt);
    if (mysql_stmt_execute(stmt) != 0) RaiseStmtError(stmt);
    FRowsAffected += mysql_stmt_affected_rows(stmt);
    start = chunkEnd;
  }
}

void TUniQuery::ExecuteMultiRow(int rows, int offset) {
  const std::size_t perRow = FPlaceholderParams.size();
  // The max with 1 keeps at least one row per chunk, even with more than 65535 placeholders.
  const int maxRows = static_cast<int>(std::max<std::size_t>(1, kMaxPlaceholders / perRow));
  const int end = offset + rows;
  for (int start = offset; start < end;) {
    const int chunkEnd = ChunkEnd(start, end, maxRows);
    const int n = chunkEnd - start;
    // A final, shorter chunk needs its own statement, which the cache then holds.
    MYSQL_STMT* stmt = MultiRowStmt(n);
    // Binds are laid out row after row in placeholder order, matching the repeated tuples. Two
    // placeholders and 3 rows give 6 binds.
    FState->Binds.resize(perRow * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) BindRow(FState->Binds.data() + perRow * static_cast<std::size_t>(i), start + i);
    if (mysql_stmt_bind_param(stmt, FState->Binds.data()) != 0) RaiseStmtError(stmt);
    if (mysql_stmt_execute(stmt) != 0) RaiseStmtError(stmt);
    FRowsAffected += mysql_stmt_affected_rows(stmt);
    start = chunkEnd;
  }
}

void TUniQuery::ExecuteRowByRow(int rows, int offset) {
  Prepare();
  MYSQL_STMT* stmt = FState->Stmt.get();
  const unsigned arraySize = 0;
  mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &arraySize);
  FState->Binds.resize(FPlaceholderParams.size());
  for (int row = offset; row < offset + rows; ++row) {
    // Without placeholders the same statement executes rows times with no binding.
    if (!FPlaceholderParams.empty()) {
      BindRow(FState->Binds.data(), row);
      if (mysql_stmt_bind_param(stmt, FState->Binds.data()) != 0) RaiseStmtError(stmt);
    }
    if (mysql_stmt_execute(stmt) != 0) RaiseStmtError(stmt);
    FRowsAffected += mysql_stmt_affected_rows(stmt);
  }
}

// An INSERT/REPLACE whose placeholders all sit in the one tuple after VALUES, with nothing but
// blanks or ";" after it, can carry many rows as "VALUES (...),(...)".
bool TUniQuery::Expandable() {
  TState& state = *FState;
  // The answer is kept until SetSQL resets ExpansionChecked.
  if (state.ExpansionChecked) return state.CanExpand;
  state.ExpansionChecked = true;
  state.CanExpand = false;
  const std::string_view sql = FParsed.Sql;
  std::size_t pos = SkipBlanks(sql, 0);
  if (!WordAt(sql, pos, "insert") && !WordAt(sql, pos, "replace")) return false;
  std::size_t values = std::string_view::npos;
  for (std::size_t i = pos; i < sql.size();) {
    // Spans that SqlTokenLengthAt reports are stepped over whole, so a word inside them is not
    // taken for VALUES.
    if (const std::size_t skip = SqlTokenLengthAt(sql, i); skip > 0) {
      i += skip;
    } else if (WordAt(sql, i, "values")) {
      values = i;
      break;
    } else {
      ++i;
    }
  }
  if (values == std::string_view::npos) return false;
  // 6 is the length of "values".
  const std::size_t open = SkipBlanks(sql, values + 6);
  if (open >= sql.size() || sql[open] != '(') return false;
  int depth = 0;
  std::size_t close = std::string_view::npos;
  for (std::size_t i = open; i < sql.size();) {
    if (const std::size_t skip = SqlTokenLengthAt(sql, i); skip > 0) {
      i += skip;
      continue;
    }
    // The opening parenthesis takes depth to 1, so a nested call such as "(now(), ?)" closes only
    // at its outer ")".
    if (sql[i] == '(') ++depth;
    if (sql[i] == ')' && --depth == 0) {
      close = i;
      break;
    }
    ++i;
  }
  if (close == std::string_view::npos) return false;
  // Only blanks, comments and ";" may follow the tuple, so "... values (?,?) on duplicate key
  // update ..." is not expandable.
  for (std::size_t i = SkipBlanks(sql, close + 1); i < sql.size(); i = SkipBlanks(sql, i + 1)) {
    if (sql[i] != ';') return false;
  }
  // A placeholder outside the tuple would not be repeated with the rows, so it rules expansion
  // out.
  for (const std::size_t position : FParsed.Positions) {
    if (position < open || position > close) return false;
  }
  state.TupleBegin = open;
  // TupleEnd is one past the ")".
  state.TupleEnd = close + 1;
  state.CanExpand = true;
  return true;
}

MYSQL_STMT* TUniQuery::MultiRowStmt(int rows) {
  auto& cache = FState->MultiRow;
  // Statements are cached by row count alone.
  for (const auto& entry : cache) {
    if (entry.Rows == rows) return entry.Stmt.get();
  }
  const std::string_view sql = FParsed.Sql;
  const std::string_view tuple = sql.substr(FState->TupleBegin, FState->TupleEnd - FState->TupleBegin);
  std::string text;
  text.reserve(sql.size() + (tuple.size() + 1) * static_cast<std::size_t>(rows));
  text.append(sql.substr(0, FState->TupleEnd));
  // With rows = 3, "insert into t values (?,?)" becomes "insert into t values (?,?),(?,?),(?,?)".
  for (int i = 1; i < rows; ++i) {
    text.push_back(',');
    text.append(tuple);
  }
  text.append(sql.substr(FState->TupleEnd));
  TMysqlStmtHandle stmt = PrepareText(text);
  // Erasing the front frees the oldest statement, which invalidates any pointer earlier returned
  // for it.
  if (cache.size() >= kMultiRowCacheSize) cache.erase(cache.begin());
  cache.push_back({rows, std::move(stmt)});
  return cache.back().Stmt.get();
}

}  // namespace corvina
