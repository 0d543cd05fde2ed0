/*
 * Tests the main workspace form, using a stub logon dialog that connects to a test MySQL server or
 * cancels. The fixture registers the startup classes first and then registers the stub under the
 * logon form's class name. The context gives the form the object factory, the show-on-launch flag
 * and a callback that records each saved "do not show" value in Saved. Tests that need the live
 * server return early when its settings cannot be loaded. A scripted prompt collects the form's
 * messages instead of showing them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "app/ClassRegistration.h"
#include "base/Log.h"
#include "base/RttiUtil.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/LogonOption.h"
#include "db/UniConnection.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDb.h"
#include "ui/update/logic/UpdateCheck.h"
#include "ui/workspace/MDIPager.h"
#include "ui/workspace/MainForm.h"
#include "ui/workspace/StartTaskDlg.h"

namespace corvina {
namespace {

// Stands for the logon dialog: fills the test server's settings in and connects, as "Connect"
// does; or cancels. The real dialog has tests of its own.
class TConnectingDialog final : public TDBLogonDialog {
 public:
  // These members are static, so they outlive each fixture instance. SetUp fills Db and resets
  // Cancel and Calls before every test.
  static inline test::TestDbSettings Db;
  static inline bool Cancel = false;
  static inline int Calls = 0;

  bool Execute(TDBLogon& logon, TFormUseMode) override {
    ++Calls;
    if (Cancel) return false;
    // A reference dynamic_cast throws std::bad_cast if the logon's option is not the MySQL kind.
    auto& option = dynamic_cast<TMysqlDBLogonOption&>(logon.LogonOption());
    option.Server = Db.Host;
    option.Port = std::to_string(Db.Port);
    option.Username = Db.User;
    option.Password = Db.Password;
    option.Database = Db.Schema;
    // The settings are written into the connection and tunnel before Connect, so Connect uses the
    // test server's values.
    option.WriteConnectionAndTunnel(logon.Connection(), logon.Tunnel());
    logon.Connect();
    // Returns the real connection state, so a failed connect counts as a failed logon even though
    // the dialog was accepted.
    return logon.Connection().Connected();
  }
};

class TMainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ready stays false when no test database is configured, and tests that need a server then
    // return at once.
    Ready = test::LoadTestDbSettings(TConnectingDialog::Db);
    TConnectingDialog::Cancel = false;
    TConnectingDialog::Calls = 0;
    RegisterStartupClasses();
    TRttiUtil::RegisterClass<TConnectingDialog>("UMysqlLogonForm.TMysqlLogonForm");
    Factory = std::make_unique<TDBObjectFactory>("Mysql");
    Context.DestFactory = Factory.get();
    Context.ShowStartOnLaunch = false;
    // Each value the form saves is appended, so a test can check both the order and the number of
    // saves.
    Context.SaveNotShowLaunch = [this](bool notShow) { Saved.push_back(notShow); };
  }
  void Settle() {
    // Several event-loop passes give queued work, such as the automatic logon on first show, time
    // to run before the test checks state.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  }
  bool Enabled(TMainForm& form, TMainCommand command) { return form.Action(command)->isEnabled(); }

  bool Ready = false;
  test::TempDir Dir;
  test::TScriptedPrompt Prompt;
  // Declared after Prompt, so it is constructed after Prompt and destroyed before it.
  test::TPromptScope Scope{Prompt};
  std::unique_ptr<TDBObjectFactory> Factory;
  TMainFormContext Context;
  std::vector<bool> Saved;
};

TEST_F(TMainFormTest, StartsLoggedOffWithTheCommandsOfThatState) {
  TMainForm form(Context);
  EXPECT_EQ(form.windowTitle(), "Corvina");
  EXPECT_TRUE(Enabled(form, TMainCommand::Logon));
  for (const TMainCommand command : {TMainCommand::Logoff, TMainCommand::SqlQuery, TMainCommand::ImportFromFile,
                                     TMainCommand::SelectTask, TMainCommand::WindowCascade, TMainCommand::Homepage}) {
    SCOPED_TRACE(TMainFormCommands::Info(command).Caption);
    EXPECT_FALSE(Enabled(form, command));
  }
  EXPECT_EQ(form.Action(TMainCommand::ImportFromFile)->toolTip(), "Wizard - Import From File");
  EXPECT_FALSE(form.SchemaBox()->isEnabled());
  EXPECT_TRUE(form.Pager().TabBar()->isHidden());
}

TEST_F(TMainFormTest, TheFirstShowLogsOnByItselfAndLogoffClosesEveryChild) {
  if (!Ready) return;
  TMainForm form(Context);
  form.show();
  Settle();
  ASSERT_EQ(TConnectingDialog::Calls, 1) << "the logon dialog comes up by itself";
  ASSERT_TRUE(form.LoggedOn());
  EXPECT_EQ(form.windowTitle(), "Corvina");
  EXPECT_FALSE(Enabled(form, TMainCommand::Logon));
  EXPECT_TRUE(Enabled(form, TMainCommand::Logoff));
  EXPECT_TRUE(Enabled(form, TMainCommand::SqlQuery));
  EXPECT_TRUE(Enabled(form, TMainCommand::SelectTask));

  form.Pager().AddChild([] { return new QLabel("a"); }, " Query");
  form.Pager().AddChild([] { return new QLabel("b"); }, " Query");
  // The actions are refreshed after the two children are added directly to the pager. With two
  // children, WindowCascade is expected to be enabled.
  form.UpdateActions();
  EXPECT_TRUE(Enabled(form, TMainCommand::WindowCascade));
  form.Action(TMainCommand::Logoff)->trigger();
  Settle();
  EXPECT_FALSE(form.LoggedOn());
  EXPECT_EQ(form.windowTitle(), "Corvina -- Not Logged On");
  EXPECT_EQ(form.Pager().ChildCount(), 0);
  // Logoff must also drop the factory's shared connection, not only the form's state.
  EXPECT_FALSE(Factory->Connection()->Connected());
  EXPECT_TRUE(Enabled(form, TMainCommand::Logon));
  EXPECT_FALSE(Enabled(form, TMainCommand::WindowCascade));

  form.Action(TMainCommand::Logon)->trigger();
  EXPECT_EQ(TConnectingDialog::Calls, 2);
  EXPECT_TRUE(form.LoggedOn());
  EXPECT_EQ(form.windowTitle(), "Corvina");
}

TEST_F(TMainFormTest, ACancelledLogonLeavesTheStateAlone) {
  TConnectingDialog::Cancel = true;
  TMainForm form(Context);
  form.Action(TMainCommand::Logon)->trigger();
  EXPECT_EQ(TConnectingDialog::Calls, 1);
  EXPECT_FALSE(form.LoggedOn());
  EXPECT_TRUE(Enabled(form, TMainCommand::Logon));
}

TEST_F(TMainFormTest, TheStartDialogComesOnceAndWritesItsSetting) {
  if (!Ready) return;
  Context.ShowStartOnLaunch = true;
  TMainForm form(Context);
  int shown = 0;
  // Each time the start dialog opens: tick "Do not show on start", then close it.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<TStartTaskDlg*>(QApplication::activeModalWidget())) {
      ++shown;
      EXPECT_EQ(dialog->windowTitle(), "Start a task - Corvina");
      dialog->NotShowBox()->click();
      dialog->reject();
    }
  });
  poll.start(10);
  form.show();
  Settle();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Saved, std::vector<bool>{true});
  form.hide();
  form.show();
  Settle();
  EXPECT_EQ(shown, 1) << "once per run";
  form.Action(TMainCommand::SelectTask)->trigger();
  EXPECT_EQ(shown, 2) << "Select Task still opens it";
  // Clicking the box the second time toggles it off, so false is saved after the first true.
  EXPECT_EQ(Saved, (std::vector<bool>{true, false}));
}

TEST_F(TMainFormTest, CommandsOfLaterWindowsSaySoAndTheLogWindowShowsTheLog) {
  TMainForm form(Context);
  form.Run(TMainCommand::CreateBatchFile);
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  EXPECT_EQ(Prompt.Messages[0], "Not available yet.");
  TLog::GetGlobal().Debug("create user x identified by 'secret'");
  // A zero-delay timer queued before Run fires inside the log window's modal loop. It inspects and
  // closes the window, which lets Run return.
  QTimer::singleShot(0, [] {
    QWidget* log = QApplication::activeModalWidget();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->windowTitle(), "Log");
    const QString text = log->findChild<QPlainTextEdit*>("memoLog")->toPlainText();
    // The password in the logged statement must appear masked in the window, never in plain text.
    EXPECT_TRUE(text.contains("identified by '********'")) << text.toStdString();
    EXPECT_FALSE(text.contains("secret"));
    log->close();
  });
  form.Run(TMainCommand::ShowLog);
}

TEST_F(TMainFormTest, CheckUpdateWithoutAServiceSaysSo) {
  TMainForm form(Context);
  form.Run(TMainCommand::CheckUpdate);
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  // With no update service configured, the check only shows kNoVersionService.
  EXPECT_EQ(Prompt.Messages[0], kNoVersionService);
}

}  // namespace
}  // namespace corvina
