#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/FilterDataReader.h"
#include "model/DataConvertModel.h"
#include "tables/TableStruct.h"

namespace corvina {

class TDataReader;

// The kinds of set that own a source.
constexpr const char* kSetType1To1 = "SetType1To1";
constexpr const char* kSetTypeNTo1 = "SetTypeNTo1";
constexpr const char* kSetTypeNToN = "SetTypeNToN";

// One source of a session: the column selection and the sample rows that the wizard, table
// creation and format detection look at. The subclass creates the reader; the options own it.
class TSourceOptions : public TDataConvertModel {
 public:
  // Rows read by ReadSample.
  static constexpr std::int32_t kSampleRowCount = 10;

  TSourceOptions();
  ~TSourceOptions() override;

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string Describe() const override;
  void CheckSavable() const override;
  std::string ClassName() const override { return "TSourceOptions"; }

  virtual std::unique_ptr<TDataReader> CreateReader() = 0;
  virtual void ConfigureReader() {}
  // The full reader when every source column is selected, otherwise the column filter over it.
  virtual TDataReader& DataReader();
  virtual void ReadSample();
  virtual void PrepareConvert();
  virtual void DescribeStructure();
  virtual std::string Description() const { return {}; }
  // Where the source lives, for messages and the run's item list: its URL or its file path.
  virtual std::string SourceLocation() const { return Description(); }

  // The reader with all source columns (created on first use).
  TDataReader& Reader();
  void SelectAllColumns();
  void ClearSelectionUnlessMapped();
  bool AllColumnsSelected() const;
  std::int32_t SelectedColumnCount() const { return static_cast<std::int32_t>(SelectedColumns.size()); }
  std::int32_t OriginColumnCount() const { return static_cast<std::int32_t>(SourceColumns.size()); }
  TTableStruct& TableStruct() { return FTableStruct; }
  const TSampleRows& SampleRows() const { return FSampleRows; }

  std::string SetType = kSetType1To1;
  std::string SourceName;  // file name without folder and extension
  bool MapColumns = false;
  std::vector<std::string> SelectedColumns;  // 0-based indexes as decimal texts; "-1" for none
  std::vector<std::string> SelectedColumnNames;
  std::vector<std::string> SourceColumns;

  // Rebuilds SelectedColumns from SelectedColumnNames (when there are names): a name's index in
  // SourceColumns, "-1" for a name the source no longer has.
  void SyncSelectedColumns();

 protected:
  bool ReaderHasHeader();

 private:
  std::unique_ptr<TDataReader> FReader;
  TTableStruct FTableStruct;
  TPartColumnDataReaderAdapter FColumnAdapter;
  TSampleRows FSampleRows;
};

// A source read from a file, which may first be downloaded from a URL.
class TFileSourceOptions : public TSourceOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TFileSourceOptions"; }

  void ConfigureReader() override;
  void DescribeStructure() override;
  std::string Description() const override;
  std::string SourceLocation() const override { return Description(); }

  virtual std::string GetFile() const { return SourceFile; }
  virtual void SetFile(const std::string& fileName);

  // A URL source is fetched on loading when the job runs without its window, or when its file
  // is missing.
  static bool NeedsDownload(const std::string& url, const std::string& file, bool windowedRun);
  // Set by the application when the options belong to the windowed program.
  void SetWindowedRun(bool windowed) { FWindowedRun = windowed; }

  std::string SourceFile;
  std::string SourceUrl;
  bool FileNameAsColumn = false;
  bool WithoutFileExt = false;

 protected:
  // The file name without folder and extension.
  static std::string NameOfFile(const std::string& fileName);
  void DownloadOnLoad();

 private:
  bool FWindowedRun = false;
};

}  // namespace corvina
