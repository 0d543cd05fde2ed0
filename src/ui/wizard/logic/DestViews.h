#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/wizard/logic/DataConvertController.h"
#include "ui/wizard/logic/DataConvertView.h"
#include "ui/wizard/logic/FieldMapRules.h"

namespace corvina {

// The schema list of the target page.
class TDestSchemaView : public TDataConvertView {
 public:
  std::string ClassName() const override { return "TDestSchemaView"; }
  // Fills the list, nothing selected.
  virtual void SetSchemas(const std::vector<std::string>& schemas) = 0;
  // The list and its label.
  virtual void SetSchemaVisible(bool visible) = 0;
  virtual void SetSchemaIndex(int index) = 0;
  virtual std::string Schema() const = 0;
};

// The table part of the target page as plain values.
struct TDestTableValues {
  std::string Table;
  std::string LoadType;
  std::string UpdateKey;
  bool SaveToSql = false;
  std::string SqlFile;
  std::string Encoding;
};

class TDestTableView : public TDataConvertView {
 public:
  std::string ClassName() const override { return "TDestTableView"; }
  virtual TDestTableValues Values() const = 0;
  // Load type, key text, SQL file flag, name and encoding; the table is selected on its own.
  virtual void SetValues(const TDestTableValues& values) = 0;
  // Fills the table list, nothing selected.
  virtual void SetTables(const std::vector<std::string>& tables) = 0;
  virtual void SetTableIndex(int index) = 0;
  // Clears the key list (items and text) and fills it.
  virtual void SetKeys(const std::vector<std::string>& keys) = 0;
  virtual void SetUpdateKeyVisible(bool visible) = 0;
  virtual void SetSqlFileEnabled(bool enabled) = 0;
  virtual void Focus(const std::string& control) = 0;

  // Set by the controller; the view's registered events call them.
  std::function<void()> OnTableSelected;
  std::function<void()> OnNewTable;
  std::function<void()> OnRefreshTables;
};

// The column map of the target page: the rows live in the view's grid model.
class TTableFieldMapView : public TDataConvertView {
 public:
  std::string ClassName() const override { return "TTableFieldMapView"; }
  // The list of "Date/Number Format"; empty hides the column.
  virtual void SetFormatChoices(const std::vector<std::string>& choices) = 0;
  virtual void SetFieldList(const std::vector<std::string>& fields) = 0;
  virtual void SetRows(std::vector<TFieldMapRow> rows) = 0;
  virtual const std::vector<TFieldMapRow>& Rows() const = 0;
  virtual void SetRow(std::size_t row, const TFieldMapRow& values) = 0;
  virtual void SelectRow(std::size_t row) = 0;
  virtual void FocusGrid() = 0;
  // The optional "cbMapColumns".
  virtual bool HasMapColumnsCheck() const = 0;
  virtual bool MapColumnsChecked() const = 0;
  virtual void SetMapColumnsChecked(bool checked) = 0;

  // Set by the controller: a table field chosen by hand in a row.
  std::function<void(std::size_t row)> OnFieldChosen;
};

// The part packages of the target page; the desktop program builds them over named controls.
class TDestSchemaUIPackage : public TPartUIPackage {
 public:
  std::string ClassName() const override { return "TDestSchemaUIPackage"; }
  virtual std::unique_ptr<TDestSchemaView> CreateView() = 0;
};

class TDestTableUIPackage : public TPartUIPackage {
 public:
  std::string ClassName() const override { return "TDestTableUIPackage"; }
  virtual std::unique_ptr<TDestTableView> CreateView() = 0;
};

class TFieldMapUIPackage : public TPartUIPackage {
 public:
  std::string ClassName() const override { return "TFieldMapUIPackage"; }
  virtual std::unique_ptr<TTableFieldMapView> CreateView() = 0;
};

// The schema and table parts of a table destination.
class TTableDestUIPackage final : public TPartUIPackage {
 public:
  TTableDestUIPackage();
  ~TTableDestUIPackage() override;
  std::string ClassName() const override { return "TTableDestUIPackage"; }

  void Attach(TObject* page) override;
  TDestSchemaUIPackage& SchemaPackage() const { return *FSchema; }
  TDestTableUIPackage& TablePackage() const { return *FTable; }

 private:
  std::unique_ptr<TDestSchemaUIPackage> FSchema;
  std::unique_ptr<TDestTableUIPackage> FTable;
};

}  // namespace corvina
