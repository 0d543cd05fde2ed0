#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Object.h"
#include "db/TableInfo.h"

namespace corvina {

class TDBHelper;
class TUniConnection;

// Reads the catalogue of a database. Lists returned belong to the caller.
class TDBDictionary : public TObject {
 public:
  TDBDictionary();
  ~TDBDictionary() override;
  std::string ClassName() const override { return "TDBDictionary"; }

  // Borrowed; also creates the helper of the provider.
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return FConnection; }
  TDBHelper& Helper() const;
  // Kept for the object tree and the wizard; the dictionary never reads them.
  const std::string& CurrentSchema() const { return FCurrentSchema; }
  void SetCurrentSchema(std::string schema) { FCurrentSchema = std::move(schema); }
  const std::string& CurrentTable() const { return FCurrentTable; }
  void SetCurrentTable(std::string table) { FCurrentTable = std::move(table); }

  virtual void ReadIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
  virtual void AfterGetTableInfo(TTableInfo& info);
  virtual std::string NormalizeName(const std::string& name) const { return name; }
  // user@server:port:database, each part with its separator only when present, a final ":" dropped.
  virtual std::string ConnectionDisplayName() const;
  virtual std::vector<std::string> GetSchemas();
  virtual std::string DefaultSchema() const;
  virtual std::vector<std::string> GetTables(const std::string& schema);
  virtual std::vector<std::string> GetViews(const std::string& schema);
  // name = lower-case column type
  virtual TNameValueList GetFieldDBTypes(const std::string& schema, const std::string& table);
  virtual TTableInfo GetTableInfo(const std::string& schema, const std::string& table);
  virtual std::vector<std::string> GetUniqueKeyColumns(const std::string& schema, const std::string& table);
  virtual std::string DropTableSql(const std::string& schema, const std::string& table) const;

  std::string SelectAllSql(const std::string& schema, const std::string& table) const;
  std::string SelectCountSql(const std::string& schema, const std::string& table) const;
  // The column names of the table; empty on any error.
  std::vector<std::string> GetFieldNames(const std::string& schema, const std::string& table);
  bool IsSingleSelect(const std::string& statement) const;

 protected:
  virtual std::unique_ptr<TDBHelper> CreateHelper() const;
  TUniConnection& RequireConnection() const;

  TUniConnection* FConnection = nullptr;  // borrowed
  std::string FCurrentSchema;
  std::string FCurrentTable;
  std::unique_ptr<TDBHelper> FHelper;
};

// Catalogue reading through the metadata component.
class TUniDBDictionary : public TDBDictionary {
 public:
  std::string ClassName() const override { return "TUniDBDictionary"; }
  std::vector<std::string> GetTables(const std::string& schema) override;
  std::vector<std::string> GetViews(const std::string& schema) override;

 protected:
  std::vector<std::string> ReadTableNames(const std::string& schema, const std::string& tableType);
};

class TMysqlDBDictionary final : public TUniDBDictionary {
 public:
  std::string ClassName() const override { return "TMysqlDBDictionary"; }
  void ReadIndexes(const std::string& schema, const std::string& table, TTableInfo& info) override;
  std::vector<std::string> GetSchemas() override;
  TNameValueList GetFieldDBTypes(const std::string& schema, const std::string& table) override;
  TTableInfo GetTableInfo(const std::string& schema, const std::string& table) override;

 protected:
  std::unique_ptr<TDBHelper> CreateHelper() const override;
};

}  // namespace corvina
