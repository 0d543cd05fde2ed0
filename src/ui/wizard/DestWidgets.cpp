/*
 * Qt views for the wizard's destination schema and table controls. Each package's Attach looks up
 * the page's widgets by object name into a controls struct, and CreateView builds a view from a
 * copy of it. A view routes each widget signal through Fire with a control and event name.
 * RegisterEvent binds those names to handlers that update dependent controls and call Changed, and
 * SetValues writes under a TMutedEvents guard.
 */
#include "ui/wizard/DestWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>

#include "ui/wizard/PageControls.h"
#include "ui/wizard/logic/FieldMapRules.h"
#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

namespace {

QStringList ToQt(const std::vector<std::string>& items) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(items.size()));
  for (const std::string& item : items) list.append(Qs(item));
  return list;
}

// Long lists (a schema of many thousand tables) go in as one model, not item by item.
void FillList(QComboBox* box, const std::vector<std::string>& items) {
  // A QStringListModel already on the combo is reused; otherwise one owned by the combo replaces
  // the default model.
  auto* model = qobject_cast<QStringListModel*>(box->model());
  if (model == nullptr) {
    model = new QStringListModel(box);
    box->setModel(model);
  }
  model->setStringList(ToQt(items));
  // Nothing is left selected, so the caller chooses the entry through SetSchemaIndex or
  // SetTableIndex.
  box->setCurrentIndex(-1);
}

// The wait cursor for the scope's life.
class TWaitCursor {
 public:
  // Qt stacks override cursors, so each destructor pops only the cursor its own object pushed.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// ---- schema ----

class TQtDestSchemaView final : public TDestSchemaView {
 public:
  explicit TQtDestSchemaView(const TDestSchemaControls& controls) : FC(controls) {
    // The signal goes through Fire by name, so the handler registered below runs the same way
    // whoever fires "cbbDestSchema" "OnChange".
    QObject::connect(FC.Schema, &QComboBox::currentIndexChanged, FC.Schema,
                     [this] { Guarded([this] { Fire("cbbDestSchema", "OnChange"); }); });
    RegisterEvent("cbbDestSchema", "OnChange", [this] {
      const TWaitCursor wait;
      Changed(nullptr);
    });
  }

  void SetSchemas(const std::vector<std::string>& schemas) override { FillList(FC.Schema, schemas); }
  void SetSchemaVisible(bool visible) override {
    FC.Schema->setVisible(visible);
    FC.SchemaLabel->setVisible(visible);
  }
  void SetSchemaIndex(int index) override { FC.Schema->setCurrentIndex(index); }
  std::string Schema() const override { return Ss(FC.Schema->currentText()); }

 private:
  TDestSchemaControls FC;
};

// ---- table ----

class TQtDestTableView final : public TDestTableView {
 public:
  explicit TQtDestTableView(const TDestTableControls& controls) : FC(controls) {
    using QCB = QComboBox;
    QObject::connect(FC.Table, &QCB::currentIndexChanged, FC.Table, [this] { On("cbbDestTable", "OnChange"); });
    QObject::connect(FC.LoadType, &QCB::currentIndexChanged, FC.LoadType, [this] { On("cbbLoadType", "OnChange"); });
    QObject::connect(FC.UpdateKey, &QCB::currentIndexChanged, FC.UpdateKey, [this] { On("cbbUpdateKey", "OnChange"); });
    // Only an editable key combo has a line edit. Finishing an edit there fires the same event as
    // picking an entry, and the handler below drops the repeat.
    if (FC.UpdateKey->lineEdit() != nullptr) {
      QObject::connect(FC.UpdateKey->lineEdit(), &QLineEdit::editingFinished, FC.UpdateKey,
                       [this] { On("cbbUpdateKey", "OnChange"); });
    }
    QObject::connect(FC.SaveToSql, &QCheckBox::toggled, FC.SaveToSql, [this] { On("chkSaveToSql", "OnClick"); });
    QObject::connect(FC.SqlFile, &QLineEdit::editingFinished, FC.SqlFile, [this] { On("edtSqlFile", "OnChange"); });
    QObject::connect(FC.Encoding, &QCB::currentIndexChanged, FC.Encoding, [this] { On("cbbEncoding", "OnChange"); });
    QObject::connect(FC.NewTable, &QAbstractButton::clicked, FC.NewTable, [this] { On("btnNewTable", "OnClick"); });
    QObject::connect(FC.RefreshTables, &QAbstractButton::clicked, FC.RefreshTables,
                     [this] { On("btnRefreshTables", "OnClick"); });
    RegisterEvent("cbbDestTable", "OnChange", [this] {
      if (OnTableSelected) OnTableSelected();
      Changed(nullptr);
    });
    RegisterEvent("cbbLoadType", "OnChange", [this] {
      // The key combo is shown only for load types LoadTypeNeedsKey accepts, and this is set
      // before Changed reports the change.
      SetUpdateKeyVisible(LoadTypeNeedsKey(Ss(FC.LoadType->currentText())));
      Changed(nullptr);
    });
    RegisterEvent("chkSaveToSql", "OnClick", [this] {
      SetSqlFileEnabled(FC.SaveToSql->isChecked());
      Changed(nullptr);
    });
    // Leaving the key's edit reports only a key that changed: a change of the destination
    // matches the column map again.
    RegisterEvent("cbbUpdateKey", "OnChange", [this] {
      const std::string key = Ss(FC.UpdateKey->currentText());
      // The index signal and editingFinished can both fire for one choice; comparing with
      // FShownKey lets only the first one report it.
      if (key == FShownKey) return;
      FShownKey = key;
      Changed(nullptr);
    });
    for (const char* name : {"edtSqlFile", "cbbEncoding"}) {
      RegisterEvent(name, "OnChange", [this] { Changed(nullptr); });
    }
    // Both buttons only call an optional callback and do not call Changed.
    RegisterEvent("btnNewTable", "OnClick", [this] {
      if (OnNewTable) OnNewTable();
    });
    RegisterEvent("btnRefreshTables", "OnClick", [this] {
      if (OnRefreshTables) OnRefreshTables();
    });
  }

