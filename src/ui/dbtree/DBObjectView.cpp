/*
 * Binds a tree widget, a schema combo box and pop-up menu entries to a connection's dictionary.
 * Connect fills the schema list and builds a root node holding a Tables group and a Views group.
 * Expanding a group reads its names once and marks it filled in an item data role. Refresh clears
 * those marks and reads again only the groups that the rules pick from the expansion state.
 * FFilling silences schema-change handling while code, not the user, changes the combo box.
 */
#include "ui/dbtree/DBObjectView.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "platform/UserPrompt.h"
#include "tables/TableCreator.h"
#include "ui/logon/WaitCursor.h"
#include "ui/workspace/logic/TableCreators.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

// A node's kind is stored in its item type as an offset from UserType; items of lower type read as
// None.
constexpr int kKindBase = QTreeWidgetItem::UserType;
// Per-item flag: true once a group's children have been read from the catalogue.
constexpr int kFilledRole = Qt::UserRole + 1;

// Example: an item of type UserType + 3 yields the kind whose enum value is 3.
TTreeNodeKind KindOf(const QTreeWidgetItem* item) {
  if (item == nullptr || item->type() < kKindBase) return TTreeNodeKind::None;
  return static_cast<TTreeNodeKind>(item->type() - kKindBase);
}

QTreeWidgetItem* NewItem(TTreeNodeKind kind, const std::string& text) {
  auto* item = new QTreeWidgetItem(kKindBase + static_cast<int>(kind));
  item->setText(0, QString::fromStdString(text));
  return item;
}

// Catalogue text exactly as read: no trimming, any bytes.
std::string ItemText(const QTreeWidgetItem* item) { return item->text(0).toStdString(); }

}  // namespace

// One action is made per command, in enum order, and stored at the command's value so
// Action(command) finds it; all stay disabled until Connect.
TDBObjectView::TDBObjectView(QTreeWidget& tree, QLabel& schemaLabel, QComboBox& schemaBox, QMenu& popup,
                             QAction* beforeAction, std::function<void(const std::string&)> viewData, QObject* parent)
    : QObject(parent), FTree(tree), FSchemaLabel(schemaLabel), FSchemaBox(schemaBox), FViewData(std::move(viewData)) {
  QList<QAction*> actions;
  for (int i = 0; i < kTreeCommandCount; ++i) {
    const auto command = static_cast<TTreeCommand>(i);
    const TTreeCommandInfo& info = TObjectTreeRules::Info(command);
    auto* action = new QAction(info.Caption, &popup);
    action->setToolTip(info.Hint);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, command] { Guarded([&] { RunCommand(command); }); });
    FActions[i] = action;
    actions.push_back(action);
  }
  popup.insertActions(beforeAction, actions);
  popup.setToolTipsVisible(true);
  FTree.setContextMenuPolicy(Qt::CustomContextMenu);
  // The request position is in viewport coordinates, so it is mapped to the screen before the menu
  // opens there.
  connect(&FTree, &QWidget::customContextMenuRequested, &popup,
          [this, &popup](const QPoint& at) { popup.popup(FTree.viewport()->mapToGlobal(at)); });
  connect(&FTree, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(&FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // Only table and view leaves open their data; double-clicking a group or the root does
    // nothing.
    if (KindOf(item) == TTreeNodeKind::Table || KindOf(item) == TTreeNodeKind::View) {
      Guarded([this] { ViewTableData(); });
    }
  });
  connect(&FTree, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* item) { Guarded([this, item] { FillGroup(item); }); });
  // Clearing, filling and setting the index in FillSchemas and Clear all emit this signal; without
  // the FFilling check each would switch the database.
  connect(&FSchemaBox, &QComboBox::currentTextChanged, this, [this](const QString& schema) {
    if (!FFilling) Guarded([this, &schema] { SchemaChanged(schema); });
  });
}

void TDBObjectView::RunCommand(TTreeCommand command) {
  switch (command) {
    case TTreeCommand::Refresh:
      Refresh();
      return;
    case TTreeCommand::CreateTable:
      CreateTable();
      return;
    case TTreeCommand::DropTable:
      DropTable();
      return;
    case TTreeCommand::ViewTableStruct:
      ViewTableStruct();
      return;
    case TTreeCommand::ViewTableData:
      ViewTableData();
      return;
  }
}

TDBObjectView::~TDBObjectView() = default;

// All entries are enabled first, then SelectionChanged narrows the selection-dependent ones to the
// current selection.
void TDBObjectView::Connect(TDBObjectFactory& factory) {
  FFactory = &factory;
  FDictionary = factory.Dictionary();
  FConnected = true;
  FillSchemas();
  BuildTree();
  for (int i = 0; i < kTreeCommandCount; ++i) FActions[i]->setEnabled(true);
  SelectionChanged();
}

// FConnected goes false first, so FillGroup, Refresh and SelectionChanged do nothing while the
// widgets are emptied.
void TDBObjectView::Clear() {
  FConnected = false;
  FFilling = true;
  FSchemaBox.clear();
  FSchemaBox.setEnabled(false);
  FFilling = false;
  FTree.clear();
  for (int i = 0; i < kTreeCommandCount; ++i) FActions[i]->setEnabled(false);
  FFactory = nullptr;
  FDictionary = nullptr;
}

