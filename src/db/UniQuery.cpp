#include "db/UniQuery.h"

#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "db/SqlLexer.h"
#include "db/UniConnection.h"

namespace corvina {

static_assert(STMT_INDICATOR_NONE == 0 && STMT_INDICATOR_NULL == 1, "TUniParam keeps the bulk indicator codes");

namespace {

constexpr std::size_t kMaxPlaceholders = 65535;          // per prepared statement
constexpr std::size_t kUnknownPacketLimit = 4u << 20;    // when the server's limit could not be read
constexpr std::size_t kMultiRowCacheSize = 4;            // expanded statements kept prepared
constexpr unsigned long kMinResultBuffer = 64;

const char kEmpty[] = "";

bool SameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Position after blanks and comments from pos.
std::size_t SkipBlanks(std::string_view sql, std::size_t pos) {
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
  if (pos + word.size() > sql.size() || !SameText(sql.substr(pos, word.size()), word)) return false;
  if (pos > 0 && IsSqlNameChar(sql[pos - 1])) return false;
  return pos + word.size() == sql.size() || !IsSqlNameChar(sql[pos + word.size()]);
}

}  // namespace

// Handles, bind arrays and the current row; kept out of the header so that users of queries do
// not include <mysql.h>.
struct TUniQuery::TState {
  TMysqlStmtHandle Stmt;  // the statement as written (single executes, bulk, row by row)
  struct TMultiRowStmt {
    int Rows = 0;
    TMysqlStmtHandle Stmt;
  };
  std::vector<TMultiRowStmt> MultiRow;  // INSERT ... VALUES expanded to n tuples
  std::vector<MYSQL_BIND> Binds;

  // Where the VALUES tuple of an INSERT lies in the "?" text, for the multi-row form.
  bool ExpansionChecked = false;
  bool CanExpand = false;
  std::size_t TupleBegin = 0;
  std::size_t TupleEnd = 0;

  // The open result.
  TMysqlResultHandle Result;  // text result, or the metadata of a statement result
  bool FromStmt = false;
  std::vector<std::string> FieldNames;
  std::vector<MYSQL_BIND> ResultBinds;
  std::vector<std::vector<char>> Buffers;
  std::vector<unsigned long> Lengths;
  std::vector<my_bool> Nulls;
  std::vector<my_bool> Truncated;
  std::vector<std::string_view> Values;
  std::vector<char> ValueNull;
};

TUniQuery::TUniQuery(TUniConnection* connection) : FState(std::make_unique<TState>()) { SetConnection(connection); }

TUniQuery::~TUniQuery() {
  ReleaseHandles();
  if (FConnection != nullptr) FConnection->DetachQuery(this);
}

void TUniQuery::SetConnection(TUniConnection* connection) {
  if (connection == FConnection) return;
  ReleaseHandles();
  if (FConnection != nullptr) FConnection->DetachQuery(this);
  FConnection = connection;
  if (FConnection != nullptr) FConnection->AttachQuery(this);
}

void TUniQuery::SetSQL(std::string sql) {
  ReleaseHandles();
  FSQL = std::move(sql);
  FParsed = ParseNamedParams(FSQL);
  FPlaceholderParams = FParams.Rebuild(FParsed.Names);
  FState->ExpansionChecked = false;
}

TUniConnection& TUniQuery::RequireConnection() const {
  if (FConnection == nullptr) throw Error("The query has no connection");
  if (!FConnection->Connected()) throw TDBError("Not connected to the database", 2006);
  return *FConnection;
}

void TUniQuery::ReleaseHandles() {
  Close();
  FState->MultiRow.clear();
  FState->Stmt.reset();
}

bool TUniQuery::Prepared() const { return FState->Stmt != nullptr; }

void TUniQuery::Prepare() {
  if (FState->Stmt) return;
  FState->Stmt = PrepareText(FParsed.Sql);
}

void TUniQuery::Unprepare() { ReleaseHandles(); }

TMysqlStmtHandle TUniQuery::PrepareText(const std::string& text) {
  TUniConnection& connection = RequireConnection();
  TMysqlStmtHandle stmt(mysql_stmt_init(connection.Handle()));
  if (!stmt) connection.RaiseLastError(FSQL);
  if (mysql_stmt_prepare(stmt.get(), text.data(), text.size()) != 0) {
    const std::string message = mysql_stmt_error(stmt.get());
    const unsigned code = mysql_stmt_errno(stmt.get());
    stmt.reset();
    connection.RaiseError(FSQL, message, code);
  }
  return stmt;
}

void TUniQuery::RaiseStmtError(st_mysql_stmt* stmt) {
  const std::string message = mysql_stmt_error(stmt);
  const unsigned code = mysql_stmt_errno(stmt);
  RequireConnection().RaiseError(FSQL, message, code);
}

// ---- binding ----

void TUniQuery::BindRow(MYSQL_BIND* binds, int row) {
  for (std::size_t j = 0; j < FPlaceholderParams.size(); ++j) {
    MYSQL_BIND& bind = binds[j];
    TUniParam& param = FParams.FItems[static_cast<std::size_t>(FPlaceholderParams[j])];
    std::memset(&bind, 0, sizeof bind);
    const auto r = static_cast<std::size_t>(row);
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
        bind.buffer_type =
            param.FStorage == TUniParam::TStorage::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        const std::string_view text = param.TextAt(row);
        bind.buffer = const_cast<char*>(text.empty() ? kEmpty : text.data());
        bind.buffer_length = param.FLengths[r];
        bind.length = &param.FLengths[r];
        break;
      }
    }
  }
}