  TDestTableValues Values() const override {
    TDestTableValues v;
    v.Table = Ss(FC.Table->currentText());
    v.LoadType = Ss(FC.LoadType->currentText());
    // For an editable key combo currentText is the typed text, even when it matches no entry.
    v.UpdateKey = Ss(FC.UpdateKey->currentText());
    v.SaveToSql = FC.SaveToSql->isChecked();
    v.SqlFile = Ss(FC.SqlFile->text());
    v.Encoding = Ss(FC.Encoding->currentText());
    return v;
  }

  void SetValues(const TDestTableValues& v) override {
    // The table is not written here; it comes from SetTables and SetTableIndex.
    const TMutedEvents muted(this);
    FC.LoadType->setCurrentIndex(FC.LoadType->findText(Qs(v.LoadType)));
    FC.UpdateKey->setCurrentIndex(FC.UpdateKey->findText(Qs(v.UpdateKey)));
    // setEditText after the index keeps a key that is not in the list visible in an editable
    // combo.
    FC.UpdateKey->setEditText(Qs(v.UpdateKey));
    // Recording the key makes a later editingFinished with the same text report nothing.
    FShownKey = v.UpdateKey;
    FC.SaveToSql->setChecked(v.SaveToSql);
    FC.SqlFile->setText(Qs(v.SqlFile));
    if (!v.Encoding.empty()) FC.Encoding->setCurrentText(Qs(v.Encoding));
  }

  void SetTables(const std::vector<std::string>& tables) override { FillList(FC.Table, tables); }
  void SetTableIndex(int index) override { FC.Table->setCurrentIndex(index); }
  void SetKeys(const std::vector<std::string>& keys) override {
    // The list is refilled with no key shown, and FShownKey is cleared to match, so the next key
    // entered counts as a change.
    FC.UpdateKey->clear();
    FC.UpdateKey->addItems(ToQt(keys));
    FC.UpdateKey->setCurrentIndex(-1);
    FC.UpdateKey->clearEditText();
    FShownKey.clear();
  }
  void SetUpdateKeyVisible(bool visible) override {
    FC.UpdateKeyLabel->setVisible(visible);
    FC.UpdateKey->setVisible(visible);
  }
  void SetSqlFileEnabled(bool enabled) override {
    FC.SqlFile->setEnabled(enabled);
    FC.Encoding->setEnabled(enabled);
    // The browse button may be null, so it is tested before use.
    if (FC.SqlFileBrowse != nullptr) FC.SqlFileBrowse->setEnabled(enabled);
  }
  void Focus(const std::string& control) override {
    // The control is found by object name among the page's children; an unknown name does nothing.
    if (auto* widget = FC.Page->findChild<QWidget*>(Qs(control))) widget->setFocus();
  }

 private:
  void On(const char* control, const char* event) {
    Guarded([&] { Fire(control, event); });
  }

  TDestTableControls FC;
  std::string FShownKey;
};

}  // namespace

void TQtDestSchemaUIPackage::Attach(TObject* page) {
  FControls.SchemaLabel = FindControl<QLabel>(page, "lblDestSchema");
  FControls.Schema = FindControl<QComboBox>(page, "cbbDestSchema");
}

// Attach must run first, because the view copies the controls as they stand and its constructor
// connects their signals.
std::unique_ptr<TDestSchemaView> TQtDestSchemaUIPackage::CreateView() {
  return std::make_unique<TQtDestSchemaView>(FControls);
}

void TQtDestTableUIPackage::Attach(TObject* page) {
  // Page is kept for Focus, which searches its children by name.
  FControls.Page = dynamic_cast<QWidget*>(page);
  FControls.Table = FindControl<QComboBox>(page, "cbbDestTable");
  FControls.NewTable = FindControl<QAbstractButton>(page, "btnNewTable");
  FControls.RefreshTables = FindControl<QAbstractButton>(page, "btnRefreshTables");
  FControls.LoadType = FindControl<QComboBox>(page, "cbbLoadType");
  FControls.UpdateKeyLabel = FindControl<QLabel>(page, "lblUpdateKey");
  FControls.UpdateKey = FindControl<QComboBox>(page, "cbbUpdateKey");
  FControls.SaveToSql = FindControl<QCheckBox>(page, "chkSaveToSql");
  FControls.SqlFile = FindControl<QLineEdit>(page, "edtSqlFile");
  FControls.SqlFileBrowse = FindControl<QPushButton>(page, "btnSqlFile", false);
  FControls.Encoding = FindControl<QComboBox>(page, "cbbEncoding");
}

std::unique_ptr<TDestTableView> TQtDestTableUIPackage::CreateView() {
  return std::make_unique<TQtDestTableView>(FControls);
}

}  // namespace corvina
