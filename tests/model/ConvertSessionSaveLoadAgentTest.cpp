/*
 * Tests the agent that coordinates a task session, the wizard pages and the session manager when
 * saving, loading or closing. A recording mapper logs its SaveAll, LoadAll and ValidateAll calls
 * and can be told to refuse validation or throw while saving. The fixture installs a scripted
 * prompt that confirms and a save-dialog hook that records "Dialog;" and saves to s.ldr. Both are
 * process-wide, so the destructor resets them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "TestTaskSession.h"
#include "base/Log.h"
#include "model/SessionFiles.h"
#include "model/SessionManager.h"
#include "platform/UserPrompt.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

// The pages of a wizard: records the calls, answers the check as told.
class TRecordingMapper final : public TSessionFormMapper {
 public:
  void SaveAll() override {
    Calls += "SaveAll;";
    // Throwing here stands for a page that fails while its values are stored.
    if (FailSave) throw std::runtime_error("page error");
  }
  void LoadAll() override { Calls += "LoadAll;"; }
  bool ValidateAll() override {
    Calls += "ValidateAll;";
    return Valid;
  }
  std::string Calls;
  bool Valid = true;
  bool FailSave = false;
};

class TConvertSessionSaveLoadAgentTest : public ::testing::Test {
 protected:
  TConvertSessionSaveLoadAgentTest() {
    Prompt.ConfirmAnswer = true;
    SetCurrentUserPrompt(&Prompt);
    TSessionManager::Dialogs().SaveDialog = [this](TTaskSession& s, bool&) {
      Calls += "Dialog;";
      // The dialog reports success only when the saver's save came back valid.
      return TSessionSaver(s).Save(Dir.File("s.ldr")).Valid;
    };
  }
  ~TConvertSessionSaveLoadAgentTest() override {
    SetCurrentUserPrompt(nullptr);
    TSessionManager::Dialogs() = {};
  }

  test::TempDir Dir;
  test::TScriptedPrompt Prompt;
  TSessionManager Manager;
  TRecordingMapper Mapper;
  test::TTestTaskSession Session;
  std::string Calls;
};

// A blank session only stores the pages and closes. A changed, valid session validates and then
// opens the dialog. An invalid one refuses to close. An exception in SaveAll is logged and the
// close is still allowed.
TEST_F(TConvertSessionSaveLoadAgentTest, QueryClose) {
  struct Row {
    const char* name;
    std::string value;  // empty: a blank session, nothing to offer
    bool valid;
    bool failSave;
    bool expected;
    const char* mapperCalls;
    const char* dialogCalls;
  } rows[] = {
      {"nothing to save", "", true, false, true, "SaveAll;", ""},
      {"changed and valid", "x", true, false, true, "SaveAll;ValidateAll;", "Dialog;"},
      {"changed but invalid", "x", false, false, false, "SaveAll;ValidateAll;", ""},
      {"error inside", "x", true, true, true, "SaveAll;", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::TTestTaskSession session;
    session.Value = row.value;
    Mapper.Calls.clear();
    Mapper.Valid = row.valid;
    Mapper.FailSave = row.failSave;
    Calls.clear();
    EXPECT_EQ(TConvertSessionSaveLoadAgent(session, Mapper, Manager).QueryClose(), row.expected);
    EXPECT_EQ(Mapper.Calls, row.mapperCalls);
    EXPECT_EQ(Calls, row.dialogCalls);
  }
  // The log is read once after all rows, so it holds the message from the error row.
  EXPECT_THAT(TDebugHelper::GetLogText(), ::testing::HasSubstr("TConvertSessionSaveLoadAgent.QueryClose: page error"));
}

// An invalid page stops SaveSession after ValidateAll alone. A valid one runs ValidateAll, then
// SaveAll, then the dialog.
TEST_F(TConvertSessionSaveLoadAgentTest, SaveSessionChecksThePagesFirst) {
  Session.Value = "x";
  TConvertSessionSaveLoadAgent agent(Session, Mapper, Manager);
  Mapper.Valid = false;
  EXPECT_FALSE(agent.SaveSession());
  EXPECT_EQ(Mapper.Calls, "ValidateAll;");
  Mapper.Valid = true;
  Mapper.Calls.clear();
  EXPECT_TRUE(agent.SaveSession());
  EXPECT_EQ(Mapper.Calls, "ValidateAll;SaveAll;");
  EXPECT_EQ(Calls, "Dialog;");
}

// The session value and file name come from the file, and the pages are filled only afterwards.
TEST_F(TConvertSessionSaveLoadAgentTest, LoadSessionFillsThePagesAfterwards) {
  const std::string file = Dir.Write("l.ldr", "[Load]\r\nValue=loaded\r\n");
  TConvertSessionSaveLoadAgent(Session, Mapper, Manager).LoadSession(file);
  EXPECT_EQ(Session.Value, "loaded");
  EXPECT_EQ(Session.FileName(), file);
  EXPECT_EQ(Mapper.Calls, "LoadAll;");
}

}  // namespace
}  // namespace corvina
