/*
 * Checks the error bookkeeping of TDBWriteExecutor through a subclass whose row hooks do nothing,
 * so only RecordError and its counters take part.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "load/DBWriteExecutor.h"

namespace corvina {
namespace {

// The error bookkeeping shared by both executors.
class TRecordingExecutor final : public TDBWriteExecutor {
 public:
  void PostRow(std::int32_t row) override { (void)row; }
  void SetValue(std::int32_t row, std::int32_t fieldIndex, std::string_view text) override {
    (void)row;
    (void)fieldIndex;
    (void)text;
  }
};

// Of 53 errors, the first 50 are kept as "At: row, message", CRLF and the statement. One "Write
// Error Count>50" marker follows, and later errors only raise RecordedErrors, here to 53.
TEST(DBWriteExecutorTest, RecordsFiftyErrorsThenOneMarker) {
  TRecordingExecutor executor;
  for (int i = 1; i <= 53; ++i) executor.RecordError(i, "message " + std::to_string(i), "statement");
  ASSERT_EQ(executor.ErrorList().size(), 51U);
  EXPECT_EQ(executor.ErrorList().front(), "At: 1, message 1\r\nstatement");
  EXPECT_EQ(executor.ErrorList()[49], "At: 50, message 50\r\nstatement");
  EXPECT_EQ(executor.ErrorList().back(), "Write Error Count>50");
  EXPECT_EQ(executor.RecordedErrors(), 53);
}

}  // namespace
}  // namespace corvina