// Column-wise binds of rows [start, start + n) for MariaDB's bulk execution.
void TUniQuery::BindColumns(int start) {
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
        bind.buffer_type =
            param.FStorage == TUniParam::TStorage::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        bind.buffer = param.FPointers.data() + s;
        bind.length = param.FLengths.data() + s;
        break;
    }
  }
}

// Upper bound of the bytes a row takes in an execute packet.
std::size_t TUniQuery::RowPacketSize(int row) const {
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
  const std::size_t budget =
      (serverLimit > 0 ? static_cast<std::size_t>(serverLimit) : kUnknownPacketLimit) / 4 * 3;
  std::size_t total = FParsed.Sql.size() + 64;
  int row = start;
  while (row < end && row - start < maxRows) {
    const std::size_t size = RowPacketSize(row);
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
  TMysqlResultHandle result(mysql_store_result(mysql));
  if (!result) {
    if (mysql_field_count(mysql) != 0) connection.RaiseLastError(FSQL);
    FRowsAffected = mysql_affected_rows(mysql);
    DrainResults();
    return;
  }
  FState->Result = std::move(result);
  FState->FromStmt = false;
  ReadFieldNames(FState->Result.get());
  FEof = false;
  FetchRow();
}

void TUniQuery::RunPrepared() {
  Prepare();
  MYSQL_STMT* stmt = FState->Stmt.get();
  const unsigned arraySize = 0;
  mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &arraySize);
  FState->Binds.resize(FPlaceholderParams.size());
  if (!FPlaceholderParams.empty()) {
    BindRow(FState->Binds.data(), 0);
    if (mysql_stmt_bind_param(stmt, FState->Binds.data()) != 0) RaiseStmtError(stmt);
  }
  if (mysql_stmt_execute(stmt) != 0) RaiseStmtError(stmt);
  if (mysql_stmt_field_count(stmt) == 0) {
    FRowsAffected = mysql_stmt_affected_rows(stmt);
    return;
  }
  OpenStmtResult();
}

void TUniQuery::ExecuteArray(int rows, int offset) {
  Close();
  FRowsAffected = 0;
  if (rows <= 0) return;
  if (offset < 0 || offset + rows > FParams.ValueCount()) {
    throw Error("ExecuteArray: rows " + std::to_string(offset) + " to " + std::to_string(offset + rows - 1) +
                " are outside the " + std::to_string(FParams.ValueCount()) + " parameter rows");
  }
  // The slots go back to NULL whatever happens, so no value leaks into the next batch.
  struct TClearValues {
    TUniParams& Params;
    ~TClearValues() { Params.ClearValues(); }
  } clear{FParams};
  const TArrayBinding binding = ChooseBinding();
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
  TUniConnection& connection = RequireConnection();
  if (FPlaceholderParams.empty()) return TArrayBinding::RowByRow;
  if (FArrayBinding == TArrayBinding::RowByRow) return TArrayBinding::RowByRow;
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
    const int chunkEnd = ChunkEnd(start, end, end - start);
    const unsigned arraySize = static_cast<unsigned>(chunkEnd - start);
    mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &arraySize);
    BindColumns(start);
    if (mysql_stmt_bind_param(stmt, FState->Binds.data()) != 0) RaiseStmtError(stmt);
    if (mysql_stmt_execute(stmt) != 0) RaiseStmtError(stmt);
    FRowsAffected += mysql_stmt_affected_rows(stmt);
    start = chunkEnd;
  }
}

