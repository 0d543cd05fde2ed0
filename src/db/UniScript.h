#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

class TDBError;
class TUniConnection;
class TUniResultStream;

// One statement of a script and the 1-based line it starts on.
struct TSqlStatement {
  std::string Text;
  int Line = 1;
  bool operator==(const TSqlStatement&) const = default;
};

// Splits a script at the delimiter (";" until a DELIMITER line changes it) outside quotes, back
// quotes and comments. Statements keep their comments, "/*! ... */" included; a statement of
// nothing but blanks and plain comments is dropped.
std::vector<TSqlStatement> SplitSqlScript(std::string_view script);

enum class TScriptErrorAction : std::uint8_t {
  Fail,     // stop and raise the error
  Abort,    // stop quietly
  Continue  // go on with the next statement
};

// Runs a text of several statements one by one on a connection (never in multi-statement mode).
class TUniScript {
 public:
  explicit TUniScript(TUniConnection* connection = nullptr);
  ~TUniScript();
  TUniScript(const TUniScript&) = delete;
  TUniScript& operator=(const TUniScript&) = delete;

  TUniConnection* Connection() const { return FConnection; }
  void SetConnection(TUniConnection* connection) { FConnection = connection; }  // borrowed
  const std::string& SQL() const { return FSQL; }
  void SetSQL(std::string sql) { FSQL = std::move(sql); }

  // Per failing statement; without a handler the script fails. The error holds the database's
  // message unchanged.
  std::function<TScriptErrorAction(const TDBError& error, const TSqlStatement& statement)> OnError;
  std::function<void(const TSqlStatement& statement, std::uint64_t rowsAffected)> AfterExecute;
  // The value of each macro ("&name", see SqlMacros.h), asked once per name before the script
  // runs; without a handler the text is sent as written.
  std::function<std::string(const std::string& name)> OnMacro;

  // With KeepDataSet the last statement is opened unbuffered and, when it returns rows, left
  // open in DataSet (the reader takes it; nothing else runs on the connection meanwhile).
  bool KeepDataSet = false;
  TUniResultStream* DataSet() const { return FDataSet.get(); }
  std::unique_ptr<TUniResultStream> TakeDataSet();

  void Execute();

 private:
  bool RunStatement(const TSqlStatement& statement, bool last);

  TUniConnection* FConnection = nullptr;  // borrowed
  std::string FSQL;
  std::unique_ptr<TUniResultStream> FDataSet;
};

}  // namespace corvina
