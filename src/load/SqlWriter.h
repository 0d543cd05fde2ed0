#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/TxtWriter.h"

namespace corvina {

class TSqlCreator;

// Writes the load statements of each row, as literals, into a SQL file instead of executing
// them. Literals are escaped without a connection (backslash form), which the file's first line
// states. Each row reaches the file before the next is converted, so a row counts as converted
// only once it is in the file; a file that cannot be written ends the item (ItemError) with the
// number of whole rows the file holds.
class TSqlWriter final : public TFlatFileWriter {
 public:
  static constexpr const char* kModeComment =
      "-- Load this file with an SQL mode without NO_BACKSLASH_ESCAPES: its string literals escape with backslashes.";

  TSqlWriter();
  ~TSqlWriter() override;
  std::string ClassName() const override { return "TSqlWriter"; }

  // Borrowed; sets it on the creator and copies FieldNames.
  void SetTableStruct(TTableStruct* tableStruct);
  TTableStruct* TableStruct() const { return FTableStruct; }
  TSqlCreator& SqlCreator() const { return *FSqlCreator; }

  void BeforeWork() override;
  void AfterWork() override;
  void NewRecord() override;
  void SetValue(std::int32_t i, std::string_view value) override;
  void Write() override;
  std::string DescText() const override { return "To File: " + FilePath(); }
  bool NeedsSourceStruct() const override { return true; }
  void InitBySourceTableStruct(const TTableStruct& tableStruct) override;
  bool NeedsSample() const override { return true; }
  void ReadSourceSample(const std::vector<std::vector<std::string>>& sampleRows) override;

 private:
  TTableStruct& RequireTableStruct() const;
  [[noreturn]] void FailWrite(const std::exception& e) const;

  TTableStruct* FTableStruct = nullptr;  // borrowed
  std::unique_ptr<TSqlCreator> FSqlCreator;
  std::string FTemplate;
  std::string FCurrent;
  std::int64_t FRowsWritten = 0;
};

}  // namespace corvina
