/*
 * Runs the program start-up end to end: TCorvina::Instance().Run() takes the command-line job when
 * any argument follows the program path, otherwise the windowed run, which a test supplies through
 * TPellora::SetWindowedRunner. The fixture collects every error report into Reports and resets the
 * runner, the reporter and the arguments afterwards, so this shared static state does not reach
 * the next test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/App.h"
#include "app/ConvertApp.h"
#include "app/Corvina.h"
#include "app/DBConvertApp.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "platform/LocaleSettings.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The pointers point into the strings of args, and argv.size() becomes the argument count.
void SetArgs(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  TApp::SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

class TAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program path alone, so Run takes the windowed path unless a test sets more arguments.
    SetArgs({"/usr/bin/corvina-cli"});
    TApp::SetErrorReporter([this](const std::string& text, bool) { Reports.push_back(text); });
  }
  void TearDown() override {
    TApp::SetErrorReporter(nullptr);
    TPellora::SetWindowedRunner(nullptr);
    SetArgs({"corvina"});
  }
  // Runs the windowed program with the body as its window system.
  int RunWindowed(const std::function<void(TPellora&)>& body) {
    // The body runs inside the windowed run while the application object still exists; the runner
    // then returns success.
    TPellora::SetWindowedRunner([&](TPellora& app) {
      body(app);
      return kExitSuccess;
    });
    return TCorvina::Instance().Run();
  }

  test::TempDir Dir;
  std::vector<std::string> Reports;
};

// Only a lower-case .exe at the end is cut, and only once: X.EXE stays, a.exe.exe loses only the
// last one, and the directory part is dropped.
TEST(TApp, AppNameDropsTheFirstLowerCaseExe) {
  const struct {
    const char* exePath;
    const char* expected;
  } cases[] = {{"X.EXE", "X.EXE"},
               {"X.exe", "X"},
               {"/usr/bin/corvina-cli", "corvina-cli"},
               {"dir/a.exe.exe", "a.exe"},
               {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exePath);
    EXPECT_EQ(TApp::AppNameOf(c.exePath), c.expected);
  }
}

// Before any run each accessor throws its own message, and neither a windowed run nor pending
// errors are reported.
TEST_F(TAppTest, AccessorsRaiseWithoutAnApplication) {
  EXPECT_THAT([] { TApp::Instance(); }, ThrowsMessage<Error>(StrEq("TApp not create.")));
  EXPECT_THAT([] { TConvertApp::ConvertApp(); }, ThrowsMessage<Error>(StrEq("TConvertApp not create.")));
  EXPECT_THAT([] { TDBConvertApp::DBConvertApp(); }, ThrowsMessage<Error>(StrEq("TDBConvertApp not create.")));
  EXPECT_FALSE(IsWindowedRun());
  EXPECT_FALSE(HasErrors());
}

// The unknown argument still selects the job; the run fails as a job, its error goes to the job
// log, and nothing reaches exception.log or the windowed reporter.
TEST_F(TAppTest, AnyArgumentSelectsTheCommandLineJob) {
  const std::string jobLog = Dir.File("job.log");
  SetArgs({"/usr/bin/corvina-cli", "logfile=" + jobLog, "no-such-argument"});
  bool windowed = false;
  TPellora::SetWindowedRunner([&](TPellora&) {
    windowed = true;
    return kExitSuccess;
  });
  EXPECT_EQ(TCorvina::Instance().Run(), kExitFailed);
  EXPECT_FALSE(windowed);
  EXPECT_FALSE(TApp::HasInstance()) << "the run destroys the application object";
  EXPECT_THAT(test::TempDir::Read(jobLog), MatchesRegex("\\[[-0-9 :]+\\] \\[error\\]\t.+\r\n"))
      << "the job reports in its log";
  EXPECT_FALSE(std::filesystem::exists(Dir.Path() + "/home/.local/share/Corvina/exception.log"));
  EXPECT_THAT(TDebugHelper::GetLogText(), HasSubstr("[debug]\tStart corvina-cli\r\n"));
  EXPECT_TRUE(Reports.empty());
}

// The folder of exception.log exists from the start, but the file appears only with the first
// error and receives error lines only; ShowPendingErrors reports once and empties the error memory
// log, so the second call reports nothing.
TEST_F(TAppTest, WindowedRunOwnsTheExceptionLogAndTheErrorMemoryLog) {
  std::string exceptionLog;
  const int status = RunWindowed([&](TPellora& app) {
    EXPECT_TRUE(app.IsWindowed());
    EXPECT_TRUE(IsWindowedRun());
    exceptionLog = TPaths::ExceptionLogFile();
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(exceptionLog).parent_path()));
    EXPECT_FALSE(std::filesystem::exists(exceptionLog)) << "the file is created by the first error";
    EXPECT_FALSE(HasErrors());
    TLog::GetGlobal().Debug("only in the memory log");
    TLog::GetGlobal().Error("row 7 failed");
    EXPECT_TRUE(HasErrors());
    ShowPendingErrors("Convert Has Exception.");
    EXPECT_FALSE(HasErrors());
    ShowPendingErrors("nothing pending");
  });
  EXPECT_EQ(status, kExitSuccess);
  EXPECT_FALSE(TApp::HasInstance());
  EXPECT_FALSE(IsWindowedRun());
  EXPECT_EQ(ProgressStepCap(), TDataApp::kProgressStepCap);
  EXPECT_THAT(Reports, ElementsAre("Convert Has Exception."));
  const std::string text = test::TempDir::Read(exceptionLog);
  EXPECT_THAT(text, MatchesRegex("\\[[-0-9 :]+\\] \\[error\\]\trow 7 failed\r\n"));
  EXPECT_THAT(text, Not(HasSubstr("Start"))) << "debug lines never reach exception.log";
  // Logging after the run must not reach the file, because the run has detached the exception.log
  // appender.
  TLog::GetGlobal().Error("after the run");
  EXPECT_THAT(test::TempDir::Read(exceptionLog), Not(HasSubstr("after the run"))) << "the appender is detached";
}

// OnUnhandledException writes to exception.log, reports once and clears the error memory log.
TEST_F(TAppTest, UnhandledErrorsAreLoggedAndReportedInTheWindowedRun) {
  RunWindowed([&](TPellora& app) {
    app.OnUnhandledException("Access denied for user 'x'");
    EXPECT_FALSE(HasErrors()) << "the error memory log is cleared after the report";
  });
  EXPECT_THAT(Reports, ElementsAre("Access denied for user 'x'"));
  EXPECT_THAT(test::TempDir::Read(TPaths::ExceptionLogFile()), HasSubstr("[error]\tAccess denied for user 'x'\r\n"));
}

// XDG_DATA_HOME names a plain file, so the data folder cannot be created; the failure is reported
// once and the window still runs.
TEST_F(TAppTest, AnUncreatableDataFolderIsReportedAndTheWindowStillStarts) {
  const std::string blocker = Dir.Write("blocker", "a file where a folder should be");
  setenv("XDG_DATA_HOME", blocker.c_str(), 1);
  bool windowRan = false;
  EXPECT_EQ(RunWindowed([&](TPellora&) {
              windowRan = true;
              TLog::GetGlobal().Error("a later error");
              EXPECT_TRUE(HasErrors()) << "the error memory log works without the folder";
            }),
            kExitSuccess);
  EXPECT_TRUE(windowRan);
  EXPECT_THAT(Reports, ElementsAre("Cannot create \"" + blocker + "/Corvina\""));
  EXPECT_FALSE(TApp::HasInstance()) << "the application object is destroyed after the run";
}

// With no windowed runner installed the windowed run fails, and the application object is still
// destroyed.
TEST_F(TAppTest, WithoutTheDesktopProgramTheWindowedRunFails) {
  EXPECT_EQ(TCorvina::Instance().Run(), kExitFailed);
  EXPECT_FALSE(TApp::HasInstance());
}

TEST_F(TAppTest, SystemInfoNamesSystemLanguageAndDecimalSeparator) {
  const LocaleSettings saved = LocaleSettings::Current();
  LocaleSettings::SetCurrent(LocaleSettings::German());
  std::string info;
  RunWindowed([&](TPellora& app) { info = app.TApp::GetSystemInfo(); });
  // The locale is restored right after the run, before any expectation is checked.
  LocaleSettings::SetCurrent(saved);
  EXPECT_THAT(info, MatchesRegex(".+\r\nSystem Language: German\r\nSystem Decimal Separator: ,"));
}

}  // namespace
}  // namespace corvina
