#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/UniConnection.h"

struct st_mysql_bind;

namespace corvina {

class TUniConnection;
class TUniQuery;

// Declared types of a parameter. They decide how values travel: Integer, LargeInt and Boolean as
// 64-bit integers, Float as double, Blob as bytes, everything else (dates included) as UTF-8 text.
enum class TUniDataType : std::uint8_t {
  Unknown,
  Integer,
  LargeInt,
  Float,
  Boolean,
  String,
  WideString,
  Memo,
  WideMemo,
  Date,
  Time,
  DateTime,
  Blob
};
std::string UniDataTypeName(TUniDataType type);

// How ExecuteArray sends N parameter rows.
enum class TArrayBinding : std::uint8_t {
  Auto,      // Bulk when the server announces it, else MultiRow when the statement allows, else RowByRow
  Bulk,      // MariaDB bulk array binding: one execute for all rows
  MultiRow,  // one prepared INSERT ... VALUES (...),(...) per chunk of rows
  RowByRow   // one execute of the prepared statement per row
};
std::string ArrayBindingName(TArrayBinding binding);

// One named parameter holding ValueCount values (row slots). Slots start NULL; each setter fills
// one slot. Storage is typed and preallocated: setting a value allocates nothing once the
// buffers have grown to the batch's size.
class TUniParam {
 public:
  TUniParam(std::string name, int valueCount);

  const std::string& Name() const { return FName; }
  TUniDataType DataType() const { return FDataType; }
  // Sets the type and empties every slot.
  void SetDataType(TUniDataType type);
  int ValueCount() const { return static_cast<int>(FIndicators.size()); }

  void SetInteger(int row, std::int64_t value);
  void SetFloat(int row, double value);
  void SetText(int row, std::string_view utf8);
  void SetBoolean(int row, bool value);
  void SetBlob(int row, std::string_view bytes);
  void SetNull(int row);
  bool IsNull(int row) const;
  // The slot as text (numbers in C notation), for messages and tests; empty for NULL.
  std::string ValueText(int row) const;

  // Row 0, for statements executed once.
  void SetAsInteger(std::int64_t value) { SetInteger(0, value); }
  void SetAsFloat(double value) { SetFloat(0, value); }
  void SetAsString(std::string_view utf8) { SetText(0, utf8); }
  void SetAsWideString(std::string_view utf8) { SetText(0, utf8); }
  void SetAsBoolean(bool value) { SetBoolean(0, value); }
  void SetAsBlob(std::string_view bytes) { SetBlob(0, bytes); }
  void Clear() { SetNull(0); }

  // How the values are held; a value of another kind converts the parameter (see the .cpp).
  enum class TStorage : std::uint8_t { None, Int64, Double, Text, Bytes };
  TStorage Storage() const { return FStorage; }

 private:
  friend class TUniParams;
  friend class TUniQuery;
  void Resize(int valueCount);
  void ClearValues();
  void CheckRow(int row) const;
  void ChangeStorage(TStorage storage);
  void EnsureSized();
  void MarkPresent(int row);
  void StoreBytes(int row, std::string_view bytes);
  std::string_view TextAt(int row) const;

  std::string FName;
  TUniDataType FDataType = TUniDataType::Unknown;
  TStorage FStorage = TStorage::None;
  std::size_t FNonNull = 0;             // slots holding a value
  std::vector<char> FIndicators;        // 0 value present, 1 NULL (the bulk indicator codes)
  std::vector<std::int64_t> FInts;      // Int64
  std::vector<double> FDoubles;         // Double
  std::vector<char> FArena;             // Text, Bytes: values back to back
  std::vector<std::size_t> FOffsets;    // Text, Bytes: start of each slot in FArena
  std::vector<unsigned long> FLengths;  // Text, Bytes: length of each slot
  std::vector<const char*> FPointers;   // Text, Bytes: filled just before a bulk execute
};

// The parameters of a query in order of first appearance; names without regard to case.
class TUniParams {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TUniParam& Items(int index);
  const TUniParam& Items(int index) const;
  TUniParam* FindParam(std::string_view name);
  // Raises "Parameter '" + name + "' not found" when absent.
  TUniParam& ParamByName(std::string_view name);
  int ValueCount() const { return FValueCount; }
  // Every parameter holds n slots (n >= 1), all NULL afterwards.
  void SetValueCount(int n);
  // Every slot of every parameter back to NULL; buffers keep their size.
  void ClearValues();

 private:
  friend class TUniQuery;
  // New parameters for the placeholder names; returns the parameter index of each placeholder.
  std::vector<int> Rebuild(const std::vector<std::string>& names);

  std::vector<TUniParam> FItems;
  int FValueCount = 1;
};

// A field of the current row of an open query; valid until the next Next or Close.
class TUniField {
 public:
  TUniField(const TUniQuery* query, int index) : FQuery(query), FIndex(index) {}
  const std::string& Name() const;
  bool IsNull() const;
  std::string_view AsView() const;  // empty for NULL
  std::string AsString() const { return std::string(AsView()); }
  // 0 for NULL; raises when the text is not an integer.
  std::int64_t AsInteger() const;

