#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvina {

// Lists the files of a folder (and of its subfolders when Recursive) that match a mask such as
// "*.*" or "*.csv", in the order the file system returns them, and remembers the first
// non-empty one. The mask matches names as the wildcard search of the other platform does
// (without regard to case, "*.*" matching every name); the extension must then equal the
// mask's exactly, so "*.csv" accepts "a.csv" but not "b.CSV".
class TFolderScanner {
 public:
  // The pump reads its clock only every few dozen calls: with a call every 32 entries a folder of
  // 100,000 files still repaints a few dozen times a second.
  static constexpr std::uint32_t kEntriesPerPump = 32;

  void SetFolder(const std::string& folder);  // a trailing '/' is added when missing
  void SetMask(const std::string& mask) { FMask = mask; }
  void SetRecursive(bool recursive) { FRecursive = recursive; }
  const std::string& Folder() const { return FFolder; }
  const std::string& Mask() const { return FMask; }
  bool Recursive() const { return FRecursive; }

  void Reset();
  // A folder that does not exist or cannot be read adds nothing.
  void ScanFolder();

  const std::vector<std::string>& Files() const { return FFiles; }
  std::int32_t FileCount() const { return FFileCount; }
  const std::string& FirstFile() const { return FFirstFile; }

  // The platform wildcard rule, exposed for the folder choice.
  static bool MatchesMask(const std::string& name, const std::string& mask);

 private:
  void ScanOne(const std::string& folder, const std::string& maskExt);

  std::string FFolder;
  std::string FMask = "*.*";
  bool FRecursive = false;
  bool FAllowEmptyFirstFile = false;
  std::vector<std::string> FFiles;
  std::int32_t FFileCount = 0;
  std::string FFirstFile;
  std::uint32_t FEntriesSeen = 0;
};

}  // namespace corvina
