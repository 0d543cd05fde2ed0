#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvina {

class TDBError;
class TUniConnection;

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
  explicit TUniScript(TUniConnection* connection = nullptr) : FConnection(connection) {}

  TUniConnection* Connection() const { return FConnection; }
  void SetConnection(TUniConnection* connection) { FConnection = connection; }  // borrowed
  const std::string& SQL() const { return FSQL; }
  void SetSQL(std::string sql) { FSQL = std::move(sql); }

  // Per failing statement; without a handler the script fails. The error holds the database's
  // message unchanged.
  std::function<TScriptErrorAction(const TDBError& error, const TSqlStatement& statement)> OnError;
  std::function<void(const TSqlStatement& statement, std::uint64_t rowsAffected)> AfterExecute;

  void Execute();

 private:
  TUniConnection* FConnection = nullptr;  // borrowed
  std::string FSQL;
};

}  // namespace corvina
