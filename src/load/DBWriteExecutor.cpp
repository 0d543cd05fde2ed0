#include "load/DBWriteExecutor.h"

#include "base/Log.h"

namespace corvina {

void TDBWriteExecutor::RecordError(std::int64_t rowNumber, const std::string& message, const std::string& statement) {
  if (FRecordedErrors < kMaxRecordedErrors) {
    std::string line = "At: " + std::to_string(rowNumber) + ", " + message + "\r\n" + statement;
    TLog::GetGlobal().Error(line);
    FErrorList.push_back(std::move(line));
  } else if (FRecordedErrors == kMaxRecordedErrors) {
    FErrorList.emplace_back("Write Error Count>50");
  }
  ++FRecordedErrors;
}

void TDBWriteExecutor::ResetFailures() {
  FErrorCount = 0;
  FErrorList.clear();
  FFailedValues.clear();
  FFailedRowIndexes.clear();
}

void TDBWriteExecutor::AddFailure(std::int32_t indexInBatch, const std::string& valueList) {
  FFailedValues += "\r\n" + valueList;
  ++FErrorCount;
  FFailedRowIndexes.push_back(indexInBatch);
}

}  // namespace corvina
