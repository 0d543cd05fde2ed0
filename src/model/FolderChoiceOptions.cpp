/*
 * Keeps the settings of a folder import, lists the matching files relative to the chosen folder,
 * points a file source at one of them and moves imported files away. LoadFromFile reads the keys
 * and then scans, so the list follows the loaded folder, mask and recursion. Scan must run again
 * after those fields are changed directly. Item indices refer to that list, and PrepareSource
 * turns an item back into a full path through AbsoluteName.
 */
#include "model/FolderChoiceOptions.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/Errors.h"
#include "base/Log.h"
#include "model/SourceOptions.h"
#include "platform/IniFile.h"

namespace corvina {

namespace {

constexpr const char* kDataFolderKey = "DataFolder";
constexpr const char* kRecursiveKey = "Recursive";
constexpr const char* kFilterKey = "Filter";
constexpr const char* kExtKey = "Ext";
constexpr const char* kMoveFilesKey = "MoveFiles";
constexpr const char* kMoveToFolderKey = "MoveToFolder";
constexpr const char* kFileNameAsColumnKey = "FileNameAsColumn";
constexpr const char* kWithoutFileExtKey = "WithoutFileExt";

std::string WithoutLeadingSlashes(const std::string& name) {
  const std::size_t first = name.find_first_not_of('/');
  return first == std::string::npos ? std::string() : name.substr(first);
}

std::string WithoutTrailingSlashes(const std::string& folder) {
  std::string text = folder;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string MoveErrorText(const std::string& from, const std::string& to, const std::string& reason) {
  return "Cannot move file \"" + from + "\" to \"" + to + "\": " + reason;
}

// Moves a file without ever replacing one at the target, also across file systems.
void MoveWithoutReplacing(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE makes the rename fail with EEXIST instead of overwriting a file at the
  // target.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int err = errno;
  // EINVAL or ENOSYS means this flag or call is not available here. A hard link gives the same
  // refusal of an existing name.
  if (err == EINVAL || err == ENOSYS) {
    // The file system cannot rename without replacing: a hard link refuses an existing name.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return;
    }
    err = errno;
  }
  // EXDEV means the target lies on another file system. copy_options::none makes copy_file fail
  // when the target exists, so nothing is replaced there either.
  if (err == EXDEV || err == EPERM) {
    std::error_code ec;
    if (std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec) &&
        std::filesystem::remove(from, ec)) {
      return;
    }
    throw Error(MoveErrorText(from, to, ec.message()));
  }
  throw Error(MoveErrorText(from, to, err == EEXIST ? "a file of that name is already there" : std::strerror(err)));
}

}  // namespace

void TFolderChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  TIniFile ini(model_ini::FullPath(fileName));
  model_ini::WriteText(ini, section, kDataFolderKey, DataFolder);
  ini.WriteBool(section, kRecursiveKey, Recursive);
  model_ini::WriteText(ini, section, kFilterKey, Filter);
  ini.WriteBool(section, kMoveFilesKey, MoveFiles);
  model_ini::WriteText(ini, section, kMoveToFolderKey, MoveToFolder);
  // Kept so that a mapping of the file-name column still has its column when the session runs.
  ini.WriteBool(section, kFileNameAsColumnKey, FileNameAsColumn);
  ini.WriteBool(section, kWithoutFileExtKey, WithoutFileExt);
}

void TFolderChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(model_ini::FullPath(fileName));
  DataFolder = model_ini::ReadText(ini, section, kDataFolderKey);
  Recursive = model_ini::ReadBool(ini, section, kRecursiveKey, false);
  Filter = model_ini::ReadText(ini, section, kFilterKey);
  if (Filter.empty()) {
    const std::string ext = model_ini::ReadText(ini, section, kExtKey);
    // Sections without a Filter fall back to Ext: "csv" gives "*.csv", and an empty Ext or "all"
    // gives "*.*".
    Filter = (!ext.empty() && ext != "all") ? "*." + ext : "*.*";
  }
  MoveFiles = model_ini::ReadBool(ini, section, kMoveFilesKey, false);
  MoveToFolder = model_ini::ReadText(ini, section, kMoveToFolderKey);
  FileNameAsColumn = model_ini::ReadBool(ini, section, kFileNameAsColumnKey, false);
  WithoutFileExt = model_ini::ReadBool(ini, section, kWithoutFileExtKey, false);
  Scan();
}