void TDBObjectView::FillSchemas() {
  FFilling = true;
  FSchemaBox.clear();
  // The schema controls appear only when the rules say this connection kind has schemas; otherwise
  // the box stays empty and ShownSchema falls back to the default schema.
  const bool visible = TObjectTreeRules::HasSchemas(FFactory->KindText());
  FSchemaLabel.setVisible(visible);
  FSchemaBox.setVisible(visible);
  if (visible) {
    for (const std::string& schema : FDictionary->GetSchemas()) FSchemaBox.addItem(QString::fromStdString(schema));
    const int index = FSchemaBox.findText(QString::fromStdString(FDictionary->DefaultSchema()), Qt::MatchExactly);
    // If the default schema is not in the list, findText gives -1, nothing is selected and the
    // dictionary's current schema is set to the empty text.
    FSchemaBox.setCurrentIndex(index);
    FSchemaBox.setEnabled(true);
    FDictionary->SetCurrentSchema(FSchemaBox.currentText().toStdString());
  }
  FFilling = false;
}

void TDBObjectView::BuildTree() {
  FTree.clear();
  // The root shows the default schema's name; SchemaChanged relabels it.
  QTreeWidgetItem* root = NewItem(TTreeNodeKind::Root, FDictionary->DefaultSchema());
  root->setIcon(0, FTree.style()->standardIcon(QStyle::SP_DriveNetIcon));
  for (const TTreeNodeKind kind : {TTreeNodeKind::Tables, TTreeNodeKind::Views}) {
    QTreeWidgetItem* group =
        NewItem(kind, kind == TTreeNodeKind::Tables ? TObjectTreeRules::kTables : TObjectTreeRules::kViews);
    group->setIcon(0, FTree.style()->standardIcon(QStyle::SP_DirIcon));
    // The indicator gives an empty group an expand arrow, so expanding it fires itemExpanded and
    // FillGroup reads its children.
    group->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    root->addChild(group);
  }
  FTree.addTopLevelItem(root);
  root->setExpanded(true);
}

// Only the first top-level item is searched; with an empty tree (before Connect or after Clear)
// the result is null.
QTreeWidgetItem* TDBObjectView::Group(TTreeNodeKind kind) const {
  if (FTree.topLevelItemCount() == 0) return nullptr;
  QTreeWidgetItem* root = FTree.topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i) {
    if (KindOf(root->child(i)) == kind) return root->child(i);
  }
  return nullptr;
}

void TDBObjectView::FillGroup(QTreeWidgetItem* group) {
  const TTreeNodeKind kind = KindOf(group);
  // The root also sends expansion events; only the two groups are read, and nothing after Clear.
  if ((kind != TTreeNodeKind::Tables && kind != TTreeNodeKind::Views) || !FConnected) return;
  // A filled group is not read again; Refresh clears the flag to force a read.
  if (group->data(0, kFilledRole).toBool()) return;
  const TWaitCursor wait;
  // Counted before the read, so a read that throws is counted too.
  ++FGroupReads;
  // Read first: a failure leaves the tree as it was.
  const std::vector<std::string> names =
      kind == TTreeNodeKind::Tables ? FDictionary->GetTables(ShownSchema()) : FDictionary->GetViews(ShownSchema());
  const TTreeNodeKind leaf = kind == TTreeNodeKind::Tables ? TTreeNodeKind::Table : TTreeNodeKind::View;
  const QIcon icon =
      FTree.style()->standardIcon(kind == TTreeNodeKind::Tables ? QStyle::SP_FileIcon : QStyle::SP_FileLinkIcon);
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(names.size()));
  for (const std::string& name : names) {
    QTreeWidgetItem* item = NewItem(leaf, name);
    item->setIcon(0, icon);
    items.push_back(item);
  }
  // The old children are freed only after the new list is built, so a failed read keeps them.
  qDeleteAll(group->takeChildren());
  group->addChildren(items);
  group->setData(0, kFilledRole, true);
}

void TDBObjectView::Refresh() {
  if (!FConnected) return;
  const TWaitCursor wait;
  QTreeWidgetItem* tables = Group(TTreeNodeKind::Tables);
  QTreeWidgetItem* views = Group(TTreeNodeKind::Views);
  if (tables == nullptr || views == nullptr) return;
  // The rules choose from the expansion state which groups are read now.
  const std::vector<TTreeNodeKind> groups =
      TObjectTreeRules::GroupsToRefresh(tables->isExpanded(), views->isExpanded());
  for (QTreeWidgetItem* group : {tables, views}) {
    // Cleared on both groups: an expanded one then passes FillGroup's check, and a collapsed one
    // is read when next expanded.
    group->setData(0, kFilledRole, false);
    if (std::find(groups.begin(), groups.end(), KindOf(group)) != groups.end()) {
      FillGroup(group);
    } else {
      // Read again when next expanded.
      qDeleteAll(group->takeChildren());
    }
  }
  FTree.topLevelItem(0)->setExpanded(true);
  FTree.scrollToTop();
  SelectionChanged();
}

