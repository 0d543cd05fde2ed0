#pragma once

#include <memory>
#include <string>

#include "base/Object.h"
#include "db/UniScript.h"

namespace corvina {

class TUniConnection;

// Runs a text of one or more SQL statements and says whether it succeeded.
class TSqlExecutor : public TObject {
 public:
  std::string ClassName() const override { return "TSqlExecutor"; }
  virtual bool Execute(const std::string& sql) = 0;
};

// Runs the text through a script: a failing statement stops it and its database message reaches
// the caller unchanged; the statements before it stay applied (no transaction around a script).
class TUniSqlExecutor : public TSqlExecutor {
 public:
  explicit TUniSqlExecutor(TUniConnection* connection = nullptr);
  std::string ClassName() const override { return "TUniSqlExecutor"; }

  void SetConnection(TUniConnection* connection) { FConnection = connection; }  // borrowed
  TUniConnection* Connection() const { return FConnection; }
  bool Succeeded() const { return FSucceeded; }

  bool Execute(const std::string& sql) override;

 private:
  TUniConnection* FConnection = nullptr;  // borrowed
  TUniScript FScript;
  bool FSucceeded = false;
};

}  // namespace corvina
