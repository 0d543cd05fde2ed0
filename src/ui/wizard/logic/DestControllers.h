#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/wizard/logic/DataConvertController.h"

namespace corvina {

class TDBDictionary;
class TDBObjectFactory;
class TDestSchemaView;
class TDestTableCreator;
class TDestTableView;
class TSourceOptions;
class TTableDestOptions;
class TTableFieldMapView;

// The schema list against the schema options.
class TDestSchemaController final : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TDestSchemaController"; }
  TDestSchemaView* SchemaView() const;
  // The dictionary the lists come from (borrowed; nullptr: no database, empty lists).
  void SetDictionary(TDBDictionary* dictionary) { FDictionary = dictionary; }
  // The entry of that name, else the first one (a non-blank name, a list not empty).
  void SelectSchema(const std::string& name);

 protected:
  void DoSaveSessionOptions() override;
  void DoLoadSessionOptions() override;
  void InitUI() override;

 private:
  TDBDictionary* FDictionary = nullptr;  // borrowed
  std::vector<std::string> FSchemas;
};

// The table, load type, update key and SQL file against the table options.
class TDestTableController final : public TDataConvertController {
 public:
  TDestTableController();
  ~TDestTableController() override;
  std::string ClassName() const override { return "TDestTableController"; }
  TDestTableView* TableView() const;
  void SetDictionary(TDBDictionary* dictionary) { FDictionary = dictionary; }
  // The database "Create New Table" creates in (borrowed; nullptr: the button does nothing).
  void SetDestFactory(TDBObjectFactory* factory) { FDestFactory = factory; }
  void SetSourceOptions(TSourceOptions* source) { FSource = source; }  // borrowed

  const std::string& CurrentSchema() const { return FCurrentSchema; }
  // A schema other than the current one: the list is refilled and the shown table kept.
  void SetSchema(const std::string& schema);
  // Ignoring case; none when the list has no such table. Then the key list is refilled.
  void SelectTable(const std::string& name);
  void RefreshTables();
  void NewTable();
  // A new source proposes the table of its item name.
  void SourceChanged() override;
  const std::vector<std::string>& Tables() const { return FTables; }
  // The schema the schema part shows, read when a session is loaded.
  std::function<std::string()> SchemaOfView;
  // Shows another schema in the schema part (a table was created there).
  std::function<void(const std::string&)> ShowSchema;

 protected:
  void DoSaveSessionOptions() override;
  void DoLoadSessionOptions() override;
  void InitUI() override;
  bool DoValidate() override;

 private:
  void FillTables();
  void FillKeys();
  void ShowLoadType();

  TDBDictionary* FDictionary = nullptr;       // borrowed
  TDBObjectFactory* FDestFactory = nullptr;   // borrowed
  TSourceOptions* FSource = nullptr;          // borrowed
  std::string FCurrentSchema;
  std::vector<std::string> FTables;
  std::unique_ptr<TDestTableCreator> FCreator;
};

// A table destination: the schema part tells the table part its schema.
class TTableDestController final : public TDataConvertController {
 public:
  TTableDestController();
  ~TTableDestController() override;
  std::string ClassName() const override { return "TTableDestController"; }
  void SetOptions(TObject* options) override;
  void SetSourceSetOptions(TObject* options) override;
  void SourceChanged() override;
  TDestSchemaController& SchemaController() const { return *FSchema; }
  TDestTableController& TableController() const { return *FTable; }

 protected:
  void InitUIForSubControllers() override;

 private:
  void SchemaChanged(TObject* sender);

  TDestSchemaController* FSchema = nullptr;  // in the sub-controllers
  TDestTableController* FTable = nullptr;
};

// The destination set of a one-item import: one destination controller of the destination type.
class T1ItemDestSetController final : public TDataConvertController {
 public:
  std::string ClassName() const override { return "T1ItemDestSetController"; }
  void CreateSubControllers(TWizardObjectFactory& factory, const std::string& destType) override;
  void SetOptions(TObject* options) override;
  void SetSourceSetOptions(TObject* options) override;
  void SourceChanged() override;
  TTableDestController* DestController() const;

 protected:
  void InitUIForSubControllers() override;
};

// The column map against the source's selected columns and the destination's field items.
class TTableFieldMapController final : public TDataConvertController {
 public:
  std::string ClassName() const override { return "TTableFieldMapController"; }
  TTableFieldMapView* MapView() const;
  void SetSourceSetOptions(TObject* options) override;
  void SourceChanged() override;
  void DestChanged() override;

 protected:
  void DoSaveSessionOptions() override;
  void DoLoadSessionOptions() override;
  void InitUI() override;
  bool DoValidate() override;

 private:
  TTableDestOptions* Dest() const;
  void FillRows();
  void FillFieldList();
  void AutoMatch();
  std::string ProposedFormat(const std::string& field, std::size_t row) const;
  void FieldChosen(std::size_t row);

  TSourceOptions* FSource = nullptr;  // borrowed
};

}  // namespace corvina
