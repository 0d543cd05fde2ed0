/*
 * Shows an import's column map as an editable grid. Each row pairs a file column with a table
 * field, a date or number format and a NULLIF text, and has an include check. TFieldMapModel holds
 * the rows and is the grid's model. Two TListDelegate editors offer combo lists for the
 * table-field and format columns. TQtTableFieldMapView connects the model, the delegates and the
 * select-all and select-none buttons to the grid, and it passes table-field edits on through
 * OnFieldChosen.
 */
#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>

#include "ui/wizard/DestWidgets.h"
#include "ui/wizard/PageControls.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

// The enum order is the grid's column order and indexes kHeaders and kWidths. kColumnCount must
// stay last so both arrays are sized by it.
enum TMapColumn : int { kInclude, kFileColumn, kTableField, kFormat, kNullIf, kColumnCount };
constexpr const char* kHeaders[kColumnCount] = {"Include", "File Column", "Table Field", "Date/Number Format",
                                                 "NULLIF"};
// Starting pixel widths in TMapColumn order. SetFormatChoices also reads the format width to share
// it between two other columns.
constexpr int kWidths[kColumnCount] = {56, 150, 150, 150, 70};

// Converts each string with Qs and keeps the order. An empty vector gives an empty list.
QStringList ToQt(const std::vector<std::string>& items) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(items.size()));
  for (const std::string& item : items) list.append(Qs(item));
  return list;
}

// The rows of the column map; the grid edits them in place.
class TFieldMapModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Public so the view can return it by reference. Changes made directly to the vector emit no
  // model signal, so the grid does not repaint for them.
  std::vector<TFieldMapRow> Rows;
  // Called with the row index only after a table-field edit through setData. Reset, SetRow and
  // SetAllIncluded never call it.
  std::function<void(std::size_t row)> OnFieldEdited;

  // beginResetModel and endResetModel bracket the swap so that attached views drop their indexes
  // and open editors before the row count changes.
  void Reset(std::vector<TFieldMapRow> rows) {
    beginResetModel();
    Rows = std::move(rows);
    endResetModel();
  }
  // Has no bounds check of its own; the view's SetRow checks the row first. Signals the whole row,
  // from column 0 to kColumnCount - 1.
  void SetRow(std::size_t row, const TFieldMapRow& values) {
    Rows[row] = values;
    emit dataChanged(index(static_cast<int>(row), 0), index(static_cast<int>(row), kColumnCount - 1));
  }
  // Emits one dataChanged over the include column only. It is skipped when there are no rows,
  // because index(-1, ...) would be invalid.
  void SetAllIncluded(bool included) {
    for (TFieldMapRow& row : Rows) row.Include = included;
    if (!Rows.empty()) emit dataChanged(index(0, kInclude), index(static_cast<int>(Rows.size()) - 1, kInclude));
  }

  // A flat table: any valid parent has zero child rows and zero columns.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumnCount; }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Row headers are 1-based, so row 0 shows "1".
    if (orientation == Qt::Vertical) return section + 1;
    return section >= 0 && section < kColumnCount ? QVariant(kHeaders[section]) : QVariant();
  }

  // File Column is read-only and Include is only checkable. The columns from kTableField on (Table
  // Field, Format and NULLIF) are editable.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kInclude) flags |= Qt::ItemIsUserCheckable;
    if (index.column() >= kTableField) flags |= Qt::ItemIsEditable;
    return flags;
  }

  // The include column answers only CheckStateRole. The text columns return the same text for
  // DisplayRole and EditRole, so an editor opens on the value that is shown.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(Rows.size())) return {};
    const TFieldMapRow& row = Rows[static_cast<std::size_t>(index.row())];
    if (index.column() == kInclude) {
      return role == Qt::CheckStateRole ? QVariant(row.Include ? Qt::Checked : Qt::Unchecked) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
      case kFileColumn:
        return Qs(row.SourceColumn);
      case kTableField:
        return Qs(row.TableField);
      case kFormat:
        return Qs(row.Format);
      case kNullIf:
        return Qs(row.NullIf);
      default:
        return {};
    }
  }

  // Accepts only the role and column pairs that flags allows. Anything else, such as an edit of
  // File Column, returns false and changes nothing. A partially checked state does not equal
  // Qt::Checked, so it counts as not included.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || index.row() >= static_cast<int>(Rows.size())) return false;
    const auto r = static_cast<std::size_t>(index.row());
    TFieldMapRow& row = Rows[r];
    if (index.column() == kInclude && role == Qt::CheckStateRole) {
      row.Include = value.toInt() == Qt::Checked;
    } else if (role == Qt::EditRole && index.column() == kTableField) {
      row.TableField = Ss(value.toString());
    } else if (role == Qt::EditRole && index.column() == kFormat) {
      row.Format = Ss(value.toString());
    } else if (role == Qt::EditRole && index.column() == kNullIf) {
      row.NullIf = Ss(value.toString());
    } else {
      return false;
    }
    emit dataChanged(index, index);
    // The callback runs only for table-field edits. It runs through Guarded, after the grid has
    // been notified, so it sees the stored value.
    if (index.column() == kTableField && OnFieldEdited) Guarded([&] { OnFieldEdited(r); });
    return true;
  }
};

