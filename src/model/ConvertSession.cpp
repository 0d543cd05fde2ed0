/*
 * Implements the recent-session list in the registry, the file bookkeeping every session shares,
 * and the conversion session built on it. Saving checks every option object, backs up the old
 * file, records it as recent, then writes the six options into one section. Loading reads them in
 * the same order and fills in any missing type words. PrepareItem selects one item in the item
 * map, then points the single reusable TConvertItem at the option objects for that item.
 * IsModified compares the session with a twin freshly loaded from its file.
 */
#include "model/ConvertSession.h"

#include <algorithm>
#include <filesystem>

#include "base/Errors.h"
#include "base/Log.h"
#include "model/ConvertOptions.h"
#include "model/ConvertTypeOptions.h"
#include "model/DestOptions.h"
#include "model/ItemMapOptions.h"
#include "model/SourceOptions.h"
#include "model/SourceSetOptions.h"
#include "platform/Registry.h"

namespace corvina {

namespace {

constexpr const char* kSettingsKey = "Software\\Velmoran\\Corvina\\";
constexpr const char* kItemValuePrefix = "Item";

TLogger& Global() { return TLog::GetGlobal(); }

// Value names are one-based: index 0 gives "Item1" and index 9 gives "Item10".
std::string ItemValueName(std::size_t i) { return kItemValuePrefix + std::to_string(i + 1); }

// The old file is kept as file + ".bak"; a failed copy does not stop the save.
void BackUp(const std::string& fileName) {
  std::error_code ec;
  // A session file that does not exist yet has nothing to back up, and errors are ignored here.
  if (!std::filesystem::is_regular_file(fileName, ec)) return;
  const std::string backup = fileName + ".bak";
  // The old backup is removed first, because copy_options::none makes copy_file fail when the
  // target exists.
  std::filesystem::remove(backup, ec);
  if (!std::filesystem::copy_file(fileName, backup, std::filesystem::copy_options::none, ec)) {
    Global().Debug("Cannot back up \"" + fileName + "\" to \"" + backup + "\": " + ec.message());
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // Comparing by filesystem identity catches two spellings of one path. A missing file or any
  // error counts as "not the same".
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

// ---- TRecentFileList ----

void TRecentFileList::Add(const std::string& path) {
  // An empty ListName is how the twin in IsModified stays out of the list.
  if (FListName.empty() || path.empty()) return;
  try {
    std::vector<std::string> items = Items();
    // Removing every earlier copy of the path and putting it at the front moves a reused file to
    // the top instead of listing it twice.
    std::erase(items, path);
    items.insert(items.begin(), path);
    // With 10 entries already present, adding a new path pushes the oldest one out.
    if (items.size() > kMaxEntries) items.resize(kMaxEntries);
    TRegistry registry;
    const std::string key = kSettingsKey + FListName;
    for (std::size_t i = 0; i < items.size(); ++i) registry.WriteString(key, ItemValueName(i), items[i]);
    // Values past the new count are deleted until the first missing one. This cleans up stale
    // entries, for example when empty values were skipped while reading and the list came back
    // shorter.
    for (std::size_t i = items.size(); registry.ValueExists(key, ItemValueName(i)); ++i) {
      registry.DeleteValue(key, ItemValueName(i));
    }
  } catch (const std::exception& e) {
    // The list only helps the user find the file again; the session itself was saved or loaded.
    Global().Error("Cannot update the recent session list \"" + FListName + "\": " + e.what());
  }
}

std::vector<std::string> TRecentFileList::Items() const {
  std::vector<std::string> items;
  if (FListName.empty()) return items;
  TRegistry registry;
  const std::string key = kSettingsKey + FListName;
  // Reading stops at the first missing value, so a gap hides every later entry. Empty values are
  // skipped.
  for (std::size_t i = 0; i < kMaxEntries && registry.ValueExists(key, ItemValueName(i)); ++i) {
    std::string path = registry.ReadString(key, ItemValueName(i));
    if (!path.empty()) items.push_back(std::move(path));
  }
  return items;
}

// ---- TTaskSession ----

void TTaskSession::SaveToFile(const std::string& fileName) {
  FFileName = fileName;
  // The backup is taken before SaveOptions writes into the file, so it holds the previous
  // contents.
  BackUp(fileName);
  FRecentFiles.Add(model_ini::FullPath(fileName));
  SaveOptions(fileName);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  FFileName = fileName;
  // Only the name is recorded here; the overriding LoadFromFile reads the options afterwards.
  FRecentFiles.Add(model_ini::FullPath(fileName));
}

void TTaskSession::ApplyFileSetting(const TSessionFileSetting& setting) {
  FFileFilter = setting.FileFilter;
  FDefaultExt = setting.DefaultExt;
  FSectionName = setting.SectionName;
  FRecentFiles.SetListName(setting.ListName);
}

bool TTaskSession::IsModified() const {
  // A session that was never saved always counts as modified.
  if (FFileName.empty()) return true;
  const std::unique_ptr<TTaskSession> twin = CreateBlankTwin();
  // The twin reads the same section and leaves the recent-files list alone.
  twin->ApplyFileSetting({"", FFileFilter, FDefaultExt, FSectionName});
  // The call is virtual, so the twin loads every option from the saved file. IsSame then compares
  // them index by index.
  twin->LoadFromFile(FFileName);
  return !IsSame(*twin);
}

// ---- TConvertSession ----

TConvertSession::TConvertSession(std::unique_ptr<TConvertTypeOptions> typeOptions,
                                 std::unique_ptr<TSourceSetOptions> sourceSet, std::unique_ptr<TDestSetOptions> destSet,
                                 std::unique_ptr<TItemMapOptions> itemMap)
    : FTypeOptions(std::move(typeOptions)),
      FSourceSetOptions(std::move(sourceSet)),
      FDestSetOptions(std::move(destSet)),
      FItemMapOptions(std::move(itemMap)),
      FRowsSelectOptions(std::make_unique<TConvertRowsSelectOptions>()),
      FMiscOptions(std::make_unique<TConvertMiscOptions>()) {
  // The option objects are dereferenced without checks everywhere else, so a missing one is
  // refused here.
  if (!FTypeOptions || !FSourceSetOptions || !FDestSetOptions || !FItemMapOptions) {
    throw Error("TConvertSession needs type options, a source set, a destination set and an item map");
  }
  // The item map works on the same set objects this session owns, and only borrows them.
  FItemMapOptions->SetSourceSet(FSourceSetOptions.get());
  FItemMapOptions->SetDestSet(FDestSetOptions.get());
}

TConvertSession::~TConvertSession() = default;

std::vector<TDataConvertModel*> TConvertSession::Options() const {
  // This order is the saving and loading order. IsSame also pairs the two sessions' options by
  // position.
  return {FTypeOptions.get(),    FSourceSetOptions.get(),  FDestSetOptions.get(),
          FItemMapOptions.get(), FRowsSelectOptions.get(), FMiscOptions.get()};
}

void TConvertSession::SaveToFile(const std::string& fileName) {
  // Checked before anything is written, so a refused session leaves the file as it was.
  for (const TDataConvertModel* option : Options()) option->CheckSavable();
  TTaskSession::SaveToFile(fileName);
}

void TConvertSession::SaveOptions(const std::string& fileName) {
  const std::string section = EffectiveSection();
  for (const TDataConvertModel* option : Options()) option->SaveToFile(fileName, section);
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
  TTaskSession::LoadFromFile(fileName);
  const std::string section = EffectiveSection();
  for (TDataConvertModel* option : Options()) {
    option->LoadFromFile(fileName, section);
    // Changed is sent to each option right after its own load, before the next option is read.
    option->Changed();
  }
  TConvertTypeOptions& type = *FTypeOptions;
  // A convert type is only derived from the file's extension when the file had none and the
  // factory installed a resolver.
  if (type.ConvertType.empty() && FExtensionResolver) {
    type.ConvertType = FExtensionResolver(std::filesystem::path(fileName).extension().string());
  }
  // A file without the type keys keeps the kind the session was created for.
  if (type.SourceType.empty() || type.DestType.empty()) {
    // For example, "TxtToTable" gives source "Txt" and destination "Table". Only the empty one of
    // the two fields is filled.
    const auto fromConvertType = TConvertTypeOptions::CreateFromConvertType(type.ConvertType);
    if (type.SourceType.empty()) type.SourceType = fromConvertType->SourceType;
    if (type.DestType.empty()) type.DestType = fromConvertType->DestType;
  }
}

bool TConvertSession::IsSame(const TTaskSession& other) const {
  const auto* o = dynamic_cast<const TConvertSession*>(&other);
  if (o == nullptr) return false;
  const auto mine = Options();
  const auto theirs = o->Options();
  if (mine.size() != theirs.size()) return false;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (!mine[i]->IsSame(*theirs[i])) return false;
  }
  return true;
}

bool TConvertSession::IsBlank() const {
  // A session with a file name is never blank. An unnamed one is blank when it has no destination
  // description or no items.
  if (!FileName().empty()) return false;
  return FDestSetOptions->Description().empty() || ItemCount() == 0;
}

std::unique_ptr<TTaskSession> TConvertSession::CreateBlankTwin() const {
  if (!FTwinMaker) throw Error("TConvertSession.CreateBlankTwin: the session was not made by a session factory");
  // The twin is built from a copy of the type options, so empty source and destination types are
  // already filled from the convert type.
  return FTwinMaker(*FTypeOptions->Copy());
}

std::string TConvertSession::Description() const {
  return "From : " + FSourceSetOptions->Description() + "\r\n" + "To : " + FDestSetOptions->Description();
}

std::int32_t TConvertSession::ItemCount() const { return FItemMapOptions->ItemCount(); }

void TConvertSession::PrepareItem(std::int32_t index) {
  // The item must be selected first: the set objects return the source and destination options of
  // the selected item to DescribeAll and Assign.
  FItemMapOptions->SelectItem(index);
  DescribeAll();
  TSourceOptions& source = FSourceSetOptions->SourceOptions();
  FItem.Assign(FTypeOptions.get(), &source, &FDestSetOptions->DestOptions(), FRowsSelectOptions.get(),
               FMiscOptions.get(), ItemCount() > 1);
  // This check applies only to file sources. A log file equal to the source, either as a string or
  // by filesystem identity, would write into the data being read.
  if (dynamic_cast<const TFileSourceOptions*>(&source) != nullptr) {
    const std::string& logFile = FMiscOptions->LogFile;
    const std::string sourceName = source.SourceLocation();
    if (!logFile.empty() && (logFile == sourceName || SameFile(logFile, sourceName))) {
      throw Error("Log File can not set to Source Data File.");
    }
  }
}

bool TConvertSession::ItemImportsRows() const { return FDestSetOptions->DestOptions().TransfersData(); }

void TConvertSession::AfterItem(std::int32_t index) { FItemMapOptions->AfterItem(index); }

std::string TConvertSession::SourceItemName() const {
  const TSourceOptions& source = FSourceSetOptions->SourceOptions();
  if (const auto* file = dynamic_cast<const TFileSourceOptions*>(&source)) {
    // For a file source the item name is just the file's name without its folder.
    return std::filesystem::path(file->GetFile()).filename().string();
  }
  return source.Description();
}

std::string TConvertSession::DestItemName() const { return FDestSetOptions->DestOptions().ItemName(); }

std::string TConvertSession::CurrentSourceName() const { return FSourceSetOptions->SourceOptions().SourceLocation(); }

std::string TConvertSession::ItemSourceName(std::int32_t index) const { return FSourceSetOptions->ItemLocation(index); }

void TConvertSession::DescribeAll() const {
  for (const TDataConvertModel* option : Options()) Global().Debug(option->Describe());
}

void TConvertSession::ItemsSucceeded(const std::vector<std::string>& names) {
  FSourceSetOptions->ItemsSucceeded(names);
}

}  // namespace corvina
