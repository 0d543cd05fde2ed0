#include "db/SqlExecutor.h"

#include "base/Log.h"
#include "db/UniConnection.h"

namespace corvina {

TUniSqlExecutor::TUniSqlExecutor(TUniConnection* connection) : FConnection(connection) {
  FScript.OnError = [this](const TDBError& error, const TSqlStatement& statement) {
    FSucceeded = false;
    // The raised message stays the database's own; the log says which statement it was.
    TLog::GetGlobal().Error("Statement at line " + std::to_string(statement.Line) + " failed: " + statement.Text +
                            "\r\n" + error.what());
    return TScriptErrorAction::Fail;
  };
}

bool TUniSqlExecutor::Execute(const std::string& sql) {
  TLog::GetGlobal().Debug(sql);
  FSucceeded = true;
  FScript.SetConnection(FConnection);
  FScript.SetSQL(sql);
  FScript.Execute();
  return FSucceeded;
}

}  // namespace corvina
