#include "text/FolderScanner.h"

#include <dirent.h>

#include <algorithm>
#include <utility>
#include <sys/stat.h>

#include <memory>

#include "base/TextUtil.h"
#include "platform/EventPump.h"

namespace corvina {

namespace {

std::string Extension(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// '*' any run, '?' one character, letters without regard to case.
bool Glob(const char* name, const char* mask) {
  const char* starMask = nullptr;
  const char* starName = nullptr;
  while (*name != '\0') {
    if (*mask == '*') {
      starMask = ++mask;
      starName = name;
    } else if (*mask == '?' || (*mask != '\0' && AsciiLower(*mask) == AsciiLower(*name))) {
      ++mask;
      ++name;
    } else if (starMask != nullptr) {
      mask = starMask;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  return *mask == '\0';
}

struct TDirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

void TFolderScanner::SetFolder(const std::string& folder) {
  FFolder = folder;
  if (!FFolder.empty() && FFolder.back() != '/') FFolder += '/';
}

void TFolderScanner::Reset() {
  FFileCount = 0;
  FFirstFile.clear();
  FFiles.clear();
}

bool TFolderScanner::MatchesMask(const std::string& name, const std::string& mask) {
  if (Glob(name.c_str(), mask.c_str())) return true;
  // "x.*" also matches names without any dot, as "*.*" matches every name.
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
    return Glob(name.c_str(), mask.substr(0, mask.size() - 2).c_str());
  return false;
}

void TFolderScanner::ScanFolder() { ScanOne(FFolder, Extension(FMask)); }

void TFolderScanner::ScanOne(const std::string& folder, const std::string& maskExt) {
  // Entries in name order: the order users see in a file manager, and the same on every run
  // (readdir order depends on the file system).
  std::vector<std::pair<std::string, unsigned char>> entries;
  {
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") entries.emplace_back(std::move(name), entry->d_type);
    }
  }
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> subfolders;
  for (const auto& [name, type] : entries) {
    // A folder of many thousand files keeps the window painting while it is read.
    if (++FEntriesSeen % kEntriesPerPump == 0) CurrentEventPump().ProcessMessages();
    const std::string path = folder + name;
    struct stat st {};
    // Links to files count as files; links to folders are not followed (they could loop).
    if (type == DT_DIR || (type == DT_UNKNOWN && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
      if (name[0] != '.') subfolders.push_back(name);  // hidden folders are not searched
      continue;
    }
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (name.find("DS_Store") != std::string::npos) continue;
    if (!MatchesMask(name, FMask)) continue;
    if (maskExt != ".*" && Extension(name) != maskExt) continue;
    ++FFileCount;
    FFiles.push_back(path);
    if (FFirstFile.empty() && (st.st_size > 0 || FAllowEmptyFirstFile)) FFirstFile = path;
  }
  if (!FRecursive) return;
  for (const std::string& sub : subfolders) ScanOne(folder + sub + "/", maskExt);
}

}  // namespace corvina
