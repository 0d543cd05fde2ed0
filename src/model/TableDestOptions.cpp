/*
 * Persists and applies a database-table destination. The schema and table options each save and
 * load their own keys, and the table destination adds a "DestFields" list of the mapped fields
 * with their date formats and NULL texts. Changed rebuilds the table structure from these settings
 * and reads the live table only when connected. PrepareConvert requires a table name and a
 * connected destination, rebuilds, checks the update key and then chooses a writer. The writer is
 * a SQL-file writer when saving to SQL with a file name, otherwise a database writer from the
 * convert factory, and either one is bound to the same table structure.
 */
#include "model/TableDestOptions.h"

#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "load/DBConvertObjectFactory.h"
#include "load/DBWriter.h"
#include "load/SqlWriter.h"
#include "platform/IniFile.h"

namespace corvina {

namespace {

constexpr const char* kDestSchemaKey = "DestSchema";
constexpr const char* kSchemaKey = "Schema";
constexpr const char* kDestTableKey = "DestTable";
constexpr const char* kTableKey = "Table";
constexpr const char* kLoadTypeKey = "LoadType";
constexpr const char* kUpdateKeyKey = "UpdateKey";
constexpr const char* kSaveToSqlKey = "SaveToSql";
constexpr const char* kSaveToSqlFileKey = "SaveToSqlFile";
constexpr const char* kSqlToSqlEncodingKey = "SqlToSqlEncoding";
constexpr const char* kDestFieldsKey = "DestFields";
constexpr const char* kFieldsKey = "Fields";
constexpr const char* kConnectionsKey = "Connections";
// Not one of kLoadTypes, so LoadTypeNumber gives -1 for it and SaveToFile writes no LoadType key
// for it.
constexpr const char* kStructOnly = "Struct Only";
// The order is the stored number: 0 Append, 1 Replace, 2 Update, 3 Upsert; reordering would change
// the meaning of saved session files.
constexpr const char* kLoadTypes[] = {TDestTableOptions::kAppend, TDestTableOptions::kReplace,
                                      TDestTableOptions::kUpdate, TDestTableOptions::kUpsert};

std::string MapText(const TNameMap<std::string>& map) {
  std::vector<std::string> lines;
  // Used by IsSame, which compares maps as this text, so two maps are equal only when their
  // entries come out in the same order.
  for (const auto& [name, value] : map.Items()) lines.push_back(name + "=" + value);
  return JoinText(lines, "\r\n");
}

// The column type is only informative in "DestFields" (it is ignored on loading), so the
// characters that would split the entry are left out of it.
std::string TypeForFieldList(std::string type) {
  // For example "dec|10#2" becomes "dec102".
  std::erase_if(type, [](char c) { return c == '|' || c == '#'; });
  return type;
}

std::string MappingErrorText(const std::string& field, const std::string& what, const std::string& separators) {
  return "Cannot save the field mapping: the " + what + " of field \"" + field + "\" holds " + separators +
         ", which separate the entries of \"DestFields\" in the session file";
}

}  // namespace

// ---- TDestSchemaOptions ----

void TDestSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  TIniFile ini(model_ini::FullPath(fileName));
  model_ini::WriteText(ini, section, kDestSchemaKey, DestSchema);
}

void TDestSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(model_ini::FullPath(fileName));
  DestSchema = model_ini::ReadText(ini, section, kDestSchemaKey, kSchemaKey);
}

bool TDestSchemaOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TDestSchemaOptions*>(&other);
  return o != nullptr && DestSchema == o->DestSchema;
}

// ---- TDestTableOptions ----

int TDestTableOptions::LoadTypeNumber(const std::string& loadType) {
  // Any other text not in kLoadTypes gives -1.
  if (loadType.empty()) return 0;  // an empty load type loads as "Append"
  for (int i = 0; i < 4; ++i) {
    if (loadType == kLoadTypes[i]) return i;
  }
  return -1;
}

void TDestTableOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  TIniFile ini(model_ini::FullPath(fileName));
  model_ini::WriteText(ini, section, kDestTableKey, DestTable);
  const int loadType = LoadTypeNumber(LoadType);
  // For a load type of -1, any LoadType key already in the file is left as it was.
  if (loadType >= 0) ini.WriteInteger(section, kLoadTypeKey, loadType);
  // The key is always read back, so a key kept from an earlier save must not outlive this one.
  if (LoadType == kUpdate || LoadType == kUpsert || !UpdateKey.empty()) {
    model_ini::WriteText(ini, section, kUpdateKeyKey, UpdateKey);
  } else {
    ini.DeleteKey(section, kUpdateKeyKey);
  }
  ini.WriteBool(section, kSaveToSqlKey, SaveToSql);
  model_ini::WriteText(ini, section, kSaveToSqlFileKey, SaveToSqlFile);
  model_ini::WriteText(ini, section, kSqlToSqlEncodingKey, SqlToSqlEncoding);
  // One connection is the default on loading, so it is stored by removing the key.
  if (Connections != 1) {
    ini.WriteInteger(section, kConnectionsKey, Connections);
  } else {
    ini.DeleteKey(section, kConnectionsKey);
  }
}

void TDestTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(model_ini::FullPath(fileName));
  DestTable = model_ini::ReadText(ini, section, kDestTableKey, kTableKey);
  // The stored number is read within 0..3 with Append as the default and picks the name from
  // kLoadTypes.
  LoadType = kLoadTypes[model_ini::ReadIntInRange(ini, section, kLoadTypeKey, 0, 0, 3)];
  UpdateKey = model_ini::ReadText(ini, section, kUpdateKeyKey);
  SaveToSql = model_ini::ReadBool(ini, section, kSaveToSqlKey, false);
  SaveToSqlFile = model_ini::ReadText(ini, section, kSaveToSqlFileKey);
  SqlToSqlEncoding = model_ini::ReadText(ini, section, kSqlToSqlEncodingKey);
  // A missing key gives one connection, and values are read within 1..kMaxConnections.
  Connections = model_ini::ReadIntInRange(ini, section, kConnectionsKey, 1, 1, kMaxConnections);
}

bool TDestTableOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TDestTableOptions*>(&other);
  return o != nullptr && DestTable == o->DestTable && LoadType == o->LoadType && UpdateKey == o->UpdateKey &&
         SaveToSql == o->SaveToSql && SaveToSqlFile == o->SaveToSqlFile && SqlToSqlEncoding == o->SqlToSqlEncoding &&
         Connections == o->Connections;
}

// ---- TTableDestOptions ----

TTableDestOptions::TTableDestOptions()
    : FDateFormatMatcher([this] { return &FTableStruct.DateParser(); },
                         [this](const std::string& name) { return FTableStruct.IsDateField(name); }) {}

TTableDestOptions::~TTableDestOptions() = default;

void TTableDestOptions::SetDestFactory(TDBObjectFactory* factory) {
  FFactory = factory;
  // Unlike SetDestConnection, this overwrites a schema already set, and only when the factory's
  // connection is live and the factory has a dictionary.
  if (factory == nullptr || factory->Connection() == nullptr || !factory->Connection()->Connected()) return;
  if (TDBDictionary* dictionary = factory->Dictionary()) FSchemaOptions.DestSchema = dictionary->DefaultSchema();
}

void TTableDestOptions::SetDestConnection(TUniConnection* connection) {
  FConnection = connection;
  if (connection != nullptr && connection->Connected() && FSchemaOptions.DestSchema.empty()) {
    FSchemaOptions.DestSchema = connection->Database();
  }
}

TDBObjectFactory* TTableDestOptions::Factory() const { return FFactory; }

TUniConnection* TTableDestOptions::DestConnection() const {
  // A connection set directly wins over the factory's; BindTableStruct follows the same
  // precedence.
  if (FConnection != nullptr) return FConnection;
  TDBObjectFactory* factory = Factory();
  return factory != nullptr ? factory->Connection() : nullptr;
}

void TTableDestOptions::BindTableStruct() {
  if (FConnection != nullptr) {
    FTableStruct.SetConnection(FConnection);
  } else if (TDBObjectFactory* factory = Factory()) {
    FTableStruct.SetFactory(factory);
  }
}

void TTableDestOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  FSchemaOptions.SaveToFile(fileName, section);
  FTableOptions.SaveToFile(fileName, section);
  TIniFile ini(model_ini::FullPath(fileName));
  // Written after the schema and table options into the same section; each writer opens the file
  // by itself.
  model_ini::WriteText(ini, section, kDestFieldsKey, DestFieldsText());
}

void TTableDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  FSchemaOptions.LoadFromFile(fileName, section);
  FTableOptions.LoadFromFile(fileName, section);
  const TMyIniFile ini(model_ini::FullPath(fileName));
  ParseDestFields(model_ini::ReadText(ini, section, kDestFieldsKey, kFieldsKey));
}

std::string TTableDestOptions::DestFieldsText() const {
  std::string text;
  for (std::size_t i = 0; i < MappedFields.size(); ++i) {
    const std::string& name = MappedFields[i];
    if (i > 0) text += "|";
    // For example field "ID" of type "int" with no date format and NULL text "N/A" gives
    // "ID#int##N/A", and entries are joined by "|".
    text += name + "#" + TypeForFieldList(FTableStruct.FieldDBTypes().Value(name)) + "#" + DateFormats.Value(name) +
            "#" + NullIfValues.Value(name);
  }
  return text;
}

