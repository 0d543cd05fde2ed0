#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/DataConvertModel.h"
#include "text/FolderScanner.h"

namespace corvina {

class TSourceOptions;

// How the items of a source set are chosen: lists them, points the set's one source options at
// an item, and disposes of the items a run imported.
class TSourceSetChoiceOptions : public TDataConvertModel {
 public:
  std::string ClassName() const override { return "TSourceSetChoiceOptions"; }

  virtual void Scan() = 0;
  virtual std::int32_t FileCount() const = 0;
  // The item's name as the set lists it (a path relative to the chosen folder).
  virtual std::string ItemName(std::int32_t index) const = 0;
  // The first item worth sampling; empty when there is none.
  virtual std::string FirstFile() const = 0;
  // Makes item `index` the file of the source options.
  virtual void PrepareSource(TSourceOptions& source, std::int32_t index) const = 0;
  virtual void MoveDoneFiles(const std::vector<std::string>& files) { (void)files; }
  virtual std::string Description() const { return {}; }
};

// The files of a folder that match a mask, optionally with its subfolders.
class TFolderChoiceOptions final : public TSourceSetChoiceOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  // Loads the keys, then scans the folder.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TFolderChoiceOptions"; }

  void Scan() override;
  std::int32_t FileCount() const override { return static_cast<std::int32_t>(FFiles.size()); }
  std::string ItemName(std::int32_t index) const override;
  std::string FirstFile() const override;
  void PrepareSource(TSourceOptions& source, std::int32_t index) const override;
  // With MoveFiles on, each file goes into MoveToFolder under its own name. A file of that name
  // already there is never replaced. Every file is tried; the first failure is raised after.
  void MoveDoneFiles(const std::vector<std::string>& files) override;
  std::string Description() const override { return DataFolder; }

  // The path relative to DataFolder when it lies inside it, otherwise unchanged.
  std::string RelativeName(const std::string& path) const;
  // A relative name inside DataFolder as a full path; an absolute path stays.
  std::string AbsoluteName(const std::string& name) const;
  // The relative name without its extension.
  std::string NameWithoutExtension(const std::string& path) const;
  const std::vector<std::string>& Files() const { return FFiles; }

  std::string DataFolder;
  bool Recursive = false;
  std::string Filter;
  bool FileNameAsColumn = false;
  bool WithoutFileExt = false;
  bool MoveFiles = false;
  std::string MoveToFolder;

 private:
  TFolderScanner FScanner;
  std::vector<std::string> FFiles;  // relative to DataFolder
  std::string FFirstFile;           // relative
};

}  // namespace corvina
