/*
 * Holds the error bookkeeping that the write executors share. There is a capped, logged list of
 * recorded errors for the whole run. Each replay also keeps a failure count, the failed value
 * lists and their positions in the batch. ReportFailures records the listed failures and always
 * ends by throwing.
 */
#include "load/DBWriteExecutor.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"

namespace corvina {

void TDBWriteExecutor::RecordError(std::int64_t rowNumber, const std::string& message, const std::string& statement) {
  // For example, calls with FRecordedErrors 0 to 49 log and store a line, the call at 50 adds the
  // one marker line, and later calls only count.
  if (FRecordedErrors < kMaxRecordedErrors) {
    std::string line = "At: " + std::to_string(rowNumber) + ", " + message + "\r\n" + statement;
    TLog::GetGlobal().Error(line);
    FErrorList.push_back(std::move(line));
  } else if (FRecordedErrors == kMaxRecordedErrors) {
    FErrorList.emplace_back("Write Error Count>50");
  }
  // The counter keeps rising past the cap, so neither branch above runs again.
  ++FRecordedErrors;
}

void TDBWriteExecutor::ResetFailures() {
  FErrorCount = 0;
  FErrorList.clear();
  FFailedValues.clear();
  FFailedRowIndexes.clear();
}

void TDBWriteExecutor::AddFailure(std::int32_t indexInBatch, const std::string& valueList) {
  // Each value list is preceded by CR LF, so the text begins with a line break.
  FFailedValues += "\r\n" + valueList;
  ++FErrorCount;
  FFailedRowIndexes.push_back(indexInBatch);
}

void TDBWriteExecutor::ListFailures(std::vector<TRowFailure>& failures, std::int32_t base) {
  // Sorting by RunRow keeps the positions and value lists in row order.
  std::sort(failures.begin(), failures.end(),
            [](const TRowFailure& a, const TRowFailure& b) { return a.RunRow < b.RunRow; });
  // Positions are relative to the batch: with base 100, RunRow 103 gives index 3.
  for (const TRowFailure& failure : failures) AddFailure(failure.RunRow - base, failure.ValueList);
}

void TDBWriteExecutor::ReportFailures(const std::vector<TRowFailure>& failures, const std::string& replayError) {
  std::vector<std::string> numbers;
  for (const TRowFailure& failure : failures) {
    // Run rows count from 0 but are reported from 1.
    RecordError(failure.RunRow + 1, failure.Message, failure.Statement);
    numbers.push_back(std::to_string(failure.RunRow + 1));
  }
  // When there is a replay error it is raised instead of the list of row numbers.
  if (!replayError.empty()) throw Error(replayError);
  throw Error("Write error at index: " + CappedList(numbers, " "));
}

}  // namespace corvina
