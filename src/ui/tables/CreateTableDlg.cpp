/*
 * Implements the create-table designer dialog. A grid of columns and a grid of indexes form the
 * design, and a second view shows the SQL that the design produces. A TTableCreator set through
 * SetTypeObject supplies the data types, the supported features and the SQL; without it, filling,
 * SQL and OK do nothing. The optional dictionary supplies schemas and later confirms whether the
 * table exists. FFilling is raised around every programmatic write to the grids or the field-type
 * box, so the change handlers ignore the writes that the dialog makes itself.
 */
#include "ui/tables/CreateTableDlg.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Errors.h"
#include "db/DBDictionary.h"
#include "platform/UserPrompt.h"
#include "tables/TableCreator.h"
#include "ui/tables/SqlMessageForm.h"

namespace corvina {

namespace {

// Tab indices inside FPages. The order of the addTab calls in the constructor must match them.
constexpr int kColumnsPage = 0;
constexpr int kIndexesPage = 1;
// Page indices inside FStack. FPages is added first and the SQL editor second.
constexpr int kFormView = 0;
constexpr int kSqlView = 1;

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Turns a cell enum into the grid column index it stands for.
int Cell(TColumnCell cell) { return static_cast<int>(cell); }
int Cell(TIndexCell cell) { return static_cast<int>(cell); }

QStringList ToList(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list << Q(text);
  return list;
}

// A list editor for a grid cell: the data types (editable) or the index kinds.
class TListDelegate final : public QStyledItemDelegate {
 public:
  // With editable set, the combo box also takes free text, as the data-type column does. Without
  // it, only a listed entry can be chosen.
  TListDelegate(bool editable, QObject* parent) : QStyledItemDelegate(parent), FEditable(editable) {}
  void SetItems(QStringList items) { FItems = std::move(items); }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->setEditable(FEditable);
    box->addItems(FItems);
    box->setMaxVisibleItems(16);
    return box;
  }
  // A value found in the list is selected. An unlisted value shows as free text only when the box
  // is editable; otherwise the box keeps its first item, which is then what gets committed.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    const int at = box->findText(text);
    if (at >= 0) {
      box->setCurrentIndex(at);
    } else if (FEditable) {
      box->setEditText(text);
    }
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