void TTableDestOptions::ParseDestFields(const std::string& text) {
  // An empty list leaves the current mapping untouched.
  if (text.empty()) return;
  char separator = '#';
  // Lists without '#' are split on the first ',' or '*' they hold, for example "ID,int,,N/A" is
  // split on ','; a list with none of these keeps '#' and each entry stays one part.
  if (text.find('#') == std::string::npos) {
    const std::size_t other = text.find_first_of(",#*");
    if (other != std::string::npos) separator = text[other];
  }
  std::vector<std::string> fields;
  TNameMap<std::string> dateFormats;
  TNameMap<std::string> nullIfValues;
  for (const std::string& entry : SplitText(text, '|')) {
    const std::vector<std::string> parts = SplitText(entry, separator);
    // The mapping is assigned only after every entry parses, so a bad entry raises and leaves the
    // previous mapping unchanged.
    if (parts.size() < 3) throw Error("TTableDestOptions.LoadFromFile, Parse Fields Error.");
    const std::string& name = parts[0];
    // A three-part entry is name, type and NULL text; with four or more parts the third is the
    // date format and the fourth the NULL text. The type part is never read.
    const std::string& dateFormat = parts.size() == 3 ? std::string() : parts[2];
    const std::string& nullText = parts.size() == 3 ? parts[2] : parts[3];
    fields.push_back(name);
    if (!dateFormat.empty()) dateFormats.Set(name, dateFormat);
    if (!nullText.empty()) nullIfValues.Set(name, nullText);
  }
  MappedFields = std::move(fields);
  DateFormats = std::move(dateFormats);
  NullIfValues = std::move(nullIfValues);
}

void TTableDestOptions::CheckSavable() const {
  for (const std::string& name : MappedFields) {
    // Field names also may not hold ',', since a list without '#' is split on ','; date formats
    // and NULL texts are checked only for '|' and '#'.
    if (name.find_first_of("|#,") != std::string::npos) {
      throw Error("Cannot save the field mapping: the field name \"" + name +
                  "\" holds \"|\", \"#\" or \",\", which separate the entries of \"DestFields\" in the session file");
    }
    if (DateFormats.Value(name).find_first_of("|#") != std::string::npos) {
      throw Error(MappingErrorText(name, "date format", "\"|\" or \"#\""));
    }
    if (NullIfValues.Value(name).find_first_of("|#") != std::string::npos) {
      throw Error(MappingErrorText(name, "NULL text", "\"|\" or \"#\""));
    }
  }
}

bool TTableDestOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTableDestOptions*>(&other);
  // Mapped fields are compared as joined text, so the same fields in another order differ.
  return o != nullptr && FSchemaOptions.IsSame(o->FSchemaOptions) && FTableOptions.IsSame(o->FTableOptions) &&
         JoinText(MappedFields, "\r\n") == JoinText(o->MappedFields, "\r\n") &&
         MapText(DateFormats) == MapText(o->DateFormats) && MapText(NullIfValues) == MapText(o->NullIfValues);
}

void TTableDestOptions::Changed() {
  // Cleared first, so a blank table name leaves an empty structure.
  FTableStruct.ClearStruct();
  const std::string table = Trimmed(FTableOptions.DestTable);
  if (table.empty()) return;
  FTableStruct.SetSchemaName(Trimmed(FSchemaOptions.DestSchema));
  FTableStruct.SetTableName(table);
  FTableStruct.SetLoadType(FTableOptions.LoadType);
  FTableStruct.SetUpdateKey(FTableOptions.UpdateKey);
  FTableStruct.SetConnections(FTableOptions.Connections);
  BindTableStruct();
  // Without a destination connection (a session edited or checked offline) there is no table to
  // read; preparing an item insists on one.
  const TUniConnection* connection = DestConnection();
  if (connection != nullptr && connection->Connected()) FTableStruct.FillStruct();
  // With a mapping, its field names, date formats and NULL texts replace what was read from the
  // table; with none, the structure keeps what FillStruct read.
  if (!MappedFields.empty()) {
    FTableStruct.SetFieldNames(MappedFields);
    FTableStruct.DateFormats() = DateFormats;
    FTableStruct.NullIfValues() = NullIfValues;
  }
}