 private:
  const TUniQuery* FQuery;  // borrowed
  int FIndex;
};

// Turns ":name" into "?" outside quotes, back quotes and comments, naming each placeholder.
// A "?" already in the text becomes a parameter without a name. "::" and ":=" are left alone.
struct TParsedSql {
  std::string Sql;                     // the text with "?" placeholders
  std::vector<std::string> Names;      // one per placeholder, in order
  std::vector<std::size_t> Positions;  // offset of each "?" in Sql
};
TParsedSql ParseNamedParams(std::string_view sql);

// A statement on a connection: SQL text with named parameters, prepared execution, execution of
// N parameter rows in one call, result sets read as text.
//
// Binding a batch:
//   query.SetSQL("insert into `t` (`a`,`b`) values (:a,:b)");
//   query.Params().SetValueCount(1000);            // once; buffers are kept
//   TUniParam& a = query.ParamByName("a");         // look up once, keep the reference
//   for (row...) a.SetInteger(row, v);  b.SetText(row, s);  // unset slots stay NULL
//   query.ExecuteArray(rows);                      // slots are NULL again afterwards
class TUniQuery {
 public:
  explicit TUniQuery(TUniConnection* connection = nullptr);
  ~TUniQuery();
  TUniQuery(const TUniQuery&) = delete;
  TUniQuery& operator=(const TUniQuery&) = delete;

  TUniConnection* Connection() const { return FConnection; }
  void SetConnection(TUniConnection* connection);  // borrowed

  const std::string& SQL() const { return FSQL; }
  // Closes and unprepares; parameters are rebuilt from the text (all NULL, ValueCount kept).
  void SetSQL(std::string sql);

  TUniParams& Params() { return FParams; }
  TUniParam& ParamByName(std::string_view name) { return FParams.ParamByName(name); }
  TUniParam& Param(int index) { return FParams.Items(index); }
  int ParamCount() const { return FParams.Count(); }

  void Prepare();
  void Unprepare();
  bool Prepared() const;

  // Runs the statement once with slot 0 of each parameter. A statement that returns rows is
  // left open, as Open leaves it.
  void Execute();
  // Runs rows [offset, offset + rows) of the parameters, then sets every slot NULL again.
  // Failure raises the SQL text + CR LF + the database's message; rows before the failing
  // one may be applied (callers wrap the call in a transaction).
  void ExecuteArray(int rows, int offset = 0);
  TArrayBinding ArrayBinding() const { return FArrayBinding; }
  void SetArrayBinding(TArrayBinding binding) { FArrayBinding = binding; }
  // The path the last ExecuteArray took.
  TArrayBinding LastArrayBinding() const { return FLastArrayBinding; }
  // Execute of a prepared statement waits for the server in slices, with the event pump between
  // on the pump's thread: a lock wait no longer freezes the main thread.
  void SetPumpedExecute(bool pumped) { FPumpedExecute = pumped; }
  // Rows changed by the last Execute/ExecuteArray (summed over its chunks).
  std::uint64_t RowsAffected() const { return FRowsAffected; }

  // Result sets.
  void Open();
  bool Active() const;
  bool Eof() const { return FEof; }
  void Next();
  void Close();
  int FieldCount() const;
  const std::string& FieldName(int index) const;
  int FindField(std::string_view name) const;  // -1 when absent
  TUniField Fields(int index) const;
  // Raises "Field '" + name + "' not found" when absent.
  TUniField FieldByName(std::string_view name) const;

  // Called by the connection before it closes: statement and result handles go first.
  void ReleaseHandles();

 private:
  friend class TUniField;
  struct TState;

  TUniConnection& RequireConnection() const;
  TMysqlStmtHandle PrepareText(const std::string& text);
  void RunText();
  void RunPrepared();
  void ExecuteBulk(int rows, int offset);
  void ExecuteMultiRow(int rows, int offset);
  void ExecuteRowByRow(int rows, int offset);
  TArrayBinding ChooseBinding();
  bool Expandable();
  st_mysql_stmt* MultiRowStmt(int rows);
  void BindRow(st_mysql_bind* binds, int row);
  void BindColumns(int start);
  std::size_t RowPacketSize(int row) const;
  int ChunkEnd(int start, int end, int maxRows) const;
  void ReadFieldNames(st_mysql_res* result);
  void OpenStmtResult();
  void FetchRow();
  void DrainResults();
  [[noreturn]] void RaiseStmtError(st_mysql_stmt* stmt);
  int ExecuteStmt(st_mysql* mysql, st_mysql_stmt* stmt);

  TUniConnection* FConnection = nullptr;  // borrowed
  std::string FSQL;
  TParsedSql FParsed;
  std::vector<int> FPlaceholderParams;  // parameter index of each "?"
  TUniParams FParams;
  TArrayBinding FArrayBinding = TArrayBinding::Auto;
  TArrayBinding FLastArrayBinding = TArrayBinding::Auto;
  std::uint64_t FRowsAffected = 0;
  bool FEof = true;
  bool FPumpedExecute = false;
  std::unique_ptr<TState> FState;  // handles, bind arrays and the current row
};

}  // namespace corvina
