#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Object.h"

namespace corvina {

class TDBDictionary;
class TDBObjectFactory;
class TSourceOptions;
class TTableCreator;
class TTableInfo;

// The create-table dialog as the creators drive it; the desktop program registers its window
// under kClassName. Values are plain texts so that the rules stay testable without widgets.
class TCreateTableDialog : public TObject {
 public:
  static constexpr const char* kClassName = "UCreateTableDlg.TCreateTableDlg";

  std::string ClassName() const override { return "TCreateTableDialog"; }
  virtual void SetTypeObject(TTableCreator* creator) = 0;     // borrowed
  virtual void SetDictionary(TDBDictionary* dictionary) = 0;  // borrowed
  virtual void SetSchema(const std::string& name) = 0;
  // Normalised by the type object's name rules.
  virtual void SetTableName(const std::string& name) = 0;
  // name=type entries; then FillFromProposal.
  virtual void SetProposedColumns(const std::vector<std::string>& nameTypes) = 0;
  virtual void FillFromProposal() = 0;
  virtual void FillFromStructure(const TTableInfo& structure) = 0;
  virtual void SetViewOnly(bool viewOnly) = 0;
  // Modal; true when a table was created.
  virtual bool ShowModal() = 0;
  virtual std::string TableName() const = 0;
  virtual std::string SchemaName() const = 0;
};

// Fills and shows the dialog for both creators; owns the dialog and the table creator.
class TCreateTableCommand {
 public:
  explicit TCreateTableCommand(TDBObjectFactory& destFactory);  // borrowed
  ~TCreateTableCommand();
  TCreateTableCommand(const TCreateTableCommand&) = delete;
  TCreateTableCommand& operator=(const TCreateTableCommand&) = delete;

  TTableCreator& Creator() const { return *FCreator; }
  TCreateTableDialog& Dialog() const { return *FDialog; }
  // Shows the dialog with the schema, the table name (cleaned) and the proposed name=type columns.
  bool Run(const std::string& schema, const std::string& tableName, const std::vector<std::string>& nameTypes);
  std::string NewTableName() const;

 private:
  TDBObjectFactory& FDestFactory;
  std::unique_ptr<TTableCreator> FCreator;
  std::unique_ptr<TCreateTableDialog> FDialog;
};

// "Create New Table" of the target page: a table named after the source item with the fields and
// types proposed from the source's sample rows.
class TDestTableCreator {
 public:
  explicit TDestTableCreator(TDBObjectFactory& destFactory);  // borrowed
  ~TDestTableCreator();
  void SetSource(TSourceOptions* source) { FSource = source; }  // borrowed
  void SetSchema(const std::string& schema) { FSchema = schema; }
  bool Run();
  std::string NewTableName() const;
  // The schema the dialog created the table in.
  std::string NewSchemaName() const;

 private:
  TDBObjectFactory& FDestFactory;
  TSourceOptions* FSource = nullptr;  // borrowed
  std::string FSchema;
  std::unique_ptr<TCreateTableCommand> FCommand;
};

// "Create Table" of the object tree: an empty design.
class TNewTableCreator {
 public:
  explicit TNewTableCreator(TDBObjectFactory& destFactory);  // borrowed
  ~TNewTableCreator();
  void SetSchema(const std::string& schema) { FSchema = schema; }
  bool Run();
  std::string NewTableName() const;

 private:
  TDBObjectFactory& FDestFactory;
  std::string FSchema;
  std::unique_ptr<TCreateTableCommand> FCommand;
};

}  // namespace corvina
