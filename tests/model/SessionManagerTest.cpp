/*
 * Tests that TSessionManager asks to save a session only when it differs from its file, and that
 * the question it shows names the file or, for a new session, its description. They also cover the
 * case with no prompt installed, and how SaveWithDialog hands the saved file to the batch-file
 * step. The fixture installs a scripted prompt that answers yes. On teardown it removes the prompt
 * and resets the shared dialog hooks, so no test leaves state for the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestTaskSession.h"
#include "base/Object.h"
#include "model/LogonBatchFileCreator.h"
#include "model/SessionFiles.h"
#include "model/SessionManager.h"
#include "platform/UserPrompt.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

class TSessionManagerTest : public ::testing::Test {
 protected:
  // Answers yes unless a test changes ConfirmAnswer, so ShouldOfferSave returns true whenever it
  // asks.
  TSessionManagerTest() {
    Prompt.ConfirmAnswer = true;
    SetCurrentUserPrompt(&Prompt);
  }
  ~TSessionManagerTest() override {
    SetCurrentUserPrompt(nullptr);
    // Dialogs() is shared by every manager, and the hooks set in a test capture that test's locals
    // by reference, so they are emptied before the locals go away.
    TSessionManager::Dialogs() = {};
  }

  test::TempDir Dir;
  test::TScriptedPrompt Prompt;
  TSessionManager Manager;
};

TEST_F(TSessionManagerTest, AsksOnlyForAChangedSession) {
  test::TTestTaskSession blank;
  // A session that was never given a value counts as unchanged: no question, false.
  EXPECT_FALSE(Manager.ShouldOfferSave(blank));

  test::TTestTaskSession saved;
  saved.Value = "a";
  saved.SaveToFile(Dir.File("a.ldr"));
  test::TTestTaskSession reloaded;
  reloaded.LoadFromFile(Dir.File("a.ldr"));
  // The reloaded session matches its file, so nothing is asked.
  EXPECT_FALSE(Manager.ShouldOfferSave(reloaded)) << "saved, reloaded and unchanged";
  EXPECT_TRUE(Prompt.Questions.empty());

  reloaded.Value = "b";
  // Once changed, the result follows the prompt's answer; both calls ask, which is why two
  // questions are recorded below.
  EXPECT_TRUE(Manager.ShouldOfferSave(reloaded));
  Prompt.ConfirmAnswer = false;
  EXPECT_FALSE(Manager.ShouldOfferSave(reloaded));
  EXPECT_EQ(Prompt.Questions, (std::vector<std::string>(2, "Save changed session now?\r\n" + Dir.File("a.ldr"))));
}

TEST_F(TSessionManagerTest, NewSessionIsNamedByItsDescription) {
  test::TTestTaskSession session;
  session.Value = "/in/x.csv";
  EXPECT_TRUE(Manager.ShouldOfferSave(session));
  // A session with no file name shows its description in the question instead of a path.
  EXPECT_EQ(Prompt.Questions.at(0), "Save changed session now?\r\nFrom : /in/x.csv\r\nTo : shop.orders");
}

TEST_F(TSessionManagerTest, CommandLineAnswersNo) {
  // With no prompt installed, the answer is no without asking.
  SetCurrentUserPrompt(nullptr);
  test::TTestTaskSession session;
  session.Value = "x";
  EXPECT_FALSE(Manager.ShouldOfferSave(session));
}

TEST_F(TSessionManagerTest, SaveWithDialogSaysWhetherTheFileExistsAndMakesTheBatchFile) {
  test::TTestTaskSession session;
  session.Value = "x";
  // No SaveDialog hook is set yet, so nothing is saved and the result is false.
  EXPECT_FALSE(Manager.SaveWithDialog(session)) << "no dialog: nothing saved";

  std::string batchFor;
  TLogonBatchFileCreator* creatorSeen = nullptr;
  TLogonBatchFileCreator creator(nullptr, nullptr);
  Manager.SetLogonBatchFileCreator(&creator);
  TSessionManager::Dialogs().SaveDialog = [&](TTaskSession& s, bool& makeBatch) {
    makeBatch = true;
    // Save adds the default extension, so "saved" becomes "saved.ldr", the name the batch hook
    // receives.
    return TSessionSaver(s).Save(Dir.File("saved")).Valid;
  };
  TSessionManager::Dialogs().MakeBatchFile = [&](const std::string& file, TLogonBatchFileCreator* c) {
    batchFor = file;
    creatorSeen = c;
  };
  EXPECT_TRUE(Manager.SaveWithDialog(session));
  EXPECT_EQ(batchFor, Dir.File("saved.ldr"));
  EXPECT_EQ(creatorSeen, &creator);
}

}  // namespace
}  // namespace corvina
