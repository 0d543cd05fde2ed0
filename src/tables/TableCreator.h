#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Object.h"

namespace corvina {

class TDBHelper;
class TSqlExecutor;
class TTableInfo;

// Turns a table design into CREATE TABLE and CREATE INDEX statements and runs them; also the
// name cleaning, name checks and type lists that the create-table dialog offers.
class TTableCreator : public TObject {
 public:
  TTableCreator();
  ~TTableCreator() override;
  std::string ClassName() const override { return "TTableCreator"; }

  // Hooks around the run of the statements.
  virtual void BeforeExecute() {}
  virtual void AfterExecute() {}
  virtual std::string QualifiedTableName() const;
  virtual std::string ColumnType(const std::string& type) const { return type; }
  // " DEFAULT ... " for a non-empty value; raises when the value cannot be a default of the type.
  virtual std::string DefaultClause(const std::string& type, const std::string& value) const;
  virtual std::string AutoIncrementClause() const { return {}; }
  virtual std::string TableOptions() const { return {}; }
  virtual bool KeepIndexNames() const { return true; }
  virtual std::int32_t MaxTableNameLength() const { return 255; }
  virtual std::int32_t MaxFieldNameLength() const { return 255; }
  virtual std::string NormalizeName(const std::string& name) const { return name; }
  virtual bool SupportsAutoIncrement() const { return false; }
  virtual bool SupportsDefault() const { return true; }
  virtual bool SupportsNotNull() const { return true; }
  virtual bool SupportsIndexes() const { return true; }

  const std::vector<std::string>& DataTypes() const { return FDataTypes; }
  // The type of a field left without one.
  virtual std::string DefaultType() const { return FBuiltDefaultType; }
  // The candidates of the "Field Type " list and of the default-type setting.
  const std::vector<std::string>& FieldTypeModes() const { return FFieldTypeModes; }
  const std::vector<std::string>& LobTypes() const { return FLobTypes; }
  // Compared without regard to case; a length in brackets is ignored ("varbinary(50)").
  bool IsLobType(const std::string& type) const;

  void SetExecutor(TSqlExecutor* executor);  // borrowed
  TDBHelper& Helper() const { return *FHelper; }

  std::string CleanTableName(const std::string& name) const;
  std::string CleanFieldName(const std::string& name) const;
  // Empty when the name is acceptable, else the message.
  std::string CheckTableName(const std::string& name) const;
  std::string CheckFieldName(const std::string& name) const;
  std::string CheckIndexName(const std::string& name) const;
  // Empty when the value may stand as the default of the type, else the message.
  virtual std::string CheckDefaultValue(const std::string& type, const std::string& value) const;

  void SetTableInfo(const TTableInfo* design) { FDesign = design; }  // borrowed
  // Raises when the design cannot be written (a default that may not become SQL, no free index name).
  void BuildSql();
  const std::string& CreateTableText() const { return FCreateTableText; }
  const std::vector<std::string>& IndexStatements() const { return FIndexStatements; }
  // Every statement ended by ";", one per line, so that the text runs as a script.
  std::string FullSqlText() const;
  // Builds, then runs CREATE TABLE and, when it succeeded, the index statements. A failing CREATE
  // raises the database's error; no index statement runs then.
  bool CreateTable();

 protected:
  virtual std::unique_ptr<TDBHelper> CreateHelper() const;
  virtual void FillDataTypes(std::vector<std::string>& types) const;
  virtual void FillLobTypes(std::vector<std::string>& types) const;
  // Called by the derived constructor once its virtual answers are in place.
  void Initialize();

 private:
  std::string CleanName(const std::string& name, std::int32_t maxLength, bool dottedPath) const;
  std::string CheckName(const std::string& name, const std::string& what, std::int32_t maxLength) const;

  const TTableInfo* FDesign = nullptr;  // borrowed
  TSqlExecutor* FExecutor = nullptr;    // borrowed
  std::unique_ptr<TDBHelper> FHelper;
  std::vector<std::string> FDataTypes;
  std::vector<std::string> FLobTypes;
  std::vector<std::string> FFieldTypeModes;
  std::string FBuiltDefaultType = "varchar(255)";
  std::string FCreateTableText;
  std::vector<std::string> FIndexStatements;
};

class TMysqlTableCreator final : public TTableCreator {
 public:
  TMysqlTableCreator();
  std::string ClassName() const override { return "TMysqlTableCreator"; }

  std::string DefaultClause(const std::string& type, const std::string& value) const override;
  std::string AutoIncrementClause() const override { return " AUTO_INCREMENT"; }
  // utf8mb4: the 3-byte "utf8" refuses or cuts 4-byte characters such as emoji.
  std::string TableOptions() const override { return " default charset utf8mb4 COLLATE utf8mb4_general_ci"; }
  std::int32_t MaxTableNameLength() const override { return 64; }
  std::int32_t MaxFieldNameLength() const override { return 64; }
  std::string NormalizeName(const std::string& name) const override;
  bool SupportsAutoIncrement() const override { return true; }
  // "varchar(255)", or the user's "DefaultFieldType" when set.
  std::string DefaultType() const override;
  std::string CheckDefaultValue(const std::string& type, const std::string& value) const override;

 protected:
  std::unique_ptr<TDBHelper> CreateHelper() const override;
  void FillDataTypes(std::vector<std::string>& types) const override;
  void FillLobTypes(std::vector<std::string>& types) const override;
};

void RegisterTableCreatorClasses();

}  // namespace corvina