 private:
  bool FEditable;
  QStringList FItems;
};

// The flags leave out ItemIsEditable, so the cell's text cannot be typed over, but its check box
// can still be toggled.
QTableWidgetItem* CheckItem(bool checked) {
  auto* item = new QTableWidgetItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

// Cells that were never given an item read as empty text.
std::string TextAt(const QTableWidget* grid, int row, int cell) {
  const QTableWidgetItem* item = grid->item(row, cell);
  return item != nullptr ? S(item->text()) : std::string();
}

bool CheckedAt(const QTableWidget* grid, int row, int cell) {
  const QTableWidgetItem* item = grid->item(row, cell);
  return item != nullptr && item->checkState() == Qt::Checked;
}

// The row the user picked; -1 when none.
int SelectedRow(const QTableWidget* grid) {
  // The grids allow single selection only, so this is the one picked row.
  const QModelIndexList rows = grid->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

}  // namespace

// The field-type box holds only the auto-detect entry until SetTypeObject fills it from the
// creator.
TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("CreateTableDlg");
  setWindowTitle(TCreateTableRules::kCaption);
  FSchemaLabel = new QLabel("Schema", this);
  FSchemaBox = new QComboBox(this);
  FSchemaBox->setObjectName("cbbSchema");
  FSchemaBox->setMinimumWidth(160);
  FTableName = new QLineEdit(this);
  FTableName->setObjectName("edtTableName");
  FFieldType = new QComboBox(this);
  FFieldType->setObjectName("cbbFieldType");
  FFieldType->addItem(TCreateTableRules::kAutoDetect);
  connect(FFieldType, &QComboBox::currentTextChanged, this, [this](const QString& mode) { FieldTypeChanged(mode); });
  auto* top = new QGridLayout;
  top->addWidget(FSchemaLabel, 0, 0);
  top->addWidget(FSchemaBox, 0, 1);
  top->addWidget(new QLabel("Table Name", this), 0, 2);
  top->addWidget(FTableName, 0, 3);
  top->addWidget(new QLabel("Field Type ", this), 0, 4);
  top->addWidget(FFieldType, 0, 5);
  // Only the table-name column stretches when the dialog is widened.
  top->setColumnStretch(3, 1);

  FPages = new QTabWidget(this);
  FPages->setObjectName("pcDesign");
  FPages->addTab(BuildColumnsPage(), "Columns");
  FIndexesPage = BuildIndexesPage();
  FPages->addTab(FIndexesPage, "Indexes");
  FSqlEditor = NewSqlViewer(this);
  FSqlEditor->setObjectName("edtSql");
  FStack = new QStackedWidget(this);
  FStack->addWidget(FPages);
  FStack->addWidget(FSqlEditor);

  // A split button: its caption says which view is shown, its menu switches.
  FViewButton = new QToolButton(this);
  FViewButton->setObjectName("btnView");
  FViewButton->setText(TCreateTableRules::kViewForm);
  FViewButton->setPopupMode(QToolButton::MenuButtonPopup);
  FViewButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* viewMenu = new QMenu(FViewButton);
  connect(viewMenu->addAction(TCreateTableRules::kViewSql), &QAction::triggered, this, [this] { ShowSql(true); });
  connect(viewMenu->addAction(TCreateTableRules::kViewForm), &QAction::triggered, this, [this] { ShowSql(false); });
  FViewButton->setMenu(viewMenu);
  // A plain click on the button switches to the other view: the form leads to the SQL, and the SQL
  // back to the form.
  connect(FViewButton, &QToolButton::clicked, this, [this] { ShowSql(FStack->currentIndex() == kFormView); });
  FOk = new QPushButton("OK", this);
  FOk->setObjectName("btnOK");
  FOk->setDefault(true);
  FCancel = new QPushButton("Cancel", this);
  FCancel->setObjectName("btnCancel");
  connect(FOk, &QPushButton::clicked, this, [this] { Ok(); });
  connect(FCancel, &QPushButton::clicked, this, [this] { Cancel(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FViewButton);
  buttons->addStretch(1);
  buttons->addWidget(FOk);
  buttons->addWidget(FCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(FStack, 1);
  layout->addLayout(buttons);
  FSqlMessage = new TSqlMessageForm(this);
  resize(760, 480);
}

TCreateTableDlg::~TCreateTableDlg() = default;

// Wraps a grid with an insert button and a delete button. The buttons are returned through the
// reference parameters, and each acts on the given page. The grid is created without a parent and
// is reparented into the panel here.
QWidget* TCreateTableDlg::BuildGridPage(QTableWidget* grid, QToolButton*& insert, QToolButton*& remove,
                                        TDesignPlace page) {
  auto* panel = new QWidget(this);
  insert = new QToolButton(panel);
  insert->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  insert->setToolTip(TCreateTableRules::kInsertColumn);
  remove = new QToolButton(panel);
  remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  remove->setToolTip(TCreateTableRules::kDeleteColumn);
  connect(insert, &QToolButton::clicked, this, [this, page] { InsertRow(page); });
  connect(remove, &QToolButton::clicked, this, [this, page] { DeleteRow(page); });
  grid->setParent(panel);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows get 8 pixels of room beyond the font height, which keeps check boxes and combo editors
  // from being squeezed.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
  auto* bar = new QVBoxLayout;
  bar->addWidget(insert);
  bar->addWidget(remove);
  bar->addStretch(1);
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(grid, 1);
  layout->addLayout(bar);
  return panel;
}

// The type column's list starts empty. SetTypeObject later fills it with the creator's data types.
QWidget* TCreateTableDlg::BuildColumnsPage() {
  FColumns = new QTableWidget(0, kColumnCellCount);
  FColumns->setObjectName("grdColumns");
  QStringList headers;
  for (int i = 0; i < kColumnCellCount; ++i) headers << TCreateTableRules::ColumnHeader(static_cast<TColumnCell>(i));
  FColumns->setHorizontalHeaderLabels(headers);
  FColumns->setItemDelegateForColumn(Cell(TColumnCell::Type), new TListDelegate(true, FColumns));
  QHeaderView* header = FColumns->horizontalHeader();
  header->setSectionResizeMode(Cell(TColumnCell::Name), QHeaderView::Stretch);
  // The check boxes take their captions' width, so "Auto Increament" is never cut.
  for (const TColumnCell cell : {TColumnCell::NotNull, TColumnCell::PrimaryKey, TColumnCell::AutoIncrement}) {
    header->setSectionResizeMode(Cell(cell), QHeaderView::ResizeToContents);
  }
  FColumns->setColumnWidth(Cell(TColumnCell::Type), 150);
  FColumns->setColumnWidth(Cell(TColumnCell::Default), 110);
  // Only the not-null cell reacts to edits; ColumnItemChanged ignores every other cell.
  connect(FColumns, &QTableWidget::cellChanged, this, [this](int row, int cell) { ColumnItemChanged(row, cell); });
  QWidget* page = BuildGridPage(FColumns, FInsertColumn, FDeleteColumn, TDesignPlace::Columns);
  FInsertColumn->setObjectName("btnInsertColumn");
  FDeleteColumn->setObjectName("btnDeleteColumn");
  return page;
}

// The index kinds are a fixed list that does not depend on the creator, so they are set here once
// and cannot be typed over.
QWidget* TCreateTableDlg::BuildIndexesPage() {
  FIndexes = new QTableWidget(0, kIndexCellCount);
  FIndexes->setObjectName("grdIndexes");
  QStringList headers;
  for (int i = 0; i < kIndexCellCount; ++i) headers << TCreateTableRules::IndexHeader(static_cast<TIndexCell>(i));
  FIndexes->setHorizontalHeaderLabels(headers);
  auto* kinds = new TListDelegate(false, FIndexes);
  kinds->SetItems(ToList(TCreateTableRules::IndexKinds()));
  FIndexes->setItemDelegateForColumn(Cell(TIndexCell::Kind), kinds);
  FIndexes->horizontalHeader()->setSectionResizeMode(Cell(TIndexCell::Columns), QHeaderView::Stretch);
  FIndexes->setColumnWidth(Cell(TIndexCell::Name), 180);
  FIndexes->setColumnWidth(Cell(TIndexCell::Kind), 130);
  QWidget* page = BuildGridPage(FIndexes, FInsertIndex, FDeleteIndex, TDesignPlace::Indexes);
  FInsertIndex->setObjectName("btnInsertIndex");
  FDeleteIndex->setObjectName("btnDeleteIndex");
  return page;
}

// Any page other than Indexes maps to the column buttons.
QToolButton* TCreateTableDlg::InsertButton(TDesignPlace page) const {
  return page == TDesignPlace::Indexes ? FInsertIndex : FInsertColumn;
}

QToolButton* TCreateTableDlg::DeleteButton(TDesignPlace page) const {
  return page == TDesignPlace::Indexes ? FDeleteIndex : FDeleteColumn;
}

// A null creator is stored, and the grids keep their current lists and visibility. Cells of a
// hidden column are still read back by ReadColumns. The field-type box is refilled inside
// FFilling, so the text changes from clear() and addItems() do not rewrite the types.
void TCreateTableDlg::SetTypeObject(TTableCreator* creator) {
  FCreator = creator;
  if (creator == nullptr) return;
  static_cast<TListDelegate*>(FColumns->itemDelegateForColumn(Cell(TColumnCell::Type)))
      ->SetItems(ToList(creator->DataTypes()));
  FColumns->setColumnHidden(Cell(TColumnCell::AutoIncrement), !creator->SupportsAutoIncrement());
  FColumns->setColumnHidden(Cell(TColumnCell::Default), !creator->SupportsDefault());
  FColumns->setColumnHidden(Cell(TColumnCell::NotNull), !creator->SupportsNotNull());
  FPages->setTabVisible(kIndexesPage, creator->SupportsIndexes());
  FFilling = true;
  FFieldType->clear();
  FFieldType->addItems(ToList(TCreateTableRules::FieldTypeChoices(*creator)));
  FFilling = false;
}

// Without a dictionary, the schema label and box are hidden and SchemaName returns empty text.
// With one, the current schema is preferred and the default schema is used when the current one is
// empty.
void TCreateTableDlg::SetDictionary(TDBDictionary* dictionary) {
  FDictionary = dictionary;
  FSchemaBox->clear();
  FSchemaLabel->setVisible(dictionary != nullptr);
  FSchemaBox->setVisible(dictionary != nullptr);
  if (dictionary == nullptr) return;
  FSchemaBox->addItems(ToList(dictionary->GetSchemas()));
  SetSchema(!dictionary->CurrentSchema().empty() ? dictionary->CurrentSchema() : dictionary->DefaultSchema());
}

// An empty name leaves the selection alone. A name missing from the list is appended and then
// selected.
void TCreateTableDlg::SetSchema(const std::string& name) {
  if (name.empty()) return;
  int at = FSchemaBox->findText(Q(name), Qt::MatchExactly);
  if (at < 0) {
    FSchemaBox->addItem(Q(name));
    at = FSchemaBox->count() - 1;
  }
  FSchemaBox->setCurrentIndex(at);
}

// The creator's NormalizeName applies only when a creator is already set, so call SetTypeObject
// first.
void TCreateTableDlg::SetTableName(const std::string& name) {
  FTableName->setText(Q(FCreator != nullptr ? FCreator->NormalizeName(name) : name));
}

void TCreateTableDlg::SetProposedColumns(const std::vector<std::string>& nameTypes) { FProposedColumns = nameTypes; }

// The first field-type entry is selected inside FFilling, so existing type cells are not
// rewritten.
void TCreateTableDlg::ResetView() {
  ShowSql(false);
  FFilling = true;
  FFieldType->setCurrentIndex(0);  // "Auto Detect"
  FFilling = false;
  FPages->setCurrentIndex(kColumnsPage);
}

// Both grids and the detected types are cleared first. With no proposal or no creator, the dialog
// opens empty. FDetectedTypes is then passed to ProposedRows.
void TCreateTableDlg::FillFromProposal() {
  WriteColumns({});
  WriteIndexes({});
  FDetectedTypes.Clear();
  ResetView();
  if (FProposedColumns.empty() || FCreator == nullptr) return;
  WriteColumns(TCreateTableRules::ProposedRows(*FCreator, FProposedColumns, FDetectedTypes));
}

// Without a creator, nothing at all changes, including the schema and the name.
void TCreateTableDlg::FillFromStructure(const TTableInfo& structure) {
  if (FCreator == nullptr) return;
  SetSchema(structure.SchemaName);
  SetTableName(structure.TableName);
  ResetView();
  WriteColumns(TCreateTableRules::StructureRows(*FCreator, structure, FDetectedTypes));
  WriteIndexes(TCreateTableRules::StructureIndexes(*FCreator, structure));
}

// Only the row buttons are hidden. Ok then closes the dialog without validating or creating
// anything.
void TCreateTableDlg::SetViewOnly(bool viewOnly) {
  FViewOnly = viewOnly;
  for (QToolButton* button : {FInsertColumn, FDeleteColumn, FInsertIndex, FDeleteIndex}) button->setVisible(!viewOnly);
}

// Blocks until the dialog closes. The result is true only when Ok created the table.
bool TCreateTableDlg::ShowModal() {
  FResult = false;
  exec();
  return FResult;
}

std::string TCreateTableDlg::TableName() const { return S(FTableName->text()); }

std::string TCreateTableDlg::SchemaName() const { return S(FSchemaBox->currentText()); }

// Each of the six cells gets a fresh item, so later code can rely on every cell of a column row
// having one. Callers wrap this in FFilling so ColumnItemChanged ignores the writes.
void TCreateTableDlg::SetColumnRow(int row, const TColumnRow& column) {
  FColumns->setItem(row, Cell(TColumnCell::Name), new QTableWidgetItem(Q(column.Name)));
  FColumns->setItem(row, Cell(TColumnCell::Type), new QTableWidgetItem(Q(column.Type)));
  FColumns->setItem(row, Cell(TColumnCell::Default), new QTableWidgetItem(Q(column.Default)));
  FColumns->setItem(row, Cell(TColumnCell::NotNull), CheckItem(column.NotNull));
  FColumns->setItem(row, Cell(TColumnCell::PrimaryKey), CheckItem(column.PrimaryKey));
  FColumns->setItem(row, Cell(TColumnCell::AutoIncrement), CheckItem(column.AutoIncrement));
}

void TCreateTableDlg::SetIndexRow(int row, const TIndexRow& index) {
  FIndexes->setItem(row, Cell(TIndexCell::Name), new QTableWidgetItem(Q(index.Name)));
  FIndexes->setItem(row, Cell(TIndexCell::Columns), new QTableWidgetItem(Q(index.Columns)));
  FIndexes->setItem(row, Cell(TIndexCell::Kind), new QTableWidgetItem(Q(index.Kind)));
}

// Dropping to zero rows first throws away the old items, so every row is rebuilt from rows.
void TCreateTableDlg::WriteColumns(const std::vector<TColumnRow>& rows) {
  FFilling = true;
  FColumns->setRowCount(0);
  FColumns->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) SetColumnRow(r, rows[static_cast<std::size_t>(r)]);
  FFilling = false;
}

void TCreateTableDlg::WriteIndexes(const std::vector<TIndexRow>& rows) {
  FIndexes->setRowCount(0);
  FIndexes->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) SetIndexRow(r, rows[static_cast<std::size_t>(r)]);
}

// The fields are listed in TColumnRow's member order: name, type, default, then the three check
// boxes.
std::vector<TColumnRow> TCreateTableDlg::ReadColumns() const {
  std::vector<TColumnRow> rows;
  for (int r = 0; r < FColumns->rowCount(); ++r) {
    rows.push_back({TextAt(FColumns, r, Cell(TColumnCell::Name)), TextAt(FColumns, r, Cell(TColumnCell::Type)),
                    TextAt(FColumns, r, Cell(TColumnCell::Default)), CheckedAt(FColumns, r, Cell(TColumnCell::NotNull)),
                    CheckedAt(FColumns, r, Cell(TColumnCell::PrimaryKey)),
                    CheckedAt(FColumns, r, Cell(TColumnCell::AutoIncrement))});
  }
  return rows;
}

std::vector<TIndexRow> TCreateTableDlg::ReadIndexes() const {
  std::vector<TIndexRow> rows;
  for (int r = 0; r < FIndexes->rowCount(); ++r) {
    rows.push_back({TextAt(FIndexes, r, Cell(TIndexCell::Name)), TextAt(FIndexes, r, Cell(TIndexCell::Columns)),
                    TextAt(FIndexes, r, Cell(TIndexCell::Kind))});
  }
  return rows;
}

// When the creator has no index support, the index rows are left out even if some remain in the
// hidden grid.
TTableDesign TCreateTableDlg::ReadDesign() const {
  TTableDesign design;
  design.Schema = SchemaName();
  design.TableName = TableName();
  design.Columns = ReadColumns();
  if (FCreator == nullptr || FCreator->SupportsIndexes()) design.Indexes = ReadIndexes();
  return design;
}

// An empty mode comes from clear() while the box is being refilled. Only the type cells are
// rewritten, each with a new item.
void TCreateTableDlg::FieldTypeChanged(const QString& mode) {
  if (FFilling || mode.isEmpty()) return;
  std::vector<TColumnRow> rows = ReadColumns();
  TCreateTableRules::ApplyFieldTypeMode(rows, S(mode), FDetectedTypes);
  FFilling = true;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    FColumns->setItem(r, Cell(TColumnCell::Type), new QTableWidgetItem(Q(rows[static_cast<std::size_t>(r)].Type)));
  }
  FFilling = false;
}

// Only toggles of not-null are handled. SetNotNull may also change the primary-key and
// auto-increment flags, which are then written back without calling this handler again.
void TCreateTableDlg::ColumnItemChanged(int row, int cell) {
  if (FFilling || cell != Cell(TColumnCell::NotNull)) return;
  TColumnRow column = ReadColumns()[static_cast<std::size_t>(row)];
  TCreateTableRules::SetNotNull(column, CheckedAt(FColumns, row, cell));
  FFilling = true;
  FColumns->item(row, Cell(TColumnCell::PrimaryKey))->setCheckState(column.PrimaryKey ? Qt::Checked : Qt::Unchecked);
  FColumns->item(row, Cell(TColumnCell::AutoIncrement))
      ->setCheckState(column.AutoIncrement ? Qt::Checked : Qt::Unchecked);
  FFilling = false;
}

// InsertRowAt picks the position from the row count and the selection. A new index row defaults to
// the non-unique kind. The cursor moves to the new row's first cell.
void TCreateTableDlg::InsertRow(TDesignPlace page) {
  QTableWidget* grid = page == TDesignPlace::Indexes ? FIndexes : FColumns;
  const int at = TCreateTableRules::InsertRowAt(grid->rowCount(), SelectedRow(grid));
  FFilling = true;
  grid->insertRow(at);
  if (page == TDesignPlace::Indexes) {
    SetIndexRow(at, {"", "", TTableInfo::kNonUnique});
  } else {
    SetColumnRow(at, {});
  }
  FFilling = false;
  grid->setCurrentCell(at, 0);
}

// min keeps the removal inside the grid if the selected row is beyond the last one.
void TCreateTableDlg::DeleteRow(TDesignPlace page) {
  QTableWidget* grid = page == TDesignPlace::Indexes ? FIndexes : FColumns;
  const int selected = SelectedRow(grid);
  switch (TCreateTableRules::DeleteAction(grid->rowCount(), selected)) {
    case TDeleteAction::Nothing:
      return;
    case TDeleteAction::AskForSelection:
      CurrentUserPrompt().ShowMessage(page == TDesignPlace::Indexes ? TCreateTableRules::kSelectIndexToDelete
                                                                    : TCreateTableRules::kSelectColumnToDelete);
      return;
    case TDeleteAction::DeleteRow:
      grid->removeRow(std::min(selected, grid->rowCount() - 1));
      return;
  }
}

// FDesignInfo is a member because the creator is handed its address, so it must outlive the
// BuildSql call. A build error is returned as a single SQL comment line in place of the
// statements.
std::string TCreateTableDlg::SqlText() {
  if (FCreator == nullptr) return {};
  FDesignInfo = TCreateTableRules::BuildTableInfo(ReadDesign());
  FCreator->SetTableInfo(&FDesignInfo);
  try {
    FCreator->BuildSql();
  } catch (const Error& e) {
    // The design cannot be written yet; say why where the statements would be.
    return std::string("-- ") + e.what();
  }
  return FCreator->FullSqlText();
}

// Line ends become LF only. The editor refuses changes while read-only, so that flag is lifted
// just for setText.
void TCreateTableDlg::ShowSql(bool sql) {
  if (sql) {
    QString text = Q(SqlText());
    text.replace("\r\n", "\n");
    FSqlEditor->setReadOnly(false);
    FSqlEditor->setText(text);
    FSqlEditor->setReadOnly(true);
  }
  FStack->setCurrentIndex(sql ? kSqlView : kFormView);
  FViewButton->setText(sql ? TCreateTableRules::kViewSql : TCreateTableRules::kViewForm);
}

void TCreateTableDlg::SelectPage(TDesignPlace page) {
  ShowSql(false);
  FPages->setCurrentIndex(page == TDesignPlace::Indexes ? kIndexesPage : kColumnsPage);
}

// Grid problems switch to the form view and the right tab, and select the cell when a row is
// given. A table-name problem takes focus only after the message has been shown.
void TCreateTableDlg::ShowProblem(const TDesignProblem& problem) {
  if (problem.Place == TDesignPlace::Columns || problem.Place == TDesignPlace::Indexes) {
    SelectPage(problem.Place);
    QTableWidget* grid = problem.Place == TDesignPlace::Indexes ? FIndexes : FColumns;
    if (problem.Row >= 0) grid->setCurrentCell(problem.Row, problem.Cell);
    grid->setFocus();
  }
  CurrentUserPrompt().ShowMessage(problem.Message);
  if (problem.Place == TDesignPlace::TableName) FTableName->setFocus();
}

// On any refusal the dialog stays open with FResult false, so the user can correct the design.
// Validation runs before any SQL is built.
void TCreateTableDlg::Ok() {
  if (FViewOnly) {
    accept();
    return;
  }
  FResult = false;
  if (FCreator == nullptr) return;
  const TDesignProblem problem = TCreateTableRules::Validate(ReadDesign(), *FCreator);
  if (!problem.Valid()) {
    ShowProblem(problem);
    return;
  }
  FDesignInfo = TCreateTableRules::BuildTableInfo(ReadDesign());
  FCreator->SetTableInfo(&FDesignInfo);
  try {
    FCreator->BuildSql();
  } catch (const Error& e) {
    // Nothing ran: the design is refused before any statement.
    CurrentUserPrompt().ShowMessage(e.what());
    return;
  }
  // An index statement that fails after the CREATE leaves the table made: the outcome is then
  // what the catalogue says, not the error.
  const bool existed = TableExists();
  std::string error;
  try {
    FResult = FCreator->CreateTable();
  } catch (const Error& e) {
    error = e.what();
    // After an error, the run still counts as a success when the table was missing before and
    // exists now.
    FResult = !existed && TableExists();
  }
  // Only the CREATE ran when it failed; the indexes follow a table that exists.
  const std::string statements = FResult ? FCreator->FullSqlText() : FCreator->CreateTableText() + ";";
  FSqlMessage->ShowResult(FResult, statements, error);
  if (FResult) accept();
}

// A table counts as existing when the dictionary returns field names for it. Without a dictionary
// it never exists, so a CreateTable that raises is always a failure.
bool TCreateTableDlg::TableExists() const {
  return FDictionary != nullptr && !FDictionary->GetFieldNames(FDesignInfo.SchemaName, FDesignInfo.TableName).empty();
}

// Clears FResult so that ShowModal returns false.
void TCreateTableDlg::Cancel() {
  FResult = false;
  reject();
}

}  // namespace corvina
