/*
 * Resolves a session's types to concrete classes and builds them by qualified name through the
 * runtime type utility. A product subclass fills the extension, file-setting and class tables;
 * lookups then go from a file's section or extension to type options, from those to the session
 * kind or destination type, and from type and role to a registered class name. Sessions come only
 * from a hook the session module installs, so asking for one raises until that hook is set.
 * Executors and outputers are built directly here.
 */
#include "app/SessionObjectFactory.h"

#include <filesystem>

#include "app/App.h"
#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "base/TextUtil.h"
#include "engine/Outputer.h"
#include "model/ConvertTypeOptions.h"
#include "platform/IniFile.h"
#include "run/IterativeConverter.h"
#include "run/SessionExecutor.h"

namespace corvina {

namespace {

// Prefix of the error messages, so a failure names the factory and the operation.
constexpr const char* kFactory = "TConvertSessionObjectFactory.";
// Passed as a construction word to the set classes, so one class serves both the N-to-1 and the
// N-to-N kind.
constexpr const char* kNTo1 = "SetTypeNTo1";
constexpr const char* kNToN = "SetTypeNToN";

enum class TSessionKind { OneToOne, NToOne, NToN };

// Takes a full class name with its "T"; the optional words go to CreateObject along with the
// qualified name.
std::unique_ptr<TObject> CreateClass(const std::string& className, const std::vector<std::string>& words = {}) {
  return TRttiUtil::CreateObject(TRttiUtil::QualifiedNameOfClass(className), words);
}

// A class of the registration tables, named without its "T".
std::unique_ptr<TObject> CreateBareName(const std::string& bareName) {
  return TRttiUtil::CreateObject(TRttiUtil::QualifiedName(bareName));
}

Error KindError(const char* operation, const TConvertTypeOptions& typeOptions) {
  return Error(std::string(kFactory) + operation + " Error ConvertTypeOptions: " + typeOptions.DescribeTypes());
}

// Checks 1-to-1 first, then N-to-1, then N-to-N; the first that holds wins, and options fitting
// none raise the kind error naming the operation.
TSessionKind KindOf(const TConvertTypeOptions& typeOptions, const char* operation) {
  if (typeOptions.IsOneToOne()) return TSessionKind::OneToOne;
  if (typeOptions.IsNToOne()) return TSessionKind::NToOne;
  if (typeOptions.IsNToN()) return TSessionKind::NToN;
  throw KindError(operation, typeOptions);
}

// The destination type of an export session that lets the user pick the file type. "DestType"
// of the export section is the placeholder itself in a set session, so that one counts as empty too.
std::string ExportFileType(const std::string& fileName) {
  // The file is opened by absolute path, so a relative name resolves against the current
  // directory.
  const TMyIniFile ini(std::filesystem::absolute(fileName).string());
  std::string type = ini.ReadString("Unload", "DestType", "");
  // Example: DestType "SelectFileSet" and FileType "csv" give "csv", which upper-cases to "CSV"
  // and returns "Txt"; any other type comes back exactly as read.
  if (type.empty() || type == "SelectFile" || type == "SelectFileSet") type = ini.ReadString("Unload", "FileType", "");
  return UpperAscii(type) == "CSV" ? "Txt" : type;
}

}  // namespace

// One hook set for the whole process, shared by every factory instance.
TSessionLayerHooks& TConvertSessionObjectFactory::Hooks() {
  static TSessionLayerHooks hooks;
  return hooks;
}

void TConvertSessionObjectFactory::RaiseKindError(const char* operation, const TConvertTypeOptions& typeOptions) {
  throw KindError(operation, typeOptions);
}

// ---- tables ----

void TConvertSessionObjectFactory::AddExtension(const std::string& extension, const std::string& convertType) {
  // A vector, not a map: a repeated extension is kept, and both lookups return the first matching
  // entry.
  FExtensionMap.emplace_back(extension, convertType);
}

void TConvertSessionObjectFactory::AddFileSetting(const std::string& convertType, const TSessionFileSetting& setting) {
  // A second setting for the same convert type replaces the first.
  FFileSettings[convertType] = setting;
}

void TConvertSessionObjectFactory::AddSourceClass(const std::string& role, const std::string& sourceType,
                                                  const std::string& className) {
  FSourceClasses[role].emplace_back(sourceType, className);
}

void TConvertSessionObjectFactory::AddDestClass(const std::string& role, const std::string& destType,
                                                const std::string& className) {
  FDestClasses[role].emplace_back(destType, className);
}

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
  // Compares the extension with its dot and with case kept, so "a.LDR" does not match ".ldr"; a
  // name without an extension gives an empty string, which matches only an empty registered one.
  const std::string extension = std::filesystem::path(fileName).extension().string();
  for (const auto& [ext, convertType] : FExtensionMap) {
    if (ext == extension) return true;
  }
  return false;
}