// A list of texts as the editor of a cell: the table's fields (none = unmapped) or the formats,
// which may also be typed.
class TListDelegate final : public QStyledItemDelegate {
 public:
  // When editable is false, the editor is a fixed list with a leading empty item that means
  // unmapped. When it is true, the user may also type free text.
  TListDelegate(bool editable, QObject* parent) : QStyledItemDelegate(parent), FEditable(editable) {}
  QStringList Items;

  // Builds a new combo for each edit, filled from Items at that moment, so a change to Items shows
  // up at the next edit. NoInsert keeps typed text out of the list.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->setEditable(FEditable);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    if (!FEditable) box->addItem(QString());
    box->addItems(Items);
    return box;
  }
  // findText returns -1 for text that is not in the list, which leaves nothing selected. Editable
  // combos then get the text back through setEditText, so a custom format survives. In the fixed
  // list an empty field matches the blank item at index 0.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    const int at = box->findText(text);
    box->setCurrentIndex(at);
    if (FEditable) box->setEditText(text);
  }
  // Stores currentText, so picking the leading blank stores an empty field.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

 private:
  bool FEditable;
};

class TQtTableFieldMapView final : public TTableFieldMapView {
 public:
  // The model and both delegates are parented to the grid. Button clicks are fired under the
  // control names that the RegisterEvent calls below handle, so the names must match in both
  // places.
  explicit TQtTableFieldMapView(const TFieldMapControls& controls) : FC(controls) {
    FModel = new TFieldMapModel(FC.Fields);
    // OnFieldChosen is read at call time, so it may be assigned after construction.
    FModel->OnFieldEdited = [this](std::size_t row) {
      if (OnFieldChosen) OnFieldChosen(row);
    };
    FFieldDelegate = new TListDelegate(false, FC.Fields);
    FFormatDelegate = new TListDelegate(true, FC.Fields);
    FC.Fields->setModel(FModel);
    FC.Fields->setItemDelegateForColumn(kTableField, FFieldDelegate);
    FC.Fields->setItemDelegateForColumn(kFormat, FFormatDelegate);
    FC.Fields->setSelectionBehavior(QAbstractItemView::SelectRows);
    FC.Fields->setSelectionMode(QAbstractItemView::SingleSelection);
    // AllEditTriggers opens an editor on any click or key press, so a single click opens the field
    // combo.
    FC.Fields->setEditTriggers(QAbstractItemView::AllEditTriggers);
    FC.Fields->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < kColumnCount; ++c) FC.Fields->setColumnWidth(c, kWidths[c]);
    QObject::connect(FC.SelectAll, &QPushButton::clicked, FC.SelectAll, [this] {
      Guarded([this] { Fire("btnSelectAll", "OnClick"); });
    });
    QObject::connect(FC.SelectNone, &QPushButton::clicked, FC.SelectNone, [this] {
      Guarded([this] { Fire("btnSelectNone", "OnClick"); });
    });
    RegisterEvent("btnSelectAll", "OnClick", [this] { SelectAllRows(true); });
    RegisterEvent("btnSelectNone", "OnClick", [this] { SelectAllRows(false); });
  }

  // An empty choice list hides the format column. For example, kWidths[kFormat] is 150, so File
  // Column and Table Field each grow by 75 to 225. With choices they return to 150.
  void SetFormatChoices(const std::vector<std::string>& choices) override {
    FFormatDelegate->Items = ToQt(choices);
    const bool hidden = choices.empty();
    FC.Fields->setColumnHidden(kFormat, hidden);
    // The two columns before take the room of the hidden one.
    const int extra = hidden ? kWidths[kFormat] / 2 : 0;
    FC.Fields->setColumnWidth(kFileColumn, kWidths[kFileColumn] + extra);
    FC.Fields->setColumnWidth(kTableField, kWidths[kTableField] + extra);
  }
  void SetFieldList(const std::vector<std::string>& fields) override { FFieldDelegate->Items = ToQt(fields); }
  void SetRows(std::vector<TFieldMapRow> rows) override { FModel->Reset(std::move(rows)); }
  const std::vector<TFieldMapRow>& Rows() const override { return FModel->Rows; }
  // Rows past the end are ignored.
  void SetRow(std::size_t row, const TFieldMapRow& values) override {
    if (row < FModel->Rows.size()) FModel->SetRow(row, values);
  }
  // Scrolls to the table-field cell of the row and focuses the grid, so that field can be edited
  // at once.
  void SelectRow(std::size_t row) override {
    FC.Fields->selectRow(static_cast<int>(row));
    FC.Fields->scrollTo(FModel->index(static_cast<int>(row), kTableField));
    FC.Fields->setFocus();
  }
  void FocusGrid() override { FC.Fields->setFocus(); }
  // MapColumns is optional: when the page lacks it, both queries return false and the setter does
  // nothing.
  bool HasMapColumnsCheck() const override { return FC.MapColumns != nullptr; }
  bool MapColumnsChecked() const override { return FC.MapColumns != nullptr && FC.MapColumns->isChecked(); }
  void SetMapColumnsChecked(bool checked) override {
    if (FC.MapColumns != nullptr) FC.MapColumns->setChecked(checked);
  }

 private:
  // SetAllIncluded bypasses setData, so Changed is called here after the model update.
  void SelectAllRows(bool included) {
    FModel->SetAllIncluded(included);
    Changed(nullptr);
  }

  TFieldMapControls FC;
  TFieldMapModel* FModel = nullptr;          // owned by the grid
  TListDelegate* FFieldDelegate = nullptr;   // owned by the grid
  TListDelegate* FFormatDelegate = nullptr;  // owned by the grid
};

}  // namespace

// cbMapColumns is looked up with false, which makes it optional. The other three use FindControl's
// default.
void TQtFieldMapUIPackage::Attach(TObject* page) {
  FControls.MapColumns = FindControl<QCheckBox>(page, "cbMapColumns", false);
  FControls.Fields = FindControl<QTableView>(page, "grdFields");
  FControls.SelectAll = FindControl<QPushButton>(page, "btnSelectAll");
  FControls.SelectNone = FindControl<QPushButton>(page, "btnSelectNone");
}

// Each view gets its own copy of the controls found by the last Attach.
std::unique_ptr<TTableFieldMapView> TQtFieldMapUIPackage::CreateView() {
  return std::make_unique<TQtTableFieldMapView>(FControls);
}

}  // namespace corvina
