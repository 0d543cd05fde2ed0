/*
 * A database table's row sink, holding a borrowed table description and an owned statement
 * creator. SetTableStruct passes the description on to the creator. FieldNames and DescText fall
 * back to empty results when there is no description, while sampling requires one.
 */
#include "load/DBWriter.h"

#include "base/Errors.h"
#include "load/SqlCreator.h"
#include "tables/TableStruct.h"

namespace corvina {

TDBWriter::TDBWriter() : FSqlCreator(std::make_unique<TSqlCreator>()) {}
TDBWriter::~TDBWriter() = default;

void TDBWriter::SetTableStruct(TTableStruct* tableStruct) {
  FTableStruct = tableStruct;
  FSqlCreator->SetTableStruct(tableStruct);
}

TTableStruct& TDBWriter::RequireTableStruct() const {
  // Callers that need the description get an error naming the class, not a null dereference.
  if (FTableStruct == nullptr) throw Error(ClassName() + ": no table description");
  return *FTableStruct;
}

std::vector<std::string> TDBWriter::FieldNames() const {
  return FTableStruct != nullptr ? FTableStruct->FieldNames() : std::vector<std::string>();
}

std::string TDBWriter::DescText() const {
  // Without a description the text keeps its prefix and names no table.
  return FTableStruct != nullptr ? "To Table: " + FSqlCreator->QualifiedTableName() : std::string("To Table: ");
}

// A sample is asked for only when some field detects its date format automatically.
bool TDBWriter::NeedsSample() const { return FTableStruct != nullptr && FTableStruct->HasAutoDetectDateFormat(); }

void TDBWriter::ReadSourceSample(const std::vector<std::vector<std::string>>& sampleRows) {
  // Throws through RequireTableStruct when no description is set.
  RequireTableStruct().ReadSourceSample(sampleRows);
}

}  // namespace corvina
