#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/dbtree/logic/ObjectTreeRules.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvina {

class TCreateTableDialog;
class TDBDictionary;
class TDBObjectFactory;
class TTableCreator;

// Drives the left side of the main window: the schema list above a tree of the tables and views,
// with its pop-up entries. The groups are read when first expanded, so a huge schema does not
// stall the logon; Refresh and a schema change read again only the expanded groups.
class TDBObjectView final : public QObject {
  Q_OBJECT

 public:
  // The controls belong to the main window; the entries go before beforeAction in the pop-up.
  // viewData receives "select * from " + the selected object's exact name.
  TDBObjectView(QTreeWidget& tree, QLabel& schemaLabel, QComboBox& schemaBox, QMenu& popup, QAction* beforeAction,
                std::function<void(const std::string& statement)> viewData, QObject* parent = nullptr);
  ~TDBObjectView() override;

  void Connect(TDBObjectFactory& factory);
  void Clear();
  void Refresh();
  std::string SelectedTable() const;
  std::string SelectedObject() const;
  std::string CurrentSchema() const;
  TTreeNodeKind SelectedKind() const;

  // The pop-up's commands.
  void CreateTable();
  void DropTable();
  void ViewTableStruct();
  void ViewTableData();
  QAction* Action(TTreeCommand command) const { return FActions[static_cast<int>(command)]; }
  // The group node of a kind (Tables or Views); null before Connect.
  QTreeWidgetItem* Group(TTreeNodeKind kind) const;
  // How many times a group was read from the catalogue (tests: a second expansion asks nothing).
  int GroupReads() const { return FGroupReads; }
  // The structure viewer, made at the first "View Table Struct"; null before.
  TCreateTableDialog* StructDialog() const { return FStructDialog.get(); }

 private:
  void BuildTree();
  void FillSchemas();
  void SchemaChanged(const QString& schema);
  void FillGroup(QTreeWidgetItem* group);
  void SelectionChanged();
  std::string ShownSchema() const;
  void RunCommand(TTreeCommand command);

  QTreeWidget& FTree;
  QLabel& FSchemaLabel;
  QComboBox& FSchemaBox;
  std::function<void(const std::string&)> FViewData;
  TDBObjectFactory* FFactory = nullptr;  // borrowed
  TDBDictionary* FDictionary = nullptr;  // borrowed
  QAction* FActions[kTreeCommandCount] = {};
  bool FConnected = false;
  bool FFilling = false;
  int FGroupReads = 0;
  // One viewer prepared once, with the type object it borrows.
  std::unique_ptr<TTableCreator> FStructCreator;
  std::unique_ptr<TCreateTableDialog> FStructDialog;
};

}  // namespace corvina
