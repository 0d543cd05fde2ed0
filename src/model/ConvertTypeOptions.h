#pragma once

#include <memory>
#include <string>

#include "model/DataConvertModel.h"

namespace corvina {

// The kind of a session: convert type ("TxtToTable", "TxtSetToTable"), source type, destination
// type and where the source lives. Fixed for the life of a session.
class TConvertTypeOptions final : public TDataConvertModel {
 public:
  std::string ConvertType;
  std::string SourceType;
  std::string DestType;
  std::string SourceStoreType;  // "File", "Url" or empty

  void SaveToFile(const std::string& fileName, const std::string& section) const override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string ClassName() const override { return "TConvertTypeOptions"; }

  // Source type before the first "To", destination type after it (empty without "To").
  static std::unique_ptr<TConvertTypeOptions> CreateFromConvertType(const std::string& convertType);
  // Null when the file has no known section or its source or destination type is empty.
  static std::unique_ptr<TConvertTypeOptions> CreateFromFile(const std::string& fileName);
  void ReadSourceStoreType(const std::string& fileName);
  // The same four fields; an empty source or destination type is filled from the convert type.
  std::unique_ptr<TConvertTypeOptions> Copy() const;

  bool IsOneToOne() const;
  bool IsNToOne() const;
  bool IsNToN() const;

  // The part before the first "Set": "TxtSet" gives "Txt".
  static std::string SetBaseType(const std::string& typeWord);
  // "tables", "collections" or "files": the items of a set of that destination type.
  static std::string ItemKindWord(const std::string& destType);
  // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s"
  std::string DescribeTypes() const;
};

}  // namespace corvina