bool TFolderChoiceOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TFolderChoiceOptions*>(&other);
  // Only the fields that decide which files are listed and how their names are used are compared.
  // MoveFiles and MoveToFolder are not.
  return o != nullptr && DataFolder == o->DataFolder && Filter == o->Filter && Recursive == o->Recursive &&
         FileNameAsColumn == o->FileNameAsColumn && WithoutFileExt == o->WithoutFileExt;
}

void TFolderChoiceOptions::Scan() {
  // Reset comes first so that nothing of an earlier scan remains.
  FScanner.Reset();
  FScanner.SetFolder(DataFolder);
  FScanner.SetMask(Filter);
  FScanner.SetRecursive(Recursive);
  FScanner.ScanFolder();
  FFiles.clear();
  FFiles.reserve(FScanner.Files().size());
  for (const auto& path : FScanner.Files()) FFiles.push_back(RelativeName(path));
  FFirstFile = FScanner.FirstFile().empty() ? std::string() : RelativeName(FScanner.FirstFile());
}

std::string TFolderChoiceOptions::ItemName(std::int32_t index) const {
  // at() raises std::out_of_range for an index outside the list. A negative index converts to a
  // huge size and raises too.
  return FFiles.at(static_cast<std::size_t>(index));
}

std::string TFolderChoiceOptions::FirstFile() const { return FFirstFile; }

std::string TFolderChoiceOptions::RelativeName(const std::string& path) const {
  const std::string folder = WithoutTrailingSlashes(DataFolder);
  // With no folder the path stays as it is. With the root folder, only its leading slashes are
  // removed.
  if (folder.empty() || folder == "/") return folder == "/" ? WithoutLeadingSlashes(path) : path;
  // The character after the prefix must be a slash. With DataFolder "/data/", "/data/in/a.csv"
  // gives "in/a.csv", but "/database/x" stays unchanged.
  if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/') {
    return WithoutLeadingSlashes(path.substr(folder.size()));
  }
  return path;
}

std::string TFolderChoiceOptions::AbsoluteName(const std::string& name) const {
  if (!name.empty() && name.front() == '/') return name;
  if (DataFolder.empty()) return name;
  const bool endsWithSlash = DataFolder.back() == '/';
  // A slash is added only when DataFolder lacks one: "in/a.csv" in "/data" gives "/data/in/a.csv".
  return DataFolder + (endsWithSlash ? "" : "/") + WithoutLeadingSlashes(name);
}

std::string TFolderChoiceOptions::NameWithoutExtension(const std::string& path) const {
  const std::string relative = RelativeName(path);
  const std::size_t slash = relative.find_last_of('/');
  const std::size_t dot = relative.find_last_of('.');
  // A dot before the last slash belongs to a folder: "v1.2/readme" stays, and "in/a.csv" gives
  // "in/a".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return relative;
  return relative.substr(0, dot);
}

void TFolderChoiceOptions::PrepareSource(TSourceOptions& source, std::int32_t index) const {
  auto* fileSource = dynamic_cast<TFileSourceOptions*>(&source);
  if (fileSource == nullptr) throw Error("A folder of files needs a file source, not " + source.ClassName());
  fileSource->FileNameAsColumn = FileNameAsColumn;
  fileSource->WithoutFileExt = WithoutFileExt;
  fileSource->SetFile(AbsoluteName(ItemName(index)));
}

void TFolderChoiceOptions::MoveDoneFiles(const std::vector<std::string>& files) {
  // Nothing happens when moving is off or the list is empty, even if MoveToFolder is empty.
  if (!MoveFiles || files.empty()) return;
  if (MoveToFolder.empty()) throw Error("Imported files are to be moved, but no folder to move them to is set");
  std::string firstError;
  std::size_t failures = 0;
  for (const auto& file : files) {
    const std::string target =
        WithoutTrailingSlashes(MoveToFolder) + "/" + std::filesystem::path(file).filename().string();
    try {
      MoveWithoutReplacing(file, target);
      TLog::GetGlobal().Debug("Move file " + file + " to " + target);
    } catch (const Error& e) {
      TLog::GetGlobal().Error(e.what());
      // Each failure is logged and the loop goes on; only the first message is kept.
      if (failures++ == 0) firstError = e.what();
    }
  }
  if (failures == 1) throw Error(firstError);
  // Three failures raise the first message followed by "(and 2 more files not moved)".
  if (failures > 1) throw Error(firstError + " (and " + std::to_string(failures - 1) + " more files not moved)");
}

}  // namespace corvina
