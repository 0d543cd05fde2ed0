/*
 * Builds the statements of a load from a destination table description. Prepare must run after
 * SetTableStruct. It rebuilds the per-field records from the table's names, types, date formats
 * and NULL markers, derives unique parameter names, classifies fields as date, number or large
 * object, and computes each field's value expression. The statement builders only join those
 * prepared names and expressions with quoted column names, so they show the state of the last
 * Prepare; InsertParamSql, BatchParamSql and StatementForMode call Prepare themselves. The
 * database helper, created anew by each SetTableStruct, supplies quoting, qualified names,
 * escaping and the string-to-date function.
 */
#include "load/SqlCreator.h"

#include "base/Errors.h"
#include "base/Log.h"
#include "base/RttiUtil.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/SqlLexer.h"
#include "db/UniConnection.h"
#include "formats/DateFormatParser.h"
#include "formats/DateValue.h"
#include "load/SqlCreatorFields.h"
#include "load/SqlText.h"
#include "tables/TableStruct.h"

namespace corvina {

namespace {

// Names are cut to 28 characters before a suffix. MakeUniqueName keeps them within 30 with a
// 4-character suffix, an underscore and three digits: 26 + 4 = 30, and 28 + "_0" = 30 for a first
// name.
constexpr std::int32_t kParamNameChars = 28;
constexpr std::int32_t kParamNameMax = 30;
constexpr std::int32_t kParamSuffixWidth = 4;

}  // namespace

std::unique_ptr<TDBHelper> NewDBHelper(const std::string& kindOrProvider) {
  // An empty word, which also comes from a null table in SetTableStruct, gets the MySQL helper;
  // any other word goes to the factory after normalising.
  if (kindOrProvider.empty()) return std::make_unique<TMysqlDBHelper>();
  return TDBObjectFactory::CreateDBHelper(TDBKinds::Normalize(kindOrProvider));
}

TSqlCreator::TSqlCreator() : FNumberParser(std::make_unique<TNumberFormatParser>()) {}

TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct* tableStruct) {
  FTableStruct = tableStruct;
  FHelper = NewDBHelper(tableStruct != nullptr ? tableStruct->DBType() : std::string());
  // The new helper gets the connection already set, so SetConnection and SetTableStruct may be
  // called in either order.
  FHelper->SetConnection(FConnection);
}

void TSqlCreator::SetConnection(TUniConnection* connection) {
  FConnection = connection;
  // Before SetTableStruct there is no helper yet; the connection is kept and passed on when one is
  // created.
  if (FHelper) FHelper->SetConnection(connection);
}

// Keeps only the numeric names. ClassifyFields uses them only when the table has no field types,
// and then in place of the table's own number fields.
void TSqlCreator::SetNumericFieldsFromTypes(const TNameMap<TFieldType>& types) {
  FNumericFromTypes.Clear();
  for (const auto& [name, type] : types.Items()) {
    if (IsNumberType(type)) FNumericFromTypes.Add(name);
  }
}

void TSqlCreator::Prepare() {
  if (FTableStruct == nullptr) throw Error("TSqlCreator.Prepare: no table description");
  // The caches are cleared before the settings are resolved again below.
  FTableStruct->DateParser().ClearCaches();
  FFields.clear();
  // One record per field name, in table order; a field's index is its position here.
  FFields.resize(FTableStruct->FieldNames().size());
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    TFieldInfo& field = FFields[i];
    field.Name = FTableStruct->FieldNames()[i];
    field.Type = FTableStruct->FieldTypes().Value(field.Name, TFieldType::ftUnknown);
    field.Kind = BindKindOf(field.Type);
    field.DateSetting = FTableStruct->DateFormats().Value(field.Name);
    // The NULL marker is copied onto the field so that per-value checks by index need no map
    // lookup.
    if (const std::string* marker = FTableStruct->NullIfValues().Find(field.Name)) {
      field.HasNullMarker = true;
      field.NullMarker = *marker;
    }
    field.DateFormat = FTableStruct->DateParser().ResolveSetting(field.DateSetting);
  }
  // Names come first because expressions use them, and classification comes before expressions
  // because only date fields get a conversion expression.
  ComputeParamNames();
  ClassifyFields();
  ComputeExpressions();
}