// The empty text comes from the box being cleared and is ignored. The database is switched and the
// dictionary's schema set before Refresh reads the groups for the new schema.
void TDBObjectView::SchemaChanged(const QString& schema) {
  if (!FConnected || schema.isEmpty()) return;
  const std::string name = schema.toStdString();
  if (FTree.topLevelItemCount() > 0) FTree.topLevelItem(0)->setText(0, schema);
  FFactory->Logon()->SwitchDatabase(name);
  FDictionary->SetCurrentSchema(name);
  Refresh();
}

std::string TDBObjectView::ShownSchema() const {
  // The box's text is used when it is shown or holds items; otherwise the dictionary's default, or
  // empty text with no dictionary.
  if (FSchemaBox.isVisible() || FSchemaBox.count() > 0) return FSchemaBox.currentText().toStdString();
  return FDictionary != nullptr ? FDictionary->DefaultSchema() : std::string();
}

TTreeNodeKind TDBObjectView::SelectedKind() const {
  const QList<QTreeWidgetItem*> selected = FTree.selectedItems();
  // Only the first selected item counts.
  return selected.isEmpty() ? TTreeNodeKind::None : KindOf(selected.front());
}

std::string TDBObjectView::SelectedTable() const {
  const QList<QTreeWidgetItem*> selected = FTree.selectedItems();
  if (selected.isEmpty()) return {};
  return TObjectTreeRules::SelectedTable(KindOf(selected.front()), ItemText(selected.front()));
}

std::string TDBObjectView::SelectedObject() const {
  const QList<QTreeWidgetItem*> selected = FTree.selectedItems();
  if (selected.isEmpty()) return {};
  return TObjectTreeRules::SelectedObject(KindOf(selected.front()), ItemText(selected.front()));
}

std::string TDBObjectView::CurrentSchema() const { return FSchemaBox.currentText().toStdString(); }

// Only DropTable and ViewTableStruct depend on the selection; the other entries stay enabled while
// connected. The dictionary's current table follows the selection.
void TDBObjectView::SelectionChanged() {
  if (!FConnected) return;
  const TTreeNodeKind kind = SelectedKind();
  for (const TTreeCommand command : {TTreeCommand::DropTable, TTreeCommand::ViewTableStruct}) {
    Action(command)->setEnabled(TObjectTreeRules::IsEnabled(command, FConnected, kind));
  }
  if (FDictionary != nullptr) FDictionary->SetCurrentTable(SelectedTable());
}

void TDBObjectView::DropTable() {
  const std::string table = SelectedTable();
  if (table.empty()) {
    CurrentUserPrompt().ShowMessage(TObjectTreeRules::kSelectTable);
    return;
  }
  // Nothing is dropped unless the user confirms; after the drop the tree is read again.
  if (!CurrentUserPrompt().Confirm(TObjectTreeRules::DropQuestion(table), false, TConfirmKind::OkCancel)) return;
  // One statement on exact names, never through the script splitter.
  FFactory->Connection()->ExecSQL(TObjectTreeRules::DropSql(*FDictionary, ShownSchema(), table));
  Refresh();
}

void TDBObjectView::CreateTable() {
  if (!FConnected) return;
  // The creator uses the connection's factory and starts in the shown schema.
  TNewTableCreator creator(*FFactory);
  creator.SetSchema(ShownSchema());
  creator.Run();
  // Also after a failed or cancelled create: the tree shows what the server now holds.
  Refresh();
}

void TDBObjectView::ViewTableStruct() {
  const std::string table = SelectedTable();
  if (table.empty()) {
    CurrentUserPrompt().ShowMessage(TObjectTreeRules::kSelectTable);
    return;
  }
  const TTableInfo structure = FDictionary->GetTableInfo(ShownSchema(), table);
  // The viewer and its type object are made once and kept. FStructCreator is declared before
  // FStructDialog, so the dialog is destroyed first and never outlives what it borrows.
  if (!FStructDialog) {
    FStructCreator =
        TRttiUtil::CastTo<TTableCreator>(TDBObjectFactory::CreateTableCreator(FFactory->KindText()), "TTableCreator");
    FStructDialog = TRttiUtil::CreateAs<TCreateTableDialog>(TCreateTableDialog::kClassName, "TCreateTableDialog");
    FStructDialog->SetTypeObject(FStructCreator.get());
    FStructDialog->SetViewOnly(true);
  }
  // The dictionary is set on every call because a later Connect may have replaced it since the
  // dialog was made.
  FStructDialog->SetDictionary(FDictionary);
  FStructDialog->FillFromStructure(structure);
  FStructDialog->ShowModal();
}

void TDBObjectView::ViewTableData() {
  const std::string object = SelectedObject();
  if (object.empty() || FDictionary == nullptr) {
    CurrentUserPrompt().ShowMessage(TObjectTreeRules::kSelectTableOrView);
    return;
  }
  // With no viewData callback the call ends here without any message.
  if (FViewData) FViewData(TObjectTreeRules::SelectSql(*FDictionary, ShownSchema(), object));
}

}  // namespace corvina
