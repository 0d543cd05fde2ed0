// Result sets of TUniQuery: text results and prepared-statement results read as text.
#include <mysql.h>

#include <algorithm>
#include <charconv>

#include "base/Errors.h"
#include "base/TextUtil.h"
#include "db/UniQueryState.h"

namespace corvina {

namespace {

// This is the smallest buffer given to a result column.
constexpr unsigned long kMinResultBuffer = 64;

}  // namespace

// ---- results ----

void TUniQuery::Open() {
  // The statement has already run by the time the missing result set raises, so an UPDATE passed
  // here is applied.
  Execute();
  if (!Active()) throw Error(SqlErrorText(FSQL, "The statement returned no result set"));
}

bool TUniQuery::Active() const { return FState->Result != nullptr; }

void TUniQuery::ReadFieldNames(st_mysql_res* result) {
  TState& state = *FState;
  const unsigned count = mysql_num_fields(result);
  const MYSQL_FIELD* fields = mysql_fetch_fields(result);
  state.FieldNames.clear();
  // Names are copied, so they outlive the metadata result.
  for (unsigned i = 0; i < count; ++i) state.FieldNames.emplace_back(fields[i].name, fields[i].name_length);
  state.Values.assign(count, {});
  // Every value reads as NULL until the first fetch.
  state.ValueNull.assign(count, 1);
}

void TUniQuery::OpenStmtResult() {
  TState& state = *FState;
  MYSQL_STMT* stmt = state.Stmt.get();
  const my_bool updateMaxLength = 1;
  // This makes mysql_stmt_store_result fill max_length, which sizes the buffers so truncation is
  // rare.
  mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
  if (mysql_stmt_store_result(stmt) != 0) RaiseStmtError(stmt);
  // The metadata result is kept as Result, which is what makes Active true.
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
    // For example, a max_length of 200 gives 201 bytes, and a max_length of 10 gives 64.
    state.Buffers[i].resize(std::max<unsigned long>(fields[i].max_length + 1, kMinResultBuffer));
    MYSQL_BIND& bind = state.ResultBinds[i];
    // Every column is fetched as a string, so the client converts numbers and dates to text.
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
  // Text rows are viewed in the result's own memory, valid until the next fetch or Close.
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
  // A return of 1 is an error.
  if (rc == 1) RaiseStmtError(stmt);
  if (rc == MYSQL_DATA_TRUNCATED) {
    // A value longer than its buffer: grow the buffer, read the column again, rebind for the
    // following rows.
    for (std::size_t i = 0; i < state.Buffers.size(); ++i) {
      if (!state.Truncated[i]) continue;
      // After a truncated fetch, Lengths holds the full length of the value.
      state.Buffers[i].resize(state.Lengths[i] + 1);
      MYSQL_BIND& bind = state.ResultBinds[i];
      bind.buffer = state.Buffers[i].data();
      bind.buffer_length = static_cast<unsigned long>(state.Buffers[i].size());
      // This re-reads column i from offset 0 into the grown buffer.
      if (mysql_stmt_fetch_column(stmt, &bind, static_cast<unsigned>(i), 0) != 0) RaiseStmtError(stmt);
    }
    // A rebind is needed because the buffer addresses changed.
    if (mysql_stmt_bind_result(stmt, state.ResultBinds.data()) != 0) RaiseStmtError(stmt);
  }
  for (std::size_t i = 0; i < state.Values.size(); ++i) {
    state.ValueNull[i] = state.Nulls[i] != 0;
    // The views point into Buffers and stay valid until the next fetch grows them.
    state.Values[i] = state.Nulls[i] ? std::string_view() : std::string_view(state.Buffers[i].data(), state.Lengths[i]);
  }
}

void TUniQuery::Next() {
  // Calling Next when closed or at the end does nothing.
  if (!Active() || FEof) return;
  FetchRow();
}

void TUniQuery::Close() {
  TState& state = *FState;
  // Eof becomes true even when no result is open.
  FEof = true;
  if (!state.Result) return;
  // The flag is kept before reset, since the branch below needs it.
  const bool fromStmt = state.FromStmt;
  state.Result.reset();
  state.FieldNames.clear();
  state.Values.clear();
  state.ValueNull.clear();
  if (fromStmt) {
    // The statement itself stays prepared; only its stored rows are freed.
    if (state.Stmt) mysql_stmt_free_result(state.Stmt.get());
  } else {
    DrainResults();
  }
}

// Further results of a procedure call are read and dropped so the connection stays in sync;
// failures show on the next statement.
void TUniQuery::DrainResults() {
  // There is nothing to read on a missing or closed connection.
  if (FConnection == nullptr || !FConnection->Connected()) return;
  MYSQL* mysql = FConnection->Handle();
  while (mysql_more_results(mysql) && mysql_next_result(mysql) == 0) {
    // Each extra result is freed when its handle leaves the loop body.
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
    // The first match wins when names repeat.
    if (SameTextAscii(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

TUniField TUniQuery::Fields(int index) const {
  // This is called only so an out-of-range index raises.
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
  // After Close, Eof is true, so the cleared ValueNull is never indexed.
  return FQuery->Eof() || state.ValueNull[static_cast<std::size_t>(FIndex)] != 0;
}

std::string_view TUniField::AsView() const {
  if (IsNull()) return {};
  return FQuery->FState->Values[static_cast<std::size_t>(FIndex)];
}

std::int64_t TUniField::AsInteger() const {
  const std::string_view text = AsView();
  // Both NULL and an empty string give 0.
  if (text.empty()) return 0;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must parse, so "12a" and " 12" raise, as do "+5" and values outside the int64
  // range.
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw Error("Field '" + Name() + "': '" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

}  // namespace corvina