// Example: "Order Date/Time" is cut at "/" to "Order Date", the blank becomes "_", and the result
// is "p_Order_Date_0".
std::string TSqlCreator::CleanParamName(const std::string& fieldName) {
  std::string name;
  name.reserve(fieldName.size() + 4);
  for (const char c : fieldName) {
    if (c == '\r' || c == '\n') continue;
    name += c;
  }
  const std::size_t slash = name.find('/');
  if (slash != std::string::npos) name.resize(slash);
  // Every character that cannot stand in a parameter name becomes "_" (blank, punctuation, "$").
  for (char& c : name) {
    if (!IsSqlNameChar(c) || c == '$') c = '_';
  }
  name = CutCharacters("p_" + name, kParamNameChars);
  return name + "_0";
}

// Example with 30 and 4: a 30-character name ending in "_001" keeps its first 26 characters, reads
// 1 from the cut tail and returns head + "_002". A name short enough to stay whole gets "_001"
// appended.
std::string TSqlCreator::MakeUniqueName(const std::string& name, std::int32_t maxLength, std::int32_t suffixWidth) {
  const std::size_t headChars = static_cast<std::size_t>(std::max(0, maxLength - suffixWidth));
  const std::string head = CutCharacters(name, headChars);
  std::int64_t counter = 1;
  // The counter continues only when the cut-off tail is "_" followed by an integer; any other tail
  // restarts at 1.
  if (head.size() < name.size()) {
    const std::string_view tail = std::string_view(name).substr(head.size());
    std::int64_t k = 0;
    if (tail.size() > 1 && tail.front() == '_' && ReadInt64(tail.substr(1), k)) counter = k + 1;
  }
  std::string digits = std::to_string(counter);
  const std::size_t width = static_cast<std::size_t>(std::max(1, suffixWidth - 1));
  // Zero-padded to suffixWidth - 1 digits: 1 becomes "001".
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return head + "_" + digits;
}

void TSqlCreator::ComputeParamNames() {
  TNameSet used;
  for (TFieldInfo& field : FFields) {
    std::string name = CleanParamName(field.Name);
    while (used.Contains(name)) name = MakeUniqueName(name, kParamNameMax, kParamSuffixWidth);
    used.Add(name);
    field.ParamName = std::move(name);
  }
}

void TSqlCreator::ClassifyFields() {
  FDateFields.Clear();
  FNumberFields.Clear();
  FLobFields.Clear();
  FHasBlobField = false;
  // Without field types, date fields are those with a date format setting and no field counts as a
  // large object.
  if (FTableStruct->FieldTypes().Empty()) {
    for (const auto& [name, format] : FTableStruct->DateFormats().Items()) FDateFields.Add(name);
    const TNameSet& numbers = FNumericFromTypes.Empty() ? FTableStruct->NumberFields() : FNumericFromTypes;
    for (const std::string& name : numbers.Names()) FNumberFields.Add(name);
  } else {
    for (const TFieldInfo& field : FFields) {
      if (IsDateTimeType(field.Type)) FDateFields.Add(field.Name);
      if (IsNumberType(field.Type)) FNumberFields.Add(field.Name);
      if (IsLargeObjectType(field.Type)) FLobFields.Add(field.Name);
      if (IsBlobType(field.Type)) FHasBlobField = true;
    }
  }
  for (TFieldInfo& field : FFields) {
    field.IsDate = FDateFields.Contains(field.Name);
    field.IsNumber = FNumberFields.Contains(field.Name);
    field.IsLob = FLobFields.Contains(field.Name);
    // The notation is reset so that it is classified again from the field's first value after each
    // Prepare.
    field.NumberFormat = TNumberFormat::nfUndefined;
  }
}

void TSqlCreator::ComputeExpressions() {
  TNameSet used;
  // All field parameter names are reserved first, so a format parameter never takes a name a later
  // field uses.
  for (const TFieldInfo& field : FFields) used.Add(field.ParamName);
  for (TFieldInfo& field : FFields) {
    field.FormatParamName.clear();
    // Only date fields that are not large objects get a conversion expression; every other field
    // is its bare placeholder, such as ":p_Name_0".
    field.Expression = (field.IsDate && !field.IsLob) ? DateExpression(field, used) : ":" + field.ParamName;
  }
}

