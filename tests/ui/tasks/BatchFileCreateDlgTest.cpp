/*
 * Drives TLogonBatchFileCreateDlg through child widgets found by object name. It checks what the
 * dialog shows for a MySQL target logon and how the session-manager hook opens it with file names
 * proposed from a session path. It also checks what OK and Create && Schedule Task do. The
 * messages the dialog raises are read back from Prompt.Messages, with Scope bound to Prompt for
 * the fixture's lifetime. Creator wraps the fixture's Logon, so the values set in SetUp reach
 * every dialog a test builds.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include <string>

#include "db/LogonOption.h"
#include "model/LogonBatchFileCreator.h"
#include "model/SessionManager.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "ui/sql/TextViewerForm.h"
#include "ui/tasks/BatchFileCreateDlg.h"
#include "ui/tasks/logic/BatchOptions.h"

namespace corvina {
namespace {

using testing::HasSubstr;

class BatchFileCreateDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logon.Username = "ann";
    // The password holds a quote and a distinctive tail, so the masked option string can be shown
    // to leak no part of it.
    Logon.Password = "pw\"tail";
    Logon.Server = "db.local";
    Logon.Database = "shop";
  }
  void TearDown() override {
    // Resets the static schedule hook so later tests see the default "Not available yet."
    // behaviour.
    TLogonBatchFileCreateDlg::SetScheduleTask(nullptr);
    // OK leaves a file viewer open as a top-level window. Deleting them here means a later test's
    // search finds only its own viewer.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<TFileViewerForm*>(w)) delete w;
    }
  }
  static void Fill(TLogonBatchFileCreateDlg& dialog, const char* name, const std::string& text) {
    dialog.findChild<QLineEdit*>(name)->setText(QString::fromStdString(text));
  }
  static void Click(TLogonBatchFileCreateDlg& dialog, const char* name) {
    dialog.findChild<QPushButton*>(name)->click();
  }

  test::TempDir Dir;
  test::TScriptedPrompt Prompt;
  test::TPromptScope Scope{Prompt};
  TMysqlDBLogonOption Logon;
  // Logon is declared before Creator, so it is already constructed when its address is taken.
  TLogonBatchFileCreator Creator{nullptr, &Logon};
};

TEST_F(BatchFileCreateDlgTest, ShowsTheTargetLogonWithThePasswordHidden) {
  TLogonBatchFileCreateDlg dialog(Creator);
  EXPECT_EQ(dialog.windowTitle(), "Create Batch File");
  EXPECT_EQ(dialog.findChild<QLabel*>("lblDBType")->text(), "Mysql (Target DB)");
  const std::string options = dialog.findChild<QLabel*>("lblOptionString")->text().toStdString();
  EXPECT_THAT(options, HasSubstr("mysql_password=\"******\" mysql_server=\"db.local\""));
  EXPECT_THAT(options, testing::Not(HasSubstr("tail")));
  EXPECT_EQ(dialog.findChildren<QLabel*>("lblDBType").size(), 1) << "no source panel";
  EXPECT_TRUE(dialog.findChild<QPushButton*>("btnOK")->isDefault());
  EXPECT_EQ(dialog.findChild<QPushButton*>("btnSchedule")->text(), "Create && Schedule Task");
  EXPECT_FALSE(dialog.findChild<QCheckBox*>("chkSavePassword")->isChecked());
  EXPECT_THAT(dialog.findChild<QLabel*>("lblPasswordNote")->text().toStdString(), HasSubstr("MYSQL_PWD"));
}

TEST_F(BatchFileCreateDlgTest, SaveAndMakeBatchFileOpensTheDialogWithProposedNames) {
  // Fills TSessionManager::Dialogs().MakeBatchFile, which the test clears again at its end.
  InstallBatchFileDialogs();
  std::string log;
  std::string script;
  // MakeBatchFile runs the dialog modally and blocks until it closes. A zero-delay timer runs
  // inside that loop to read the proposed names and then cancel.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TLogonBatchFileCreateDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    log = dialog->findChild<QLineEdit*>("edtLogFile")->text().toStdString();
    script = dialog->findChild<QLineEdit*>("edtBatchFile")->text().toStdString();
    Click(*dialog, "btnCancel");
  });
  // The folder holds a blank and a dot; only the extension of the last part is changed.
  TSessionManager::Dialogs().MakeBatchFile("/d/my v1.0/orders.ldr", &Creator);
  EXPECT_EQ(log, "/d/my v1.0/orders.log");
  EXPECT_EQ(script, "/d/my v1.0/orders.sh");
  TSessionManager::Dialogs().MakeBatchFile = nullptr;
}

TEST_F(BatchFileCreateDlgTest, OkChecksThenWritesAndShowsTheScriptInTheViewer) {
  TLogonBatchFileCreateDlg dialog(Creator);
  // With no session file set, the check fails and the dialog is not accepted.
  Click(dialog, "btnOK");
  EXPECT_THAT(Prompt.Messages, testing::ElementsAre("Please enter sessoin file name."));
  EXPECT_EQ(dialog.result(), QDialog::Rejected) << "stays open";

  // Write returns the full path. The script name is then proposed beside it as orders.sh.
  dialog.SetSessionFile(Dir.Write("orders.ldr", "[Load]\n"));
  Click(dialog, "btnOK");
  const std::string script = Dir.File("orders.sh");
  ASSERT_EQ(Prompt.Messages.size(), 2u);
  EXPECT_EQ(Prompt.Messages[1], "File " + script + " Created.");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_THAT(test::TempDir::Read(script), HasSubstr("'session=" + Dir.File("orders.ldr") + "'"));
  TFileViewerForm* viewer = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* v = qobject_cast<TFileViewerForm*>(w)) viewer = v;
  }
  ASSERT_NE(viewer, nullptr);
  EXPECT_THAT(viewer->Editor()->text().toStdString(), HasSubstr("#!/bin/sh\nexec '"));
}

TEST_F(BatchFileCreateDlgTest, CreateAndScheduleHandsTheScriptToTheTaskList) {
  TLogonBatchFileCreateDlg dialog(Creator);
  // With no schedule hook installed, the button only reports that scheduling is not available.
  Click(dialog, "btnSchedule");
  EXPECT_THAT(Prompt.Messages, testing::ElementsAre("Not available yet."));

  std::string scheduled;
  TLogonBatchFileCreateDlg::SetScheduleTask([&](const std::string& file, QWidget*) { scheduled = file; });
  dialog.SetSessionFile(Dir.Write("orders.ldr", "[Load]\n"));
  // An empty batch name fails the options check before the hook is ever called.
  Fill(dialog, "edtBatchFile", "");
  Click(dialog, "btnSchedule");
  EXPECT_EQ(Prompt.Messages.back(), "Please enter batch file name.");
  EXPECT_TRUE(scheduled.empty());
  Fill(dialog, "edtBatchFile", Dir.File("nightly.sh"));
  Click(dialog, "btnSchedule");
  // The hook receives the name from the batch-file edit, not the proposed one.
  EXPECT_EQ(scheduled, Dir.File("nightly.sh"));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace corvina
