/*
 * Fills the base factory's registration tables for text sources loaded into tables: two session
 * extensions with their file settings, and the source and destination class rows. It also
 * overrides the page and field-map choices for the "Txt", "TxtSet" and "Table" types, and hands
 * every other case to the base factory, which may raise.
 */
#include "app/PelloraSessionObjectFactory.h"

#include <array>

#include "base/RttiUtil.h"
#include "model/ConvertTypeOptions.h"

namespace corvina {

namespace {

// One row per registered class: the role it fills, the item type it serves, and its class name
// without the leading T.
struct TClassRow {
  const char* Role;
  const char* Type;
  const char* BareName;
};

// Only "Txt" rows are registered; the base lookup also sends "Csv" and "Tsv" sources to them.
constexpr std::array<TClassRow, 6> kSourceClasses{{
    {"SourceUIPackage", "Txt", "TxtSourceUIPackage"},
    {"SourceOptions", "Txt", "TxtSourceOptions"},
    {"SourceController", "Txt", "TxtSourceController"},
    {"SourceSetChoiceUIPackage", "Txt", "FolderChoiceUIPackage"},
    {"SourceSetChoiceOptions", "Txt", "FolderChoiceOptions"},
    {"SourceSetChoiceController", "Txt", "FolderChoiceController"},
}};

constexpr std::array<TClassRow, 3> kDestClasses{{
    {"DestUIPackage", "Table", "TableDestUIPackage"},
    {"DestOptions", "Table", "TableDestOptions"},
    {"DestController", "Table", "TableDestController"},
}};

}  // namespace

TPelloraSessionObjectFactory::TPelloraSessionObjectFactory() {
  // The registration operations are final here, so calling them from the constructor is safe.
  RegisterExtensions();
  RegisterFileSettings();
  RegisterForms();
  RegisterClasses();
}

void TPelloraSessionObjectFactory::RegisterExtensions() {
  // The convert type named here is also the key that RegisterFileSettings gives its setting, so
  // the two must match.
  AddExtension(".ldr", "TxtToTable");
  AddExtension(".ldm", "TxtSetToTable");
}

void TPelloraSessionObjectFactory::RegisterFileSettings() {
  AddFileSetting("TxtToTable", {"FileSessionList", "Load File(*.ldr)|*.ldr", "ldr", "Load"});
  AddFileSetting("TxtSetToTable", {"FolderSessionList", "Load Files(*.ldm)|*.ldm", "ldm", "Load"});
}

// The classes themselves are made reachable by name where they are built (RegisterPelloraClasses).
void TPelloraSessionObjectFactory::RegisterClasses() {
  for (const auto& row : kSourceClasses) AddSourceClass(row.Role, row.Type, row.BareName);
  for (const auto& row : kDestClasses) AddDestClass(row.Role, row.Type, row.BareName);
}

TPageClass TPelloraSessionObjectFactory::PageClass(const std::string& itemType, const std::string& pageName) const {
  if (itemType == "Txt" && pageName == "Source") return {"TOpenTxtDlg", ""};
  if (itemType == "TxtSet" && pageName == "SourceFirst") return {"TOpenTxtDlg", ""};
  // The folder page alone carries a file mask, the folder mask declared in the header.
  if (itemType == "TxtSet" && pageName == "SourceSet") return {"TOpenFolderDlg", kFolderFileMask};
  if (itemType == "Table" && pageName == "Dest") return {"TSetTableDlg", ""};
  if (itemType == "Table" && pageName == "Summary") return {"TPreviewSummaryDlg", ""};
  return TConvertSessionObjectFactory::PageClass(itemType, pageName);
}

std::unique_ptr<TObject> TPelloraSessionObjectFactory::NewFieldMapController(const TConvertTypeOptions& typeOptions) {
  if (typeOptions.DestType == "Table") {
    // Created by qualified class name rather than through the role tables, since field map
    // controllers are chosen by destination type.
    return TRttiUtil::CreateObject(TRttiUtil::QualifiedNameOfClass("TTableFieldMapController"));
  }
  return TConvertSessionObjectFactory::NewFieldMapController(typeOptions);
}

}  // namespace corvina
