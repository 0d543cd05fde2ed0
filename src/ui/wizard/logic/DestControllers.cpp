/*
 * Controllers tie the target page's schema list and table part to the destination options.
 * TTableDestController owns a schema sub-controller and a table sub-controller. It hands each of
 * them its options and the connected dictionary, and it passes schema changes into the table part.
 * The table part reads and shows the schema through the two callbacks that TTableDestController
 * sets. Lists and selections are written into views under TMutedEvents, so filling raises no
 * change. DoSaveSessionOptions copies view values into options and DoLoadSessionOptions copies
 * them back. T1ItemDestSetController creates the controller for the destination type and forwards
 * options, source set and source changes to its sub-controllers.
 */
#include "ui/wizard/logic/DestControllers.h"

#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "base/TextUtil.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "model/DestOptions.h"
#include "model/SourceOptions.h"
#include "model/SourceSetOptions.h"
#include "model/TableDestOptions.h"
#include "platform/UserPrompt.h"
#include "ui/wizard/logic/DestViews.h"
#include "ui/wizard/logic/FieldMapRules.h"
#include "ui/wizard/logic/WizardFactory.h"
#include "ui/workspace/logic/TableCreators.h"

namespace corvina {

namespace {

// Without a connected database the lists stay empty.
TDBDictionary* ConnectedDictionary(TDBObjectFactory* factory) {
  // A missing factory, a missing connection or a closed connection all give nullptr. The
  // controllers treat that as empty lists, and "Create New Table" then does nothing.
  if (factory == nullptr || factory->Connection() == nullptr || !factory->Connection()->Connected()) return nullptr;
  return factory->Dictionary();
}

}  // namespace

// ---- TDestSchemaController ----

TDestSchemaView* TDestSchemaController::SchemaView() const { return static_cast<TDestSchemaView*>(View()); }

void TDestSchemaController::InitUI() {
  SetView(PackageAs<TDestSchemaUIPackage>(Package(), "TPartUIPackage", "TDestSchemaUIPackage").CreateView());
  // Muted for the whole fill, so setting the list and the selection raises none of the view's
  // events.
  const TMutedEvents muted(View());
  FSchemas = FDictionary != nullptr ? FDictionary->GetSchemas() : std::vector<std::string>{};
  SchemaView()->SetSchemas(FSchemas);
  // The list and its label are hidden when the dictionary reports no schemas or there is no
  // dictionary.
  SchemaView()->SetSchemaVisible(!FSchemas.empty());
  if (FDictionary != nullptr) {
    const std::string current = FDictionary->CurrentSchema();
    // The connection's current schema comes first, and the default schema is used when it is
    // blank.
    SelectSchema(current.empty() ? FDictionary->DefaultSchema() : current);
  }
}

void TDestSchemaController::SelectSchema(const std::string& name) {
  const TMutedEvents muted(View());
  SchemaView()->SetSchemaIndex(SchemaIndexOf(FSchemas, name));
}

void TDestSchemaController::DoSaveSessionOptions() {
  // A database without schemas keeps the saved one.
  if (FSchemas.empty()) return;
  // Options get the schema the list shows now.
  OptionsAs<TDestSchemaOptions>(Options(), "TDestSchemaOptions").DestSchema = SchemaView()->Schema();
}

void TDestSchemaController::DoLoadSessionOptions() {
  SelectSchema(OptionsAs<TDestSchemaOptions>(Options(), "TDestSchemaOptions").DestSchema);
}

// ---- TDestTableController ----

TDestTableController::TDestTableController() = default;
TDestTableController::~TDestTableController() = default;

TDestTableView* TDestTableController::TableView() const { return static_cast<TDestTableView*>(View()); }

void TDestTableController::InitUI() {
  SetView(PackageAs<TDestTableUIPackage>(Package(), "TPartUIPackage", "TDestTableUIPackage").CreateView());
  TDestTableView* view = TableView();
  // These callbacks run from the view's registered events, so they call back into this controller.
  view->OnTableSelected = [this] { FillKeys(); };
  view->OnNewTable = [this] { NewTable(); };
  view->OnRefreshTables = [this] { RefreshTables(); };
  // A schema already set through SetSchema before InitUI is kept; otherwise the current schema is
  // used, then the default.
  if (FCurrentSchema.empty() && FDictionary != nullptr) {
    FCurrentSchema = FDictionary->CurrentSchema().empty() ? FDictionary->DefaultSchema() : FDictionary->CurrentSchema();
  }
  const TMutedEvents muted(view);
  FillTables();
  FillKeys();
  // The key list stays hidden and the SQL file stays disabled until DoLoadSessionOptions sets them
  // from the loaded load type.
  view->SetUpdateKeyVisible(false);
  view->SetSqlFileEnabled(false);
}

void TDestTableController::FillTables() {
  // The tables of FCurrentSchema only; the list is empty when there is no dictionary.
  FTables = FDictionary != nullptr ? FDictionary->GetTables(FCurrentSchema) : std::vector<std::string>{};
  const TMutedEvents muted(View());
  TableView()->SetTables(FTables);
}

void TDestTableController::FillKeys() {
  // A name is trimmed before lookup, e.g. " orders " becomes "orders".
  const std::string table = Trimmed(TableView()->Values().Table);
  std::vector<std::string> keys;
  // Keys are read only for a table in the current list, so a typed name that is not a listed table
  // gives an empty key list.
  if (!table.empty() && FDictionary != nullptr && TableIndexOf(FTables, table) >= 0) {
    keys = UpdateKeyItems(FDictionary->GetUniqueKeyColumns(FCurrentSchema, table),
                          FDictionary->GetFieldNames(FCurrentSchema, table));
  }
  const TMutedEvents muted(View());
  TableView()->SetKeys(keys);
}

void TDestTableController::SelectTable(const std::string& name) {
  {
    const TMutedEvents muted(View());
    // The mute ends at the brace, before FillKeys, which mutes on its own.
    TableView()->SetTableIndex(TableIndexOf(FTables, Trimmed(name)));
  }
  FillKeys();
}

void TDestTableController::SetSchema(const std::string& schema) {
  // An unchanged schema returns at once: no refill and no save.
  if (schema == FCurrentSchema) return;
  FCurrentSchema = schema;
  // Read before FillTables, because SetTables leaves nothing selected and the shown name would be
  // lost.
  const std::string shown = TableView()->Values().Table;
  FillTables();
  SelectTable(shown);
  DoSaveSessionOptions();
}

void TDestTableController::RefreshTables() {
  const std::string shown = TableView()->Values().Table;
  FillTables();
  SelectTable(shown);
  DoSaveSessionOptions();
}

void TDestTableController::NewTable() {
  if (FDestFactory == nullptr) return;
  // Made on first use and kept for later clicks.
  if (!FCreator) FCreator = std::make_unique<TDestTableCreator>(*FDestFactory);
  FCreator->SetSchema(FCurrentSchema);
  FCreator->SetSource(FSource);
  // A cancelled or failed dialog leaves the page as it was.
  if (!FCreator->Run()) return;
  // The dialog may have created the table in another schema: the page follows it there.
  const std::string schema = FCreator->NewSchemaName();
  // The page follows the new schema only when ShowSchema is set; otherwise the current schema's
  // tables are refilled so the new table can appear.
  if (!schema.empty() && schema != FCurrentSchema && ShowSchema) {
    ShowSchema(schema);
    SetSchema(schema);
  } else {
    FillTables();
  }
  SelectTable(FCreator->NewTableName());
  // The new selection is reported as a change of the view.
  ViewChanged(nullptr);
}

void TDestTableController::SourceChanged() {
  // Nothing is done before InitUI has made the view, or without a source.
  if (FSource == nullptr || View() == nullptr) return;
  SelectTable(FSource->SourceName);
  DoSaveSessionOptions();
  // Listeners hear of the change only when a table name resulted.
  if (!Trimmed(TableView()->Values().Table).empty()) NotifyChanged(nullptr);
}

void TDestTableController::DoSaveSessionOptions() {
  auto& options = OptionsAs<TDestTableOptions>(Options(), "TDestTableOptions");
  const TDestTableValues values = TableView()->Values();
  options.DestTable = Trimmed(values.Table);
  options.LoadType = values.LoadType;
  // A key left in the hidden list is no key: the map checks and the loader would insist on it.
  options.UpdateKey = LoadTypeNeedsKey(values.LoadType) ? Trimmed(values.UpdateKey) : std::string();
  options.SaveToSql = values.SaveToSql;
  options.SaveToSqlFile = values.SqlFile;
  options.SqlToSqlEncoding = values.Encoding;
}

void TDestTableController::DoLoadSessionOptions() {
  const auto& options = OptionsAs<TDestTableOptions>(Options(), "TDestTableOptions");
  // The schema is set first so that the table list belongs to the shown schema before the saved
  // table is selected.
  if (SchemaOfView) SetSchema(SchemaOfView());
  SelectTable(options.DestTable);
  TDestTableValues values;
  // A session with no load type gets kAppend.
  values.LoadType = options.LoadType.empty() ? TDestTableOptions::kAppend : options.LoadType;
  values.UpdateKey = options.UpdateKey;
  values.SaveToSql = options.SaveToSql;
  values.SqlFile = options.SaveToSqlFile;
  values.Encoding = options.SqlToSqlEncoding;
  TableView()->SetValues(values);
  // The key list and SQL file controls follow the loaded values.
  TableView()->SetUpdateKeyVisible(LoadTypeNeedsKey(values.LoadType));
  TableView()->SetSqlFileEnabled(values.SaveToSql);
}

bool TDestTableController::DoValidate() {
  const TDestTableValues v = TableView()->Values();
  const auto problem = CheckDestTable(v.Table, v.LoadType, v.UpdateKey, v.SaveToSql, v.SqlFile);
  if (!problem) {
    // A key typed and not yet left is the key the column map is checked against.
    DoSaveSessionOptions();
    return true;
  }
  CurrentUserPrompt().ShowMessage(problem->Message);
  // The control named by the problem takes focus so the user can correct it.
  TableView()->Focus(problem->Control);
  return false;
}

// ---- TTableDestController ----

TTableDestController::TTableDestController() {
  auto schema = std::make_unique<TDestSchemaController>();
  auto table = std::make_unique<TDestTableController>();
  // Raw pointers are taken before ownership moves into the sub-controllers.
  FSchema = schema.get();
  FTable = table.get();
  AddSubController(std::move(schema));
  AddSubController(std::move(table));
  // When the schema view does not exist yet, the table part reads an empty schema.
  FTable->SchemaOfView = [this] { return FSchema->SchemaView() != nullptr ? FSchema->SchemaView()->Schema() : ""; };
  FTable->ShowSchema = [this](const std::string& name) { FSchema->SelectSchema(name); };
}

TTableDestController::~TTableDestController() = default;

void TTableDestController::SetOptions(TObject* options) {
  // The base keeps the whole options object, and each part gets its own section of it.
  TDataConvertController::SetOptions(options);
  auto& dest = OptionsAs<TTableDestOptions>(options, "TTableDestOptions");
  FSchema->SetOptions(&dest.SchemaOptions());
  FTable->SetOptions(&dest.TableOptions());
  TDBDictionary* dictionary = ConnectedDictionary(dest.DestFactory());
  FSchema->SetDictionary(dictionary);
  FTable->SetDictionary(dictionary);
  // The factory is handed over only with a connected dictionary, so NewTable returns at once
  // otherwise.
  FTable->SetDestFactory(dictionary != nullptr ? dest.DestFactory() : nullptr);
}

void TTableDestController::SetSourceSetOptions(TObject* options) {
  auto* set = dynamic_cast<TSourceSetOptions*>(options);
  // nullptr when the options are not a source set or the set has no source options.
  FTable->SetSourceOptions(set != nullptr && set->HasSourceOptions() ? &set->SourceOptions() : nullptr);
}

void TTableDestController::InitUIForSubControllers() {
  auto& package = PackageAs<TTableDestUIPackage>(Package(), "TPartUIPackage", "TTableDestUIPackage");
  FSchema->Bind(&package.SchemaPackage());
  FTable->Bind(&package.TablePackage());
  // Schema changes go through SchemaChanged so that the table list is refilled before the page
  // hears of the change.
  FSchema->SetOnChange([this](TObject* sender) { SchemaChanged(sender); });
  FTable->SetOnChange([this](TObject* sender) { NotifyChanged(sender); });
}

void TTableDestController::SchemaChanged(TObject* sender) {
  // SetSchema returns early when the schema is unchanged, so only a real switch refills the
  // tables.
  FTable->SetSchema(FSchema->SchemaView()->Schema());
  NotifyChanged(sender);
}

void TTableDestController::SourceChanged() { FTable->SourceChanged(); }

// ---- T1ItemDestSetController ----

void T1ItemDestSetController::CreateSubControllers(TWizardObjectFactory& factory, const std::string& destType) {
  // When the factory makes no controller, none is added.
  if (auto made = factory.NewDestController(destType)) {
    AddSubController(TRttiUtil::CastTo<TDataConvertController>(std::move(made), "TDataConvertController"));
  }
}

TTableDestController* T1ItemDestSetController::DestController() const {
  // nullptr when there are no sub-controllers or the first one is not a table destination.
  return SubControllers().empty() ? nullptr : dynamic_cast<TTableDestController*>(SubControllers().front().get());
}

void T1ItemDestSetController::SetOptions(TObject* options) {
  TDataConvertController::SetOptions(options);
  auto& set = OptionsAs<TDestSetOptions>(options, "TDestSetOptions");
  // Each sub-controller gets the set's destination options, not the set itself.
  for (const auto& sub : SubControllers()) sub->SetOptions(&set.DestOptions());
}

void T1ItemDestSetController::SetSourceSetOptions(TObject* options) {
  for (const auto& sub : SubControllers()) sub->SetSourceSetOptions(options);
}

void T1ItemDestSetController::SourceChanged() {
  for (const auto& sub : SubControllers()) sub->SourceChanged();
}

void T1ItemDestSetController::InitUIForSubControllers() {
  for (const auto& sub : SubControllers()) {
    // The sub-controllers share this controller's package.
    sub->Bind(Package());
    sub->SetOnChange([this](TObject* sender) { NotifyChanged(sender); });
  }
}

}  // namespace corvina