std::string TSqlCreator::DateExpression(TFieldInfo& field, TNameSet& usedNames) const {
  // Without field types every date field converts as a datetime.
  const TFieldType type = FTableStruct->FieldTypes().Empty() ? TFieldType::ftDateTime : field.Type;
  const std::string format = TrimCopy(FTableStruct->DateParser().ToSqlFormat(field.DateSetting));
  const std::string placeholder = ":" + field.ParamName;
  // Example: parameter "p_Due_0" gets the format parameter "p_Due_0_f" and the expression helper
  // function + "(:p_Due_0,:p_Due_0_f)".
  if (field.DateFormat.DetectPerRecord) {
    // Each value brings its own format, so the format is a parameter too.
    std::string name = CutCharacters(field.ParamName, kParamNameChars) + "_f";
    while (usedNames.Contains(name)) name = MakeUniqueName(name, kParamNameMax, kParamSuffixWidth);
    usedNames.Add(name);
    field.FormatParamName = name;
    return FHelper->GetStringToDateFunction(type) + "(" + placeholder + ",:" + name + ")";
  }
  // With no format or automatic detection the placeholder stands alone, and the value is sent as
  // ParamValue prepares it.
  if (format.empty() || SameTextAscii(format, TTableStruct::kAutoDetect)) return placeholder;
  // A format holding the parameter token is an expression template. It is checked first, and only
  // its first token is replaced by the placeholder.
  if (format.find(kParamNameToken) != std::string::npos) {
    CheckExpressionTemplate(field.Name, format);
    // Templates come from session files: the job log shows what runs on the server.
    TLog::GetLogger("cmdline").Info("Expression template of field " + field.Name + ": " + format);
    std::string expression = format;
    expression.replace(expression.find(kParamNameToken), std::string_view(kParamNameToken).size(), placeholder);
    return expression;
  }
  // A fixed format becomes an escaped string literal as the conversion function's second argument.
  return FHelper->GetStringToDateFunction(type) + "(" + placeholder + ",'" + EscapeText(format) + "')";
}

// ---- statements -------------------------------------------------------------------------------

std::string TSqlCreator::QuoteName(const std::string& name) const { return FHelper->QuoteName(name); }

std::string TSqlCreator::QualifiedTableName() const {
  return FHelper->QualifiedName(FTableStruct->SchemaName(), FTableStruct->TableName());
}

std::string TSqlCreator::InsertParamSql() {
  Prepare();
  return InsertSql();
}

std::string TSqlCreator::InsertSql() const {
  std::string prefix;
  std::string rowTemplate;
  InsertSqlParts(prefix, rowTemplate);
  // Example: prefix "...  values" and template "\r\n (:p_a_0) " give "...  values (:p_a_0) ".
  return prefix + rowTemplate.substr(2);  // without the CR LF the template starts with
}

void TSqlCreator::InsertSqlParts(std::string& prefix, std::string& rowTemplate) const {
  std::string names;
  std::string values;
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    if (i > 0) {
      names += ',';
      values += ',';
    }
    names += QuoteName(FFields[i].Name);
    values += FFields[i].Expression;
  }
  // Column names and value expressions are in field order, so position i of each list belongs to
  // field i.
  prefix = "insert into " + QualifiedTableName() + " (" + names + ") " + "\r\n" + "  values";
  rowTemplate = "\r\n (" + values + ") ";
}

// The field matching the update key, compared case-insensitively, is left out of SET and used in
// the WHERE clause.
std::string TSqlCreator::UpdateSql() const {
  const std::string& key = FTableStruct->UpdateKey();
  std::string sets;
  const TFieldInfo* keyField = nullptr;
  for (const TFieldInfo& field : FFields) {
    if (SameTextAscii(field.Name, key)) {
      keyField = &field;
      continue;
    }
    sets += QuoteName(field.Name) + "=" + field.Expression + ",";
  }
  // Removes the comma left after the last assignment.
  if (!sets.empty()) sets.pop_back();
  std::string sql = "update " + QualifiedTableName() + " set " + sets + "\r\n";
  if (keyField != nullptr) sql += "where " + QuoteName(keyField->Name) + "=" + keyField->Expression + " ";
  return sql;
}

// The key field is inserted but not updated. Each non-key expression appears twice, once in VALUES
// and once in the update list.
std::string TSqlCreator::UpsertSql() const {
  const std::string& key = FTableStruct->UpdateKey();
  std::string names;
  std::string values;
  std::string updates;
  for (const TFieldInfo& field : FFields) {
    if (!names.empty()) {
      names += ',';
      values += ',';
    }
    names += QuoteName(field.Name);
    values += field.Expression;
    if (SameTextAscii(field.Name, key)) continue;
    if (!updates.empty()) updates += ',';
    updates += QuoteName(field.Name) + "=" + field.Expression;
  }
  return "INSERT INTO " + QualifiedTableName() + " (" + names + ")" + "\r\n" + "VALUES (" + values + ")" + "\r\n" +
         "ON DUPLICATE KEY UPDATE " + updates;
}

