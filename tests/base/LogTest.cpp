/*
 * Covers logging. TLogger sends each message to every added appender, and each appender keeps only
 * messages at or above its own threshold. TMemoryLogAppender stores lines as tab, "[level]", tab,
 * text, CR LF, and trims itself against a capacity. TLog hands out named loggers, separate from
 * the global one. AppendLogLine adds a time-stamped line to a file and never throws.
 */
#include "base/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

TEST(TLogger, DeliversByThresholdWithLevelTag) {
  TMemoryLogAppender debugLog;
  debugLog.SetThresholdDebug();
  TMemoryLogAppender errorLog;
  errorLog.SetThresholdError();
  TLogger logger;
  logger.AddAppender(&debugLog);
  logger.AddAppender(&errorLog);
  // The debug-threshold appender gets both messages, the error-threshold one only the error.
  logger.Debug("start");
  logger.Error("broken");
  EXPECT_THAT(debugLog.GetText(), HasSubstr("\t[debug]\tstart\r\n"));
  EXPECT_THAT(debugLog.GetText(), HasSubstr("\t[error]\tbroken\r\n"));
  EXPECT_THAT(errorLog.GetText(), Not(HasSubstr("start")));
  EXPECT_THAT(errorLog.GetText(), EndsWith("\t[error]\tbroken\r\n"));
}

TEST(TLog, GetLoggerIgnoresCase) {
  // Names are matched without case, so both spellings give the same logger object.
  EXPECT_EQ(&TLog::GetLogger("cmdline"), &TLog::GetLogger("CMDLINE"));
  EXPECT_NE(&TLog::GetLogger("cmdline"), &TLog::GetGlobal());
}

TEST(TMemoryLogAppender, TrimsOnThe1001stAppend) {
  TMemoryLogAppender log;
  log.SetCapacity(1024);
  // One 4950-character line plus 999 empty appends passes the 1024 capacity, yet no trim happens
  // until the 1001st append.
  const std::string filler(4950, 'x');
  log.Append(filler);  // one long line
  for (int i = 1; i < 1000; ++i) log.Append("");
  const std::size_t before = log.GetText().size();
  EXPECT_GT(before, 1024u);
  log.Append("last");
  const std::string text = log.GetText();
  // After the trim the text starts with "......"; 1018 kept bytes plus those 6 and the CR LF give
  // 1026.
  EXPECT_EQ(text.rfind("......", 0), 0u);
  EXPECT_EQ(text.size(), 1018u + 6u + 2u);  // trailing CR LF of the last line
  EXPECT_THAT(text, EndsWith("\tlast\r\n"));
}

TEST(AppendLogLine, CreatesThenAppendsWithStamp) {
  test::TempDir dir;
  const std::string file = dir.File("job.log");
  AppendLogLine(file, "[info]\tone");
  AppendLogLine(file, "[error]\ttwo");
  const std::string text = test::TempDir::Read(file);
  // The stamp is date and time with milliseconds after a colon, and the second call appends rather
  // than overwriting.
  EXPECT_THAT(text, MatchesRegex("\\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}\\] \\[info\\]\tone\r\n"
                                 "\\[.*\\] \\[error\\]\ttwo\r\n"));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Only the owner may read and write the new file (mode 0600).
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AppendLogLine, UnwritableFileNeverThrows) {
  test::TempDir dir;
  // The folder does not exist, so the file cannot be opened, and both calls still return normally.
  EXPECT_NO_THROW(AppendLogLine(dir.File("missing/folder/job.log"), "[info]\tlost"));
  EXPECT_NO_THROW(AppendLogLine(dir.File("missing/folder/job.log"), "[info]\tlost again"));
}

}  // namespace
}  // namespace corvina
