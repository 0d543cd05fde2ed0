/*
 * Drives TGridDataConverter over in-memory readers and writers to check its row loop. It covers
 * counting against an estimated total, stopping, row windows, the error limit, and how read, value
 * and write errors are reported and copied to the bad-record file. Each test wraps a TMemoryReader
 * and TMemoryWriter in a TTestItem. The fixture's Run feeds the converter's error and progress
 * events into the errors list and the optional progress hook, executes once and keeps the stop
 * flag. Marker values such as "!set" or "!read", or the writer's FailingKeys, make a chosen row
 * fail at a chosen step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "base/Log.h"
#include "engine/BadRecordFile.h"
#include "engine/FilterDataReader.h"
#include "engine/MemoryDataSource.h"
#include "model/ConvertItem.h"
#include "run/IterativeConverter.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using test::TMemoryReader;
using test::TMemoryWriter;
using ::testing::HasSubstr;

// An item over a memory reader and writer, with the error limit given.
class TTestItem final : public TConvertItem {
 public:
  TTestItem(TDataReader& reader, TDataWriter& writer, std::int32_t maxErrors)
      : FReader(reader), FWriter(writer), FMaxErrors(maxErrors) {}
  // The same reader serves as both data reader and source reader, so a rejected row reaches the
  // bad-record file with the values the source gave.
  void Prepare() override {
    SetDataReader(&FReader);
    SetSourceReader(&FReader);
    SetDataWriter(&FWriter);
  }
  // The bad-file creator is bound to the reader once it is open, before any row is read. AfterOpen
  // lets a test act at exactly that point, for example to press Stop.
  void DoAfterDataReaderOpen() override {
    BadFileCreator().SetReader(FReader);
    if (AfterOpen) AfterOpen();
  }
  // A limit of 0 means no limit: NoLimitTriesEveryRow passes 0 and all 30 failing rows are tried.
  std::int32_t MaxErrors() const override { return FMaxErrors; }
  bool ImportsRows() const override { return true; }
  bool IsNTo1Part() const override { return false; }
  bool IsFirstItem() const override { return true; }
  bool IsLastItem() const override { return true; }

  std::function<void()> AfterOpen;

 private:
  TDataReader& FReader;
  TDataWriter& FWriter;
  std::int32_t FMaxErrors;
};

// Column 0 holds the 1-based row number, which later tests use as the row key; other columns are
// "v" followed by row*10+column. Rows(2) gives {"1","v11","v12"} and {"2","v21","v22"}.
std::vector<std::vector<std::string>> Rows(int n, int columns = 3) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 1; r <= n; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) row.push_back(c == 0 ? std::to_string(r) : "v" + std::to_string(r * 10 + c));
    rows.push_back(row);
  }
  return rows;
}

class IterativeConverterTest : public ::testing::Test {
 protected:
  std::string BadFile() const { return dir.File("orders_bad.csv"); }

  // Runs one conversion and returns the status.
  TConvertStatus Run(TDataReader& reader, TDataWriter& writer, std::int32_t maxErrors = 0) {
    // Item and converter are built fresh on each call, so no state carries over between runs of
    // one test except the fixture's fields.
    TTestItem item(reader, writer, maxErrors);
    TGridDataConverter converter;
    converter.SetItem(&item);
    // errors is a fixture field shared by every Run call, so it is emptied before events of this
    // run are recorded.
    errors.clear();
    converter.Status().OnError = [this](TConvertStatus& s) { errors.push_back(s.LastError); };
    // Progress is forwarded only when a test has set the hook; most tests leave it empty.
    converter.Status().OnProgress = [this](TConvertStatus& s) {
      if (progress) progress(s);
    };
    converter.Execute();
    // The stop flag is read here because the converter is destroyed when Run returns; only its
    // status is copied out.
    stopped = converter.IsStopped();
    return converter.Status();
  }

  test::TempDir dir;
  bool stopped = false;
  std::vector<std::string> errors;  // LastError at every error event
  std::function<void(const TConvertStatus&)> progress;
};

// The reader reports 100 rows but holds 97. The final status replaces the estimate with the real
// count, and the last progress event already shows 97.
TEST_F(IterativeConverterTest, WritesEveryRowAndFixesAnEstimatedTotal) {
  TMemoryReader reader({"id", "a", "b"}, Rows(97), BadFile());
  reader.SetEstimate(100);
  TMemoryWriter writer(3);
  std::int32_t lastProgress = -1;
  progress = [&](const TConvertStatus& s) { lastProgress = s.ConvertedRows; };
  const TConvertStatus status = Run(reader, writer);
  EXPECT_EQ(lastProgress, 97) << "the last progress event shows the final count";
  EXPECT_EQ(writer.Written.size(), 97u);
  EXPECT_EQ(status.ConvertedRows, 97);
  EXPECT_EQ(status.TotalRows, 97);
  EXPECT_EQ(status.ErrorRows, 0);
}

TEST_F(IterativeConverterTest, AStopWhileTheSourceOpensEndsTheRunBeforeItsFirstRow) {
  TMemoryReader reader({"id", "a", "b"}, Rows(5), BadFile());
  TMemoryWriter writer(3);
  TGridDataConverter converter;
  TTestItem item(reader, writer, 0);
  // Stop is called from inside the open hook, after the source is open but before the row loop
  // begins.
  item.AfterOpen = [&] { converter.Stop(); };
  converter.SetItem(&item);
  converter.Execute();
  EXPECT_TRUE(converter.IsStopped());
  EXPECT_TRUE(writer.Written.empty());
  EXPECT_EQ(converter.Status().ConvertedRows, 0);

  // The stop flag persists on the converter until ResetStop; only after clearing it does the
  // second Execute load all five rows.
  converter.ResetStop();
  item.AfterOpen = nullptr;
  converter.Execute();
  EXPECT_EQ(writer.Written.size(), 5u) << "the next run starts normally";
}

// An estimate of 5 against 8 real rows must not cut the loop at 5: reading ends only when the
// reader runs out.
TEST_F(IterativeConverterTest, AnEstimateBelowTheRealCountNeverEndsReadingEarly) {
  TMemoryReader reader({"id", "a", "b"}, Rows(8), BadFile());
  reader.SetEstimate(5);
  TMemoryWriter writer(3);
  const TConvertStatus status = Run(reader, writer);
  EXPECT_EQ(writer.Written.size(), 8u);
  EXPECT_EQ(status.ConvertedRows, 8);
}

TEST_F(IterativeConverterTest, RowWindowEndsTheLoop) {
  TMemoryReader inner({"id", "a", "b"}, Rows(100), BadFile());
  // The window starts at row 3 and passes 10 rows, so the writer sees rows 3 through 12 of the
  // 100.
  TPartRowDataReader window(inner, 3, 10);
  TMemoryWriter writer(3);
  Run(window, writer);
  ASSERT_EQ(writer.Written.size(), 10u);
  EXPECT_EQ(writer.Written.front()[0], "3");
  EXPECT_EQ(writer.Written.back()[0], "12");
}

// Every row fails on its "!set" value. With a limit of 3, the fourth failure exceeds it and ends
// the run, so ErrorRows is 4 and row 5 is never tried. The message text is compared exactly as the
// converter spells it, and the error limit does not set the stop flag.
TEST_F(IterativeConverterTest, ErrorLimitStopsAfterTheFirstFailureBeyondIt) {
  auto rows = Rows(10);
  for (auto& row : rows) row[1] = "!set";
  TMemoryReader reader({"id", "a", "b"}, rows, BadFile());
  // With a header the bad-record file starts with the quoted column names.
  reader.SetHasHeader(true);
  TMemoryWriter writer(3);
  const TConvertStatus status = Run(reader, writer, 3);
  EXPECT_EQ(status.ErrorRows, 4);
  EXPECT_EQ(status.StopMessage, "Maxinum error count (3) exceeded. ");
  EXPECT_FALSE(stopped);
  // The four tried rows are in the bad-record file, after the header.
  const std::string bad = test::TempDir::Read(BadFile());
  EXPECT_THAT(bad, HasSubstr("\"id\",\"a\",\"b\"\r\n"));
  EXPECT_THAT(bad, HasSubstr("\"4\",\"!set\",\"v42\"\r\n"));
  EXPECT_THAT(bad, ::testing::Not(HasSubstr("\"5\",")));
}

TEST_F(IterativeConverterTest, NoLimitTriesEveryRow) {
  auto rows = Rows(30);
  for (auto& row : rows) row[2] = "!set";
  TMemoryReader reader({"id", "a", "b"}, rows, BadFile());
  TMemoryWriter writer(3);
  const TConvertStatus status = Run(reader, writer, 0);
  EXPECT_EQ(status.ErrorRows, 30);
  EXPECT_EQ(status.ConvertedRows, 0);
}

// A "!read" value makes reading row 2 fail. The row is skipped and counted as an error, but read
// errors write no bad record, so the bad file is never created.
TEST_F(IterativeConverterTest, ReadErrorSkipsTheRowWithoutBadRecord) {
  auto rows = Rows(3);
  rows[1][2] = "!read";
  TMemoryReader reader({"id", "a", "b"}, rows, BadFile());
  TMemoryWriter writer(3);
  const TConvertStatus status = Run(reader, writer);
  EXPECT_EQ(status.ErrorRows, 1);
  EXPECT_EQ(writer.Written.size(), 2u);
  EXPECT_THAT(status.LastError, HasSubstr("Read Data Error, at:  Row 2"));
  EXPECT_FALSE(std::filesystem::exists(BadFile()));
}

// Two error events arrive: first the row's own error naming the column index, header name and
// value, then the bad-file notice, which ends up as LastError.
TEST_F(IterativeConverterTest, ValueErrorNamesColumnAndValueAndKeepsTheSourceRow) {
  auto rows = Rows(3);
  rows[2][1] = "!set";
  TMemoryReader reader({"id", "amount", "b"}, rows, BadFile());
  TMemoryWriter writer(3);
  const TConvertStatus status = Run(reader, writer);
  EXPECT_EQ(status.ErrorRows, 1);
  ASSERT_EQ(errors.size(), 2u);  // the row, then the bad-file notice
  EXPECT_EQ(errors[0], "Set Value Error, at  Row 3, Col: 1 [amount], Value: !set\r\nvalue refused");
  EXPECT_EQ(status.LastError, "On record index 4, Please see the Bad File: " + BadFile() + ".");
  EXPECT_THAT(test::TempDir::Read(BadFile()), HasSubstr("\"3\",\"!set\",\"v32\"\r\n"));
}

// The second argument of TMemoryWriter is the batch size, as the batch test below shows. Row 2
// carries four values for three columns. It is refused as a whole, its surplus value is quoted in
// the message, and the bad file keeps all four values; rows 1 and 3 still load.
TEST_F(IterativeConverterTest, ARecordLongerThanTheColumnsIsRejectedWholeInsteadOfCut) {
  auto rows = Rows(3);
  rows[1].push_back("surplus");
  TMemoryReader reader({"id", "a", "b"}, rows, BadFile());
  TMemoryWriter writer(3, 10);
  const TConvertStatus status = Run(reader, writer);
  EXPECT_EQ(status.ErrorRows, 1);
  EXPECT_EQ(status.ConvertedRows, 2);
  ASSERT_EQ(writer.Written.size(), 2u);
  EXPECT_EQ(writer.Written[1][0], "3");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0],
            "Read Data Error, at:  Row 2\r\n"
            "The record has 4 values, but the source only 3 columns; the values beyond them: \"surplus\"");
  EXPECT_THAT(test::TempDir::Read(BadFile()), HasSubstr("\"2\",\"v21\",\"v22\",\"surplus\"\r\n"));
}

// Extra fields that are empty or blank carry no data, so they are dropped and both rows load with
// no bad file.
TEST_F(IterativeConverterTest, EmptyFieldsBeyondTheColumnsLoseNothingAndLoad) {
  auto rows = Rows(2);
  rows[0].push_back("");
  rows[1].push_back(" ");
  TMemoryReader reader({"id", "a", "b"}, rows, BadFile());
  TMemoryWriter writer(3);
  const TConvertStatus status = Run(reader, writer);
  EXPECT_EQ(status.ErrorRows, 0);
  EXPECT_EQ(writer.Written.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(BadFile()));
}

// Without a batch size the writer takes one row at a time. A refused row's error lists each column
// with its index, value and length, followed by the writer's own message.
TEST_F(IterativeConverterTest, SingleRowWriteErrorListsTheColumns) {
  TMemoryReader reader({"id", "a", "b"}, Rows(3), BadFile());
  TMemoryWriter writer(3);
  writer.FailingKeys = {"2"};
  const TConvertStatus status = Run(reader, writer);
  EXPECT_EQ(status.ErrorRows, 1);
  EXPECT_EQ(status.ConvertedRows, 2);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0],
            "Write Data Error, at:  Row 2\r\nCol: 0  Value: 2  Length: 1\r\n"
            "Col: 1  Value: v21  Length: 3\r\nCol: 2  Value: v22  Length: 3\r\n\r\nrow refused");
}

// With batches of 4 the rows go as 1–4, 5–8 and 9–10. Only row 3 of the first batch is rejected,
// and row 4 of that batch is written and absent from the bad file.
TEST_F(IterativeConverterTest, FailedBatchRowsReachTheBadFileAsTheSourceHadThem) {
  // Batches of 4: rows 3 and 10 fail; row 10 is in the last batch, written by the final flush.
  TMemoryReader reader({"id", "a", "b"}, Rows(10), BadFile());
  TMemoryWriter writer(3, 4);
  writer.FailingKeys = {"3", "10"};
  const TConvertStatus status = Run(reader, writer);
  EXPECT_EQ(writer.Written.size(), 8u);
  EXPECT_EQ(status.ErrorRows, 2);
  EXPECT_EQ(status.ConvertedRows, 8);
  const std::string bad = test::TempDir::Read(BadFile());
  EXPECT_THAT(bad, HasSubstr("\"3\",\"v31\",\"v32\"\r\n"));
  EXPECT_THAT(bad, HasSubstr("\"10\",\"v101\",\"v102\"\r\n"));
  EXPECT_THAT(bad, ::testing::Not(HasSubstr("\"4\",")));
  EXPECT_THAT(status.LastError, HasSubstr("Please see the Bad File: " + BadFile() + "."));
}

TEST_F(IterativeConverterTest, OnlyTheFirstFiveRowErrorsReachTheErrorLog) {
  TMemoryLogAppender errorLog;
  // At the error threshold the appender keeps only error-level messages, so it counts the row
  // errors sent to the log.
  errorLog.SetThresholdError();
  TLog::GetGlobal().AddAppender(&errorLog);
  auto rows = Rows(25);
  for (auto& row : rows) row[1] = "!set";
  TMemoryReader reader({"id", "a", "b"}, rows, BadFile());
  TMemoryWriter writer(3);
  int raised = 0;
  TTestItem item(reader, writer, 0);
  TGridDataConverter converter;
  converter.SetItem(&item);
  converter.Status().OnError = [&](TConvertStatus&) { ++raised; };
  converter.Execute();
  // The appender is removed before its text is read, so the global log holds no pointer to this
  // local object after the test ends.
  TLog::GetGlobal().RemoveAppender(&errorLog);
  std::string text = errorLog.GetText();
  int logged = 0;
  for (std::size_t pos = 0; (pos = text.find("value refused", pos)) != std::string::npos; ++pos) ++logged;
  EXPECT_EQ(logged, 5);
  // Events are not capped the way the log is: each of the 25 row errors raises OnError, plus one
  // bad-file notice, while only 5 row errors reach the log.
  EXPECT_EQ(raised, 26);  // 25 rows and the bad-file notice
}

TEST_F(IterativeConverterTest, NoBadRowsRemovesAnOldBadFile) {
  // A bad file left by an earlier run must be deleted when this run rejects no rows, so a stale
  // file is not mistaken for this run's output.
  dir.Write("orders_bad.csv", "old\r\n");
  TMemoryReader reader({"id", "a", "b"}, Rows(2), BadFile());
  TMemoryWriter writer(3);
  Run(reader, writer);
  EXPECT_FALSE(std::filesystem::exists(BadFile()));
}

}  // namespace
}  // namespace corvina
