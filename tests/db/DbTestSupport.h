#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "support/TestDb.h"

namespace corvina::test {

// Points a connection at the test server (schema included); false, with a failure added, when
// the server is not configured.
inline bool ConfigureTestConnection(TUniConnection& connection) {
  TestDbSettings settings;
  if (!LoadTestDbSettings(settings)) return false;
  connection.SetServer(settings.Host);
  connection.SetPort(settings.Port);
  connection.SetUsername(settings.User);
  connection.SetPassword(settings.Password);
  connection.SetDatabase(settings.Schema);
  return true;
}

inline std::string TestSchema() {
  TestDbSettings settings;
  return LoadTestDbSettings(settings) ? settings.Schema : std::string();
}

// First column of the first row of a statement as text ("NULL" for NULL, "" for no row).
inline std::string Scalar(TUniConnection& connection, const std::string& sql) {
  TUniQuery query(&connection);
  query.SetSQL(sql);
  query.Open();
  if (query.Eof()) return {};
  return query.Fields(0).IsNull() ? "NULL" : query.Fields(0).AsString();
}

// A table of the test schema, created with the given column list and dropped at the end.
class TScopedTable {
 public:
  TScopedTable(TUniConnection& connection, const std::string& prefix, const std::string& columns)
      : FConnection(connection), FName(UniqueName(prefix)) {
    FConnection.ExecSQL("create table `" + FName + "` (" + columns + ")");
  }
  ~TScopedTable() {
    try {
      if (!FConnection.Connected()) FConnection.Connect();
      FConnection.ExecSQL("drop table if exists `" + FName + "`");
    } catch (const std::exception& e) {
      ADD_FAILURE() << "could not drop " << FName << ": " << e.what();
    }
  }
  TScopedTable(const TScopedTable&) = delete;
  TScopedTable& operator=(const TScopedTable&) = delete;
  const std::string& Name() const { return FName; }

 private:
  TUniConnection& FConnection;
  std::string FName;
};

}  // namespace corvina::test
