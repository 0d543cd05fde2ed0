#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/DataWriter.h"

namespace corvina {

class TSqlCreator;

// The row sink of a database table: the table description (borrowed) and the statement creator
// (owned). Setting the description sets it on the creator too.
class TDBWriter : public TDataWriter {
 public:
  TDBWriter();
  ~TDBWriter() override;
  std::string ClassName() const override { return "TDBWriter"; }

  void SetTableStruct(TTableStruct* tableStruct);
  TTableStruct* TableStruct() const { return FTableStruct; }
  TSqlCreator& SqlCreator() const { return *FSqlCreator; }

  std::vector<std::string> FieldNames() const override;
  std::string DescText() const override;
  bool NeedsSourceStruct() const override { return false; }
  void InitBySourceTableStruct(const TTableStruct& tableStruct) override { (void)tableStruct; }
  bool NeedsSample() const override;
  void ReadSourceSample(const std::vector<std::vector<std::string>>& sampleRows) override;

 protected:
  TTableStruct& RequireTableStruct() const;

 private:
  TTableStruct* FTableStruct = nullptr;  // borrowed
  std::unique_ptr<TSqlCreator> FSqlCreator;
};

}  // namespace corvina