std::string TConvertSessionObjectFactory::ConvertTypeOfExtension(const std::string& extension) const {
  for (const auto& [ext, convertType] : FExtensionMap) {
    if (SameTextAscii(ext, extension)) return convertType;
  }
  return {};
}

TSessionFileSetting TConvertSessionObjectFactory::GetFileSetting(const std::string& convertType) const {
  const auto it = FFileSettings.find(convertType);
  return it == FFileSettings.end() ? TSessionFileSetting{} : it->second;
}

namespace {

// Finds the class registered for a type within a role's list; the operation and type word only
// shape the error messages.
std::string TypeClass(const std::map<std::string, TConvertSessionObjectFactory::TTypeClassList>& classes,
                      const std::string& type, const std::string& role, const char* operation, const char* typeWord) {
  const auto list = classes.find(role);
  const std::string tail = std::string(typeWord) + "/ClassType: " + type + "/" + role;
  if (list == classes.end()) {
    throw Error(std::string(kFactory) + operation + " TryGetValue False Error " + tail);
  }
  // Csv and Tsv sources share the Txt classes; the comparison ignores case, so a registered "txt"
  // row would also match.
  const std::string key = (type == "Csv" || type == "Tsv") ? "Txt" : type;
  for (const auto& [registeredType, className] : list->second) {
    // A row with an empty class name is passed over, so a later row for the same type can still
    // supply one; no match raises the Result Empty error.
    if (SameTextAscii(registeredType, key) && !className.empty()) return className;
  }
  throw Error(std::string(kFactory) + operation + " Result Empty Error " + tail);
}

}  // namespace

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& sourceType,
                                                             const std::string& role) const {
  return TypeClass(FSourceClasses, sourceType, role, "GetSourceTypeClass", "SourceType");
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& destType, const std::string& role) const {
  return TypeClass(FDestClasses, destType, role, "GetDestTypeClass", "DestType");
}

// ---- sessions, executors, outputers ----

std::unique_ptr<TConvertTypeOptions> TConvertSessionObjectFactory::SessionTypeOptions(
    const std::string& fileName) const {
  auto typeOptions = TConvertTypeOptions::CreateFromFile(fileName);
  if (!typeOptions) {
    // When the file yields no options the extension decides; an unregistered extension passes an
    // empty convert type to CreateFromConvertType.
    typeOptions = TConvertTypeOptions::CreateFromConvertType(
        ConvertTypeOfExtension(std::filesystem::path(fileName).extension().string()));
  }
  // Export sessions that let the user choose the file type store a placeholder; it is replaced by
  // the type read from the file, with "Set" appended for set sessions, so "SelectFileSet" with
  // FileType "CSV" becomes "TxtSet".
  if (typeOptions->DestType == "SelectFile") {
    typeOptions->DestType = ExportFileType(fileName);
  } else if (typeOptions->DestType == "SelectFileSet") {
    typeOptions->DestType = ExportFileType(fileName) + "Set";
  }
  return typeOptions;
}

