/*
 * Runs the whole program through RunCorvina with built argument lists and checks what each kind of
 * run leaves behind: the exit code, the job log, stderr, the registry and the class registry. A
 * windowed run is observed by installing a windowed runner on TPellora, which receives the
 * application object in place of a desktop loop. TearDown clears that runner and the stored
 * command line, so each test starts from the same state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/AppSettings.h"
#include "app/Corvina.h"
#include "base/Errors.h"
#include "base/RttiUtil.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/UniConnection.h"
#include "engine/DataReader.h"
#include "load/DBConvertObjectFactory.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Takes the strings by value so data() yields writable char* into this call's own copies, which
// stay alive until RunCorvina returns.
int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  return RunCorvina(static_cast<int>(argv.size()), argv.data());
}

class TCorvinaTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TPellora::SetWindowedRunner(nullptr);
    TApp::SetCommandLine(0, nullptr);
  }
  test::TempDir Dir;
};

TEST_F(TCorvinaTest, CommandLineRunEndsWithTheJobStatus) {
  const std::string jobLog = Dir.File("job.log");
  // The session file a.ldr does not exist, so the command-line run fails and writes the error line
  // to the given log file.
  EXPECT_EQ(RunProgram({"corvina-cli", "session=a.ldr", "logfile=" + jobLog}), kExitFailed);
  EXPECT_THAT(test::TempDir::Read(jobLog), HasSubstr("[error]\tsession file: a.ldr not exists."));
  // Running to completion destroys the application object, so no instance is left afterwards.
  EXPECT_FALSE(TApp::HasInstance());
  EXPECT_TRUE(TRegistry().ValueExists(TAppSettings::kRegistryKey, TAppSettings::kNotShowLaunch))
      << "start-up reads the setting and creates it empty";
}

TEST_F(TCorvinaTest, WindowedRunUsesTheOneApplicationObject) {
  TCorvina* seen = nullptr;
  TPellora::SetWindowedRunner([&](TPellora& app) {
    seen = &TCorvina::Instance();
    EXPECT_EQ(seen, &app);
    // The MySQL classes are registered at start-up, so the destination factory is complete.
    const TDBObjectFactory* dest = app.DestDBFactory();
    EXPECT_EQ(dest->Logon()->ClassName(), "TDBLogon");
    EXPECT_EQ(dest->Dictionary()->ClassName(), "TMysqlDBDictionary");
    EXPECT_EQ(dest->SqlExecutor()->ClassName(), "TUniSqlExecutor");
    EXPECT_EQ(dest->Connection()->ProviderName(), "MySQL");
    EXPECT_NE(app.GetDestLogonOption(), nullptr);
    EXPECT_EQ(app.DestConvertFactory()->Connection(), dest->Connection());
    EXPECT_EQ(app.GetDestDBInfo(), "") << "empty while logged off";
    return kExitSuccess;
  });
  EXPECT_EQ(RunProgram({"corvina"}), kExitSuccess);
  EXPECT_NE(seen, nullptr);
  EXPECT_FALSE(TApp::HasInstance());
}

TEST_F(TCorvinaTest, StartUpRegistersTheMysqlClassesByName) {
  // The run's result is ignored; the run is only there for the class registration it performs,
  // which outlasts the run.
  RunProgram({"corvina-cli", "x=1"});
  EXPECT_EQ(TRttiUtil::CreateObject("UMysqlWriter.TMysqlWriter")->ClassName(), "TMysqlWriter");
  EXPECT_EQ(TRttiUtil::CreateObject("UMysqlDBHelper.TMysqlDBHelper")->ClassName(), "TMysqlDBHelper");
  TDBConvertObjectFactory factory;
  TUniConnection connection;
  factory.SetConnection(&connection);
  EXPECT_THAT([&] { factory.CreateReader(); },
              ThrowsMessage<Error>(StrEq("Can not find class type: UMysqlReader.TMysqlReader")));
}

TEST_F(TCorvinaTest, WithoutADesktopProgramSaysSo) {
  testing::internal::CaptureStderr();
  // With only the program name and no windowed runner installed, the run fails and stderr holds
  // exactly the no-desktop message and a newline.
  EXPECT_EQ(RunProgram({"corvina-cli"}), kExitFailed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(TPellora::kNoDesktopMessage) + "\n");
}

}  // namespace
}  // namespace corvina