std::string TTableDestOptions::Describe() const {
  std::vector<std::string> dbTypes;
  for (const auto& [name, type] : FTableStruct.FieldDBTypes().Items()) dbTypes.push_back(name + "=" + type);
  return TDataConvertModel::Describe() + "\r\n" + "Dest Selected Field Type:" + "\r\n" +
         JoinText(FTableStruct.FieldTypeNames(), "\r\n") + "\r\n" + "Dest All Field DB Type:" + "\r\n" +
         JoinText(dbTypes, "\r\n");
}

void TTableDestOptions::CheckUpdateKey() const {
  // Only the "Update" load type is checked here.
  if (FTableOptions.LoadType != TDestTableOptions::kUpdate) return;
  const std::string table = Description();
  const std::string& key = FTableOptions.UpdateKey;
  if (Trimmed(key).empty()) {
    throw Error("The load type \"Update\" needs an update key, and none is set for table " + table +
                ": without one every source row would overwrite the whole table");
  }
  for (const std::string& name : FTableStruct.FieldNames()) {
    // Compared case-insensitively against the structure's field names, which after Changed are the
    // mapped fields when any are mapped.
    if (SameTextAscii(name, key)) return;
  }
  throw Error("The load type \"Update\" needs its update key among the mapped fields: \"" + key +
              "\" is not mapped to a field of table " + table);
}

void TTableDestOptions::PrepareConvert() {
  // The order matters: Changed needs the connection to read the live table, CheckUpdateKey needs
  // the rebuilt field names, and the writer binds to the rebuilt structure.
  if (Trimmed(FTableOptions.DestTable).empty()) throw Error("No destination table is set");
  const TUniConnection* connection = DestConnection();
  if (connection == nullptr || !connection->Connected()) {
    throw Error("Not connected to the destination database of table " + Description());
  }
  Changed();
  CheckUpdateKey();
  ChooseWriter();
}

void TTableDestOptions::CreateWriters() {
  // SaveToSql without a file name falls through to the database writer.
  if (FTableOptions.SaveToSql && !FTableOptions.SaveToSqlFile.empty()) {
    auto writer = std::make_unique<TSqlWriter>();
    writer->SetFileName(FTableOptions.SaveToSqlFile);
    writer->SetEncoding(FTableOptions.SqlToSqlEncoding);
    writer->SetTableStruct(&FTableStruct);
    FSqlWriter = std::move(writer);
    return;
  }
  TDBConvertObjectFactory convertFactory;
  convertFactory.SetConnection(DestConnection());
  FDBWriter = convertFactory.CreateWriter();
  auto* dbWriter = dynamic_cast<TDBWriter*>(FDBWriter.get());
  // The convert factory may return any writer, but only a TDBWriter can be bound to the table
  // structure.
  if (dbWriter == nullptr) throw Error("The destination writer " + FDBWriter->ClassName() + " is no table writer");
  dbWriter->SetTableStruct(&FTableStruct);
}

void TTableDestOptions::FreeWriters() {
  TDestOptions::FreeWriters();
  FDBWriter.reset();
  FSqlWriter.reset();
}

void TTableDestOptions::ChooseWriter() {
  // The earlier writers and the base class's writer state are released before new ones are made,
  // so repeated PrepareConvert calls hold only one writer.
  FreeWriters();
  CreateWriters();
  // When both could exist, the SQL writer is the one used.
  SetDataWriter(FSqlWriter ? FSqlWriter.get() : FDBWriter.get());
}

bool TTableDestOptions::TransfersData() const { return FTableOptions.LoadType != kStructOnly; }

std::string TTableDestOptions::Title() const {
  std::string name;
  if (TDBObjectFactory* factory = Factory()) {
    // The name stays empty without a factory or a logon, giving "DB: , Table: …".
    if (const TDBLogon* logon = factory->Logon()) name = logon->DisplayName();
  }
  return "DB: " + name + ", Table: " + Description();
}

std::string TTableDestOptions::ItemName() const { return Trimmed(FTableOptions.DestTable); }

std::string TTableDestOptions::Description() const {
  const std::string table = ItemName();
  const std::string schema = Trimmed(FSchemaOptions.DestSchema);
  // Without a table name the description is empty, whatever the schema.
  if (table.empty()) return {};
  return schema.empty() ? table : schema + "." + table;
}

void TTableDestOptions::UseAllFields() {
  MappedFields = FTableStruct.AllFieldNames();
  DateFormats.Clear();
  NullIfValues.Clear();
  for (const std::string& name : MappedFields) {
    // Only date fields get a format, the automatic one; other fields start with no date format and
    // no NULL text.
    if (FTableStruct.IsDateField(name)) DateFormats.Set(name, TTableStruct::kAutoDetect);
  }
}

}  // namespace corvina
