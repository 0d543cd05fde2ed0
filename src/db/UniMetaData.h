#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "db/TableInfo.h"
#include "db/UniQuery.h"

namespace corvina {

class TUniConnection;

// Catalogue rows of one kind, read like a query. Kind "Tables": restrictions "TABLE_CATALOG",
// "TABLE_SCHEMA", "TABLE_TYPE"; fields TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE,
// ordered by TABLE_NAME. The restriction values travel as bound parameters.
class TUniMetaData {
 public:
  static constexpr const char* kTables = "Tables";

  explicit TUniMetaData(TUniConnection* connection = nullptr);
  void SetConnection(TUniConnection* connection) { FQuery.SetConnection(connection); }  // borrowed
  const std::string& MetaDataKind() const { return FKind; }
  void SetMetaDataKind(std::string kind) { FKind = std::move(kind); }
  TNameValueList& Restrictions() { return FRestrictions; }

  // Raises "Unsupported metadata kind: " + kind for any kind but "Tables".
  void Open();
  bool Eof() const { return FQuery.Eof(); }
  void Next() { FQuery.Next(); }
  void Close() { FQuery.Close(); }
  TUniField FieldByName(std::string_view name) const { return FQuery.FieldByName(name); }

 private:
  std::string FKind = kTables;
  TNameValueList FRestrictions;
  TUniQuery FQuery;
};

}  // namespace corvina