void TUniQuery::ExecuteMultiRow(int rows, int offset) {
  const std::size_t perRow = FPlaceholderParams.size();
  const int maxRows = static_cast<int>(std::max<std::size_t>(1, kMaxPlaceholders / perRow));
  const int end = offset + rows;
  for (int start = offset; start < end;) {
    const int chunkEnd = ChunkEnd(start, end, maxRows);
    const int n = chunkEnd - start;
    MYSQL_STMT* stmt = MultiRowStmt(n);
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
  if (state.ExpansionChecked) return state.CanExpand;
  state.ExpansionChecked = true;
  state.CanExpand = false;
  const std::string_view sql = FParsed.Sql;
  std::size_t pos = SkipBlanks(sql, 0);
  if (!WordAt(sql, pos, "insert") && !WordAt(sql, pos, "replace")) return false;
  std::size_t values = std::string_view::npos;
  for (std::size_t i = pos; i < sql.size();) {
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
  const std::size_t open = SkipBlanks(sql, values + 6);
  if (open >= sql.size() || sql[open] != '(') return false;
  int depth = 0;
  std::size_t close = std::string_view::npos;
  for (std::size_t i = open; i < sql.size();) {
    if (const std::size_t skip = SqlTokenLengthAt(sql, i); skip > 0) {
      i += skip;
      continue;
    }
    if (sql[i] == '(') ++depth;
    if (sql[i] == ')' && --depth == 0) {
      close = i;
      break;
    }
    ++i;
  }
  if (close == std::string_view::npos) return false;
  for (std::size_t i = SkipBlanks(sql, close + 1); i < sql.size(); i = SkipBlanks(sql, i + 1)) {
    if (sql[i] != ';') return false;
  }
  for (const std::size_t position : FParsed.Positions) {
    if (position < open || position > close) return false;
  }
  state.TupleBegin = open;
  state.TupleEnd = close + 1;
  state.CanExpand = true;
  return true;
}

MYSQL_STMT* TUniQuery::MultiRowStmt(int rows) {
  auto& cache = FState->MultiRow;
  for (const auto& entry : cache) {
    if (entry.Rows == rows) return entry.Stmt.get();
  }
  const std::string_view sql = FParsed.Sql;
  const std::string_view tuple = sql.substr(FState->TupleBegin, FState->TupleEnd - FState->TupleBegin);
  std::string text;
  text.reserve(sql.size() + (tuple.size() + 1) * static_cast<std::size_t>(rows));
  text.append(sql.substr(0, FState->TupleEnd));
  for (int i = 1; i < rows; ++i) {
    text.push_back(',');
    text.append(tuple);
  }
  text.append(sql.substr(FState->TupleEnd));
  TMysqlStmtHandle stmt = PrepareText(text);
  if (cache.size() >= kMultiRowCacheSize) cache.erase(cache.begin());
  cache.push_back({rows, std::move(stmt)});
  return cache.back().Stmt.get();
}

// ---- results ----

void TUniQuery::Open() {
  Execute();
  if (!Active()) throw Error(SqlErrorText(FSQL, "The statement returned no result set"));
}

bool TUniQuery::Active() const { return FState->Result != nullptr; }

void TUniQuery::ReadFieldNames(st_mysql_res* result) {
  TState& state = *FState;
  const unsigned count = mysql_num_fields(result);
  const MYSQL_FIELD* fields = mysql_fetch_fields(result);
  state.FieldNames.clear();
  for (unsigned i = 0; i < count; ++i) state.FieldNames.emplace_back(fields[i].name, fields[i].name_length);
  state.Values.assign(count, {});
  state.ValueNull.assign(count, 1);
}

void TUniQuery::OpenStmtResult() {
  TState& state = *FState;
  MYSQL_STMT* stmt = state.Stmt.get();
  const my_bool updateMaxLength = 1;
  mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
  if (mysql_stmt_store_result(stmt) != 0) RaiseStmtError(stmt);
  state.Result.reset(mysql_stmt_result_metadata(stmt));
  if (!state.Result) RaiseStmtError(stmt);
  state.FromStmt = true;
  ReadFieldNames(state.Result.get());
  const unsigned count = static_cast<unsigned>(state.FieldNames.size());
  const MYSQL_FIELD* fields = mysql_fetch_fields(state.Result.get());
  state.Buffers.resize(count);
  state.Lengths.assign(count, 0);
  state.Nulls.assign(count, 0);
  state.Truncated.assign(count, 0);
  state.ResultBinds.assign(count, MYSQL_BIND{});
  for (unsigned i = 0; i < count; ++i) {
    state.Buffers[i].resize(std::max<unsigned long>(fields[i].max_length + 1, kMinResultBuffer));
    MYSQL_BIND& bind = state.ResultBinds[i];
    bind.buffer_type = MYSQL_TYPE_STRING;
    bind.buffer = state.Buffers[i].data();
    bind.buffer_length = static_cast<unsigned long>(state.Buffers[i].size());
    bind.length = &state.Lengths[i];
    bind.is_null = &state.Nulls[i];
    bind.error = &state.Truncated[i];
  }
  if (count > 0 && mysql_stmt_bind_result(stmt, state.ResultBinds.data()) != 0) RaiseStmtError(stmt);
  FEof = false;
  FetchRow();
}

void TUniQuery::FetchRow() {
  TState& state = *FState;
  if (!state.FromStmt) {
    MYSQL_ROW row = mysql_fetch_row(state.Result.get());
    if (row == nullptr) {
      FEof = true;
      return;
    }
    const unsigned long* lengths = mysql_fetch_lengths(state.Result.get());
    for (std::size_t i = 0; i < state.Values.size(); ++i) {
      state.ValueNull[i] = row[i] == nullptr;
      state.Values[i] = row[i] ? std::string_view(row[i], lengths[i]) : std::string_view();
    }
    return;
  }
  MYSQL_STMT* stmt = state.Stmt.get();
  const int rc = mysql_stmt_fetch(stmt);
  if (rc == MYSQL_NO_DATA) {
    FEof = true;
    return;
  }
  if (rc == 1) RaiseStmtError(stmt);
  if (rc == MYSQL_DATA_TRUNCATED) {
    // A value longer than its buffer: grow the buffer, read the column again, rebind for the
    // following rows.
    for (std::size_t i = 0; i < state.Buffers.size(); ++i) {
      if (!state.Truncated[i]) continue;
      state.Buffers[i].resize(state.Lengths[i] + 1);
      MYSQL_BIND& bind = state.ResultBinds[i];
      bind.buffer = state.Buffers[i].data();
      bind.buffer_length = static_cast<unsigned long>(state.Buffers[i].size());
      if (mysql_stmt_fetch_column(stmt, &bind, static_cast<unsigned>(i), 0) != 0) RaiseStmtError(stmt);
    }
    if (mysql_stmt_bind_result(stmt, state.ResultBinds.data()) != 0) RaiseStmtError(stmt);
  }
  for (std::size_t i = 0; i < state.Values.size(); ++i) {
    state.ValueNull[i] = state.Nulls[i] != 0;
    state.Values[i] = state.Nulls[i] ? std::string_view() : std::string_view(state.Buffers[i].data(), state.Lengths[i]);
  }
}

void TUniQuery::Next() {
  if (!Active() || FEof) return;
  FetchRow();
}

void TUniQuery::Close() {
  TState& state = *FState;
  FEof = true;
  if (!state.Result) return;
  const bool fromStmt = state.FromStmt;
  state.Result.reset();
  state.FieldNames.clear();
  state.Values.clear();
  state.ValueNull.clear();
  if (fromStmt) {
    if (state.Stmt) mysql_stmt_free_result(state.Stmt.get());
  } else {
    DrainResults();
  }
}

// Further results of a procedure call are read and dropped so the connection stays in sync;
// failures show on the next statement.
void TUniQuery::DrainResults() {
  if (FConnection == nullptr || !FConnection->Connected()) return;
  MYSQL* mysql = FConnection->Handle();
  while (mysql_more_results(mysql) && mysql_next_result(mysql) == 0) {
    TMysqlResultHandle extra(mysql_store_result(mysql));
  }
}

int TUniQuery::FieldCount() const { return static_cast<int>(FState->FieldNames.size()); }

const std::string& TUniQuery::FieldName(int index) const {
  if (index < 0 || index >= FieldCount()) throw Error("Field index " + std::to_string(index) + " out of range");
  return FState->FieldNames[static_cast<std::size_t>(index)];
}

int TUniQuery::FindField(std::string_view name) const {
  const auto& names = FState->FieldNames;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameText(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

TUniField TUniQuery::Fields(int index) const {
  FieldName(index);  // range check
  return TUniField(this, index);
}

TUniField TUniQuery::FieldByName(std::string_view name) const {
  const int index = FindField(name);
  if (index < 0) throw Error("Field '" + std::string(name) + "' not found");
  return TUniField(this, index);
}

// ---- TUniField ----

const std::string& TUniField::Name() const { return FQuery->FieldName(FIndex); }

bool TUniField::IsNull() const {
  const auto& state = *FQuery->FState;
  return FQuery->Eof() || state.ValueNull[static_cast<std::size_t>(FIndex)] != 0;
}

std::string_view TUniField::AsView() const {
  if (IsNull()) return {};
  return FQuery->FState->Values[static_cast<std::size_t>(FIndex)];
}

std::int64_t TUniField::AsInteger() const {
  const std::string_view text = AsView();
  if (text.empty()) return 0;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw Error("Field '" + Name() + "': '" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

}  // namespace corvina
