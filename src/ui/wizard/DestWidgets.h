/*
 * Declares the Qt packages of the destination schema, table and column-map pages, each holding a
 * struct of control pointers. The column-map package's Attach fills its struct from the page by
 * control name, and CreateView copies that struct into a new view, so Attach must run before
 * CreateView.
 */
#pragma once

#include <memory>

#include "ui/wizard/logic/DestViews.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace corvina {

struct TDestSchemaControls {
  QLabel* SchemaLabel = nullptr;
  QComboBox* Schema = nullptr;
};

struct TDestTableControls {
  QWidget* Page = nullptr;
  QComboBox* Table = nullptr;
  QAbstractButton* NewTable = nullptr;
  QAbstractButton* RefreshTables = nullptr;
  QComboBox* LoadType = nullptr;
  QLabel* UpdateKeyLabel = nullptr;
  QComboBox* UpdateKey = nullptr;
  QCheckBox* SaveToSql = nullptr;
  QLineEdit* SqlFile = nullptr;
  QPushButton* SqlFileBrowse = nullptr;  // optional
  QComboBox* Encoding = nullptr;
};

// Filled by TQtFieldMapUIPackage::Attach. MapColumns may stay null, so every use in the view
// checks it first.
struct TFieldMapControls {
  QCheckBox* MapColumns = nullptr;  // optional
  QTableView* Fields = nullptr;
  QPushButton* SelectAll = nullptr;
  QPushButton* SelectNone = nullptr;
};

class TQtDestSchemaUIPackage final : public TDestSchemaUIPackage {
 public:
  void Attach(TObject* page) override;
  std::unique_ptr<TDestSchemaView> CreateView() override;

 private:
  TDestSchemaControls FControls;
};

class TQtDestTableUIPackage final : public TDestTableUIPackage {
 public:
  void Attach(TObject* page) override;
  std::unique_ptr<TDestTableView> CreateView() override;

 private:
  TDestTableControls FControls;
};

class TQtFieldMapUIPackage final : public TFieldMapUIPackage {
 public:
  void Attach(TObject* page) override;
  std::unique_ptr<TTableFieldMapView> CreateView() override;

 private:
  TFieldMapControls FControls;
};

}  // namespace corvina