void TSqlCreator::BatchSqlParts(std::string& prefix, std::string& rowTemplate, std::string& suffix) const {
  // The load type is compared in lower case; any value other than "update" or "upsert" builds a
  // plain insert.
  const std::string mode = LowerAscii(FTableStruct->LoadType());
  suffix.clear();
  if (mode == "update") {
    prefix.clear();
    // An update has no prefix or suffix: the whole statement is the row template.
    rowTemplate = UpdateSql();
    return;
  }
  InsertSqlParts(prefix, rowTemplate);
  if (mode != "upsert") return;
  std::string updates;
  for (const TFieldInfo& field : FFields) {
    if (SameTextAscii(field.Name, FTableStruct->UpdateKey())) continue;
    if (!updates.empty()) updates += ',';
    // VALUES(name) reuses the row's inserted value instead of repeating its parameter.
    updates += QuoteName(field.Name) + "=VALUES(" + QuoteName(field.Name) + ")";
  }
  suffix = "\r\nON DUPLICATE KEY UPDATE " + updates;
}

std::string TSqlCreator::BatchParamSql() {
  Prepare();
  std::string prefix;
  std::string rowTemplate;
  std::string suffix;
  BatchSqlParts(prefix, rowTemplate, suffix);
  // An update template begins with "update", not CR LF, so it is returned whole.
  if (prefix.empty()) return rowTemplate;
  return prefix + rowTemplate.substr(2) + suffix;  // the template starts with CR LF
}

std::string TSqlCreator::StatementForMode() {
  Prepare();
  const std::string mode = LowerAscii(FTableStruct->LoadType());
  if (mode == "update") return UpdateSql();
  if (mode == "upsert") return UpsertSql();
  return InsertSql();
}

std::string TSqlCreator::TruncateSql() const { return "truncate table " + QualifiedTableName(); }

std::string TSqlCreator::DeleteAllSql() const { return "delete from " + QualifiedTableName(); }

// ---- fields -----------------------------------------------------------------------------------

const TSqlCreator::TFieldInfo& TSqlCreator::Field(std::int32_t fieldIndex) const {
  // Negative indexes and indexes at or beyond the field count raise instead of reading out of
  // range.
  if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= FFields.size()) {
    throw Error("TSqlCreator: field index " + std::to_string(fieldIndex) + " out of range");
  }
  return FFields[static_cast<std::size_t>(fieldIndex)];
}

TSqlCreator::TFieldInfo& TSqlCreator::Field(std::int32_t fieldIndex) {
  // Shares the range check of the const overload.
  return const_cast<TFieldInfo&>(static_cast<const TSqlCreator*>(this)->Field(fieldIndex));
}

std::int32_t TSqlCreator::FieldCount() const { return static_cast<std::int32_t>(FFields.size()); }
const std::string& TSqlCreator::FieldName(std::int32_t fieldIndex) const { return Field(fieldIndex).Name; }
const std::string& TSqlCreator::ParamName(std::int32_t fieldIndex) const { return Field(fieldIndex).ParamName; }
TFieldType TSqlCreator::FieldType(std::int32_t fieldIndex) const { return Field(fieldIndex).Type; }
const std::string& TSqlCreator::ValueExpression(std::int32_t fieldIndex) const { return Field(fieldIndex).Expression; }
const std::string& TSqlCreator::FormatParamName(std::int32_t fieldIndex) const {
  return Field(fieldIndex).FormatParamName;
}
bool TSqlCreator::IsDateField(std::int32_t fieldIndex) const { return Field(fieldIndex).IsDate; }
bool TSqlCreator::IsNumberField(std::int32_t fieldIndex) const { return Field(fieldIndex).IsNumber; }
bool TSqlCreator::IsLobField(std::int32_t fieldIndex) const { return Field(fieldIndex).IsLob; }
bool TSqlCreator::HasLobFields() const { return !FLobFields.Empty(); }

// Looks the marker up in the table's current map on each call; the index overload uses the copy
// made by Prepare. Both compare case-insensitively.
bool TSqlCreator::IsNullMarker(const std::string& fieldName, std::string_view value) const {
  const std::string* marker = FTableStruct->NullIfValues().Find(fieldName);
  return marker != nullptr && SameTextAscii(*marker, value);
}

bool TSqlCreator::IsNullMarker(std::int32_t fieldIndex, std::string_view value) const {
  const TFieldInfo& field = Field(fieldIndex);
  return field.HasNullMarker && SameTextAscii(field.NullMarker, value);
}

bool TSqlCreator::IsBlankDate(std::string_view value) { return corvina::IsBlankDate(value); }

}  // namespace corvina
