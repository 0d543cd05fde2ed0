/*
 * Tests TCmdLineOutputer, which wraps another outputer and a console: the wrapped outputer keeps
 * writing the full job log, while row errors, item failures and stop messages are also echoed to
 * the console as [error] lines. The fixture wraps a TLogConvertOutputer writing job.log, uses a
 * console on a temporary file with progress off, and attaches the wrapper to a TConvertStatus that
 * the tests drive.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/CmdLineConsole.h"
#include "app/CmdLineOutputer.h"
#include "engine/ConvertStatus.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class TCmdLineOutputerTest : public ::testing::Test {
 protected:
  // The wrapper takes ownership of the inner outputer; the status is set before Attach, the order
  // every test here uses.
  TCmdLineOutputerTest() {
    auto inner = std::make_unique<TLogConvertOutputer>();
    inner->SetLogFileName(Log);
    Outputer = std::make_unique<TCmdLineOutputer>(std::move(inner), Console);
    Outputer->SetStatus(&Status);
    Outputer->Attach();
  }
  std::string Stderr() {
    std::fflush(File.get());
    std::rewind(File.get());
    std::string text;
    for (int c = std::fgetc(File.get()); c != EOF; c = std::fgetc(File.get())) text += static_cast<char>(c);
    return text;
  }
  // Imitates a failed row: the text and count are set before RaiseError, which is what notifies
  // the outputers.
  void RowError(const std::string& text) {
    Status.LastError = text;
    ++Status.ErrorRows;
    Status.RaiseError();
  }

  test::TempDir Dir;
  std::string Log = Dir.File("job.log");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> File{std::tmpfile(), &std::fclose};
  TCmdLineConsole Console{File.get(), false};
  TConvertStatus Status;
  std::unique_ptr<TCmdLineOutputer> Outputer;
};

// The log uses \r\n throughout, including the break inside a row error, and its summary counts the
// one rejected row.
TEST_F(TCmdLineOutputerTest, TheLogOutputerStillWritesEveryLine) {
  Status.Start();
  Status.ConvertedRows = 7;
  Status.RaiseProgress();
  RowError("Row 3\r\nIncorrect date value: '29/02/2026'");
  Status.SourceDescription = "From File: orders.csv";
  Status.DestDescription = "To Table: shop.orders";
  Status.Finish();
  const std::string log = test::TempDir::Read(Log);
  EXPECT_THAT(log, HasSubstr("] Row 3\r\nIncorrect date value: '29/02/2026'\r\n"));
  EXPECT_THAT(log, HasSubstr("] From File: orders.csv\r\n"));
  EXPECT_THAT(log, HasSubstr("] 7 records    Elapsed: "));
  EXPECT_THAT(log, HasSubstr(".  1 rows can not convert.\r\n"));
}

// Of eight row errors stderr gets the first five, with \r\n turned into \n, then one summary
// naming the source and the count of all eight.
TEST_F(TCmdLineOutputerTest, RowErrorsAndTheRejectedCountGoToStderr) {
  Status.Start();
  for (int i = 1; i <= 8; ++i) RowError("Row " + std::to_string(i) + "\r\nbad value");
  Status.SourceDescription = "From File: orders.csv";
  Status.DestDescription = "To Table: shop.orders";
  Status.Finish();
  const std::string err = Stderr();
  EXPECT_THAT(err, HasSubstr("[error]\tRow 1\nbad value\n"));
  EXPECT_THAT(err, HasSubstr("[error]\tRow 5\nbad value\n"));
  EXPECT_THAT(err, Not(HasSubstr("Row 6"))) << "the log has all of them, stderr the first few";
  EXPECT_THAT(err, ::testing::EndsWith("[error]\tFrom File: orders.csv: 8 rows can not convert.\n"));
}

// Only Convert Failed reaches stderr, joined to the message that follows the exception line; the
// exception line stays in the log, and LastLine is the last line written.
TEST_F(TCmdLineOutputerTest, AnItemFailureIsEchoedWithItsMessage) {
  Outputer->WriteLine("Start Convert");
  Outputer->WriteLine("Convert Failed");
  Outputer->WriteLine("ConvertSessionExecutor.Convert ConvertSession.ConfigOne(0) Exception");
  Outputer->WriteLine("Can not find file: /data/missing.csv");
  Outputer->WriteLine("Total Convert Records: 0");
  EXPECT_EQ(Stderr(), "[error]\tConvert Failed: Can not find file: /data/missing.csv\n");
  EXPECT_THAT(test::TempDir::Read(Log),
              HasSubstr("] ConvertSessionExecutor.Convert ConvertSession.ConfigOne(0) Exception\r\n"));
  EXPECT_EQ(Outputer->LastLine(), "Total Convert Records: 0");
}

// A stop message is echoed unchanged, trailing blank included, and also logged.
TEST_F(TCmdLineOutputerTest, StopMessageGoesToBoth) {
  Status.Start();
  Status.StopMessage = "Maxinum error count (50) exceeded. ";
  Status.RaiseStopMessage();
  EXPECT_EQ(Stderr(), "[error]\tMaxinum error count (50) exceeded. \n");
  EXPECT_THAT(test::TempDir::Read(Log), HasSubstr("] Maxinum error count (50) exceeded. \r\n"));
}

// An outputer that only counts what its status tells it.
class TCountingOutputer final : public TConvertOutputer {
 public:
  void OnError() override { ++Errors; }
  void OnStopMessage() override {}
  void OnStart() override { ++Starts; }
  void OnEnd() override { ++Ends; }
  void OnProgress() override { ++Progress; }
  int Errors = 0, Starts = 0, Ends = 0, Progress = 0;
};

// The wrapper must leave the inner outputer's handlers working: each event reaches the counting
// outputer once per raise, all 40 progress calls included, and its Status is the same status
// object.
TEST_F(TCmdLineOutputerTest, TheWrappedOutputersHandlersStayInPlace) {
  auto inner = std::make_unique<TCountingOutputer>();
  TCountingOutputer& counting = *inner;
  TCmdLineOutputer outputer(std::move(inner), Console);
  TConvertStatus status;
  outputer.SetStatus(&status);
  outputer.Attach();
  EXPECT_EQ(counting.Status(), &status);
  status.Start();
  for (int i = 0; i < 40; ++i) status.RaiseProgress();
  status.RaiseError();
  status.Finish();
  EXPECT_EQ(counting.Starts, 1);
  EXPECT_EQ(counting.Progress, 40);
  EXPECT_EQ(counting.Errors, 1);
  EXPECT_EQ(counting.Ends, 1);
}

}  // namespace
}  // namespace corvina