namespace {

// Sessions are handled through their base here, so that this file needs nothing of the session
// module but its header.
std::unique_ptr<TConvertSession> AsConvertSession(std::unique_ptr<TTaskSession> session) {
  // Ownership moves from the base pointer to the derived one; the hook's contract is that the
  // session it builds is a TConvertSession.
  return std::unique_ptr<TConvertSession>(static_cast<TConvertSession*>(session.release()));
}

}  // namespace

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::CreateSession(
    std::unique_ptr<TConvertTypeOptions> typeOptions) {
  // Checked on every call because the hook is installed only when the session module registers its
  // classes.
  if (!Hooks().NewSession) throw Error("Sessions are not available in this build");
  // Looked up before the options are moved into the hook, since the move leaves typeOptions empty.
  const TSessionFileSetting setting = GetFileSetting(typeOptions->ConvertType);
  return AsConvertSession(Hooks().NewSession(std::move(typeOptions), setting, *this));
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::LoadSession(const std::string& fileName) {
  if (!Hooks().NewSession) throw Error("Sessions are not available in this build");
  auto typeOptions = SessionTypeOptions(fileName);
  const TSessionFileSetting setting = GetFileSetting(typeOptions->ConvertType);
  std::unique_ptr<TTaskSession> session = Hooks().NewSession(std::move(typeOptions), setting, *this);
  // The session is built from the type options first and then reads the rest of its state from the
  // same file.
  session->LoadFromFile(fileName);
  return AsConvertSession(std::move(session));
}

std::unique_ptr<TSessionExecutor> TConvertSessionObjectFactory::CreateExecutor(const std::string& fileName) {
  (void)fileName;
  // The file name is not used; every executor is configured alike from IsWindowedRun and
  // ProgressStepCap and reports pending errors through ShowPendingErrors.
  auto executor = std::make_unique<TConvertSessionExecutor>();
  executor->SetWindowed(IsWindowedRun());
  executor->Converter().SetProgressStepCap(ProgressStepCap());
  executor->SetPendingErrorsReporter(&ShowPendingErrors);
  return executor;
}

std::unique_ptr<TOutputer> TConvertSessionObjectFactory::CreateOutputer(const std::string& fileName,
                                                                        const std::string& logFileName) {
  (void)fileName;
  auto outputer = std::make_unique<TLogConvertOutputer>();
  outputer->SetLogFileName(logFileName);
  return outputer;
}

// ---- pages ----

TPageClass TConvertSessionObjectFactory::PageClass(const std::string& itemType, const std::string& pageName) const {
  if (pageName == "Summary") return {"TSimpleSummaryDlg", ""};
  if (pageName == "Convert") {
    // Any item type containing "Set", such as "TxtSet", gets the page that outputs all items;
    // others get the single output page.
    return {itemType.find("Set") != std::string::npos ? "TOutputAllDlg" : "TOutputDlg", ""};
  }
  throw Error("Error ItemType/DlgType: " + itemType + "/" + pageName);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::CreatePage(const std::string& itemType,
                                                                  const std::string& pageName, TObject* owner) {
  // Page classes are components, created with their owner; the class name comes from the virtual
  // PageClass, so a product's overrides take effect here.
  return TRttiUtil::CreateComponent(TRttiUtil::QualifiedNameOfClass(PageClass(itemType, pageName).ClassName), owner);
}

// ---- by kind ----

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceAreaUIPackage(const TConvertTypeOptions& t) const {
  const auto kind = KindOf(t, "NewSourceAreaUIPackage");
  // A 1-to-1 session uses the source type's registered package; the set kinds share one package,
  // built with SetBaseType of the source type and the kind word.
  if (kind == TSessionKind::OneToOne) return NewSourceUIPackage(t.SourceType);
  return CreateClass("TNItemSourceSetUIPackage",
                     {TConvertTypeOptions::SetBaseType(t.SourceType), kind == TSessionKind::NToOne ? kNTo1 : kNToN});
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestAreaUIPackage(const TConvertTypeOptions& t) const {
  // Only N-to-N gets the set package; 1-to-1 and N-to-1 both take the class registered for the
  // destination type.
  if (KindOf(t, "NewDestAreaUIPackage") != TSessionKind::NToN) return NewDestUIPackage(t.DestType);
  return CreateClass("TNItemDestSetUIPackage", {TConvertTypeOptions::SetBaseType(t.DestType)});
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions& t) const {
  const auto kind = KindOf(t, "NewSourceSetOptions");
  if (kind == TSessionKind::OneToOne) return CreateClass("T1ItemSourceSetOptions", {t.SourceType});
  return CreateClass("TNItemSourceSetOptions",
                     {TConvertTypeOptions::SetBaseType(t.SourceType), kind == TSessionKind::NToOne ? kNTo1 : kNToN});
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& t) const {
  if (KindOf(t, "NewDestSetOptions") != TSessionKind::NToN) {
    return CreateClass("T1ItemDestSetOptions", {t.DestType});
  }
  return CreateClass("TNItemDestSetOptions", {TConvertTypeOptions::SetBaseType(t.DestType)});
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetController(const TConvertTypeOptions& t) const {
  const auto kind = KindOf(t, "NewSourceSetController");
  if (kind == TSessionKind::OneToOne) return CreateClass("T1ItemSourceSetController");
  return CreateClass("TNItemSourceSetController", {kind == TSessionKind::NToOne ? kNTo1 : kNToN});
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetController(const TConvertTypeOptions& t) const {
  const bool nToN = KindOf(t, "NewDestSetController") == TSessionKind::NToN;
  return CreateClass(nToN ? "TNItemDestSetController" : "T1ItemDestSetController");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExecuteUIPackage(const TConvertTypeOptions& t) const {
  const bool oneToOne = KindOf(t, "NewExecuteUIPackage") == TSessionKind::OneToOne;
  return CreateClass(oneToOne ? "TConvertExecuteUIPackage" : "TNItemConvertExecuteUIPackage");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExcuteController(const TConvertTypeOptions& t) const {
  const bool oneToOne = KindOf(t, "NewExcuteController") == TSessionKind::OneToOne;
  return CreateClass(oneToOne ? "TConvertSessionExecuteController" : "TNItemConvertSessionExecuteController");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapUIPackage(const TConvertTypeOptions& t) const {
  // Item mapping exists only for N-to-N; the other kinds get the null map classes, though KindOf
  // still rejects options of no kind.
  const bool nToN = KindOf(t, "NewItemMapUIPackage") == TSessionKind::NToN;
  return CreateClass(nToN ? "TItemMapUIPackage" : "TNullItemMapUIPackage");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapController(const TConvertTypeOptions& t) const {
  const bool nToN = KindOf(t, "NewItemMapController") == TSessionKind::NToN;
  return CreateClass(nToN ? "TNToNItemMapController" : "TNullItemMapController");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& t) const {
  // Each kind has its own options class; the NToN case breaks out of the switch to the last
  // return.
  switch (KindOf(t, "NewItemMapOptions")) {
    case TSessionKind::OneToOne:
      return CreateClass("T1To1ItemMapOptions");
    case TSessionKind::NToOne:
      return CreateClass("TNTo1ItemMapOptions");
    case TSessionKind::NToN:
      break;
  }
  return CreateClass("TNToNItemMapOptions");
}

// ---- by destination type ----

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFieldMapController(const TConvertTypeOptions& t) {
  // Set destinations need no field map; every other destination type raises here unless a subclass
  // handles it, as the text import does for "Table".
  if (t.DestType == "TableSet" || t.DestType == "MongoCollectionSet") return CreateClass("TNullFieldMapController");
  RaiseKindError("NewFieldMapController", t);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewPreviewUIPackage(const TConvertTypeOptions& t) const {
  return CreateClass(t.DestType == "Table" ? "TGridPreviewUIPackage" : "TPartUIPackage");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewPreviewController(const TConvertTypeOptions& t) const {
  return CreateClass(t.DestType == "Table" ? "TGridPreviewController" : "TNullPreviewController");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFieldMapUIPackage(const TConvertTypeOptions& t) const {
  // The set destinations get TPartUIPackage instead of the field map package, matching the null
  // field map controller they get above.
  const bool set = t.DestType == "TableSet" || t.DestType == "MongoCollectionSet";
  return CreateClass(set ? "TPartUIPackage" : "TFieldMapUIPackage");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewConvertUIPackage(const TConvertTypeOptions& t) const {
  // Tests N-to-N directly, so options of no kind get the single convert package instead of
  // raising.
  return CreateClass(t.IsNToN() ? "TBatchConvertUIPackage" : "TConvertUIPackage");
}

// ---- by type and role ----

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceUIPackage(const std::string& sourceType) const {
  // The role names passed here must match those the product registers, such as "SourceUIPackage"
  // in the text import's table.
  return CreateBareName(GetSourceTypeClass(sourceType, "SourceUIPackage"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceOptions(const std::string& sourceType) const {
  return CreateBareName(GetSourceTypeClass(sourceType, "SourceOptions"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceController(const std::string& sourceType) const {
  return CreateBareName(GetSourceTypeClass(sourceType, "SourceController"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceUIPackage(
    const std::string& sourceType) const {
  return CreateBareName(GetSourceTypeClass(sourceType, "SourceSetChoiceUIPackage"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(const std::string& sourceType) const {
  return CreateBareName(GetSourceTypeClass(sourceType, "SourceSetChoiceOptions"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceController(
    const std::string& sourceType) const {
  return CreateBareName(GetSourceTypeClass(sourceType, "SourceSetChoiceController"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestUIPackage(const std::string& destType) const {
  return CreateBareName(GetDestTypeClass(destType, "DestUIPackage"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestOptions(const std::string& destType) const {
  return CreateBareName(GetDestTypeClass(destType, "DestOptions"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestController(const std::string& destType) const {
  return CreateBareName(GetDestTypeClass(destType, "DestController"));
}

}  // namespace corvina
