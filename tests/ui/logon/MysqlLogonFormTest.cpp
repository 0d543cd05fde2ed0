/*
 * Checks the MySQL logon dialog without a live server: its creation by registered name, the names
 * and classes of its controls, the defaults and saved connections it shows, the SSH tab's enabling
 * and validation, the error for a missing named control, and its help page. SaveConnection writes
 * options to the registry the way the dialog does. Prepare must come after it, because Prepare
 * reads the saved names and the last-used name. Validation failures show up as messages in the
 * fixture's scripted prompt, while errors the form reports land in FReported.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <filesystem>
#include <string>

#include "LogonFormFixture.h"
#include "base/Errors.h"
#include "db/DBObjectFactory.h"
#include "db/LogonOption.h"
#include "db/UniConnection.h"
#include "ui/logon/DBLogonForm.h"
#include "ui/workspace/ShellOpen.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class TMysqlLogonFormTest : public test::TLogonFormFixture {
 protected:
  // A saved connection as the dialog leaves it in the registry.
  static void SaveConnection(const std::string& name, const std::string& server, const std::string& user, bool useSSH) {
    TMysqlDBLogonOption option;
    option.Server = server;
    // Port is stored as text while SSHPort is a number, matching the QLineEdit and QSpinBox that
    // show them.
    option.Port = "3307";
    option.Username = user;
    option.Password = "kept";
    option.SavePassword = true;
    option.Database = "shop";
    // UseUnicode is the text "False", which the form turns into an unticked chkUseUnicode.
    option.UseUnicode = "False";
    option.UseSSH = useSSH;
    // The SSH fields are written even when useSSH is false, so a test can see whether the form
    // clears them for a non-SSH connection.
    option.SSHOption.SSHHost = "gate.example.com";
    option.SSHOption.SSHPort = 2022;
    option.SSHOption.SSHUserName = "ops";
    // The name is the registry key and need not match the field values; the SSH entry below names
    // gate.example.com while its server is 127.0.0.1.
    option.SaveToRegistry(name);
  }
};

TEST_F(TMysqlLogonFormTest, IsCreatedByItsRegisteredName) {
  // The factory maps "Mysql" to the form class; the dynamic_cast checks that the object is a real
  // QDialog and not only something carrying the right class name.
  const auto dialog = TDBObjectFactory::CreateLogonForm("Mysql");
  EXPECT_EQ(dialog->ClassName(), "TMysqlLogonForm");
  EXPECT_NE(dynamic_cast<QDialog*>(dialog.get()), nullptr);
}

TEST_F(TMysqlLogonFormTest, ControlsCarryTheirNames) {
  const struct {
    const char* Name;
    const char* Class;
  } controls[] = {
      {"cbbRecentDatabases", "QComboBox"},
      {"edServer", "QLineEdit"},
      {"edPort", "QLineEdit"},
      {"edUsername", "QLineEdit"},
      {"edPassword", "QLineEdit"},
      {"chkSavePassword", "QCheckBox"},
      {"cbbDatabase", "QComboBox"},
      {"chkUseUnicode", "QCheckBox"},
      {"chkUseSSH", "QCheckBox"},
      {"edSSHHost", "QLineEdit"},
      {"seSSHPort", "QSpinBox"},
      {"edSSHUserName", "QLineEdit"},
      {"edSSHPassword", "QLineEdit"},
      {"chkSSHSavePassword", "QCheckBox"},
      {"btnConnect", "QPushButton"},
      {"btnHelp", "QPushButton"},
      {"lblConnect", "QLabel"},
  };
  // SCOPED_TRACE tags failures with the control name; ASSERT_NE ends the whole test at the first
  // missing control, before inherits would be called on null.
  for (const auto& c : controls) {
    SCOPED_TRACE(c.Name);
    const QWidget* control = FForm->findChild<QWidget*>(c.Name);
    ASSERT_NE(control, nullptr);
    // inherits goes by Qt meta-object class names, so a subclass of the named class also passes.
    EXPECT_TRUE(control->inherits(c.Class));
  }
  EXPECT_TRUE(Control<QComboBox>("cbbDatabase").isEditable());
  EXPECT_EQ(Control<QLineEdit>("edPassword").echoMode(), QLineEdit::Password);
  EXPECT_EQ(Control<QLineEdit>("edSSHPassword").echoMode(), QLineEdit::Password);
  const QSpinBox& sshPort = Control<QSpinBox>("seSSHPort");
  EXPECT_EQ(sshPort.minimum(), 0);
  EXPECT_EQ(sshPort.maximum(), 65535);
  // 22 is the SSH port shown before any connection is loaded, and the range covers every TCP port
  // number.
  EXPECT_EQ(sshPort.value(), 22);
  const QTabWidget& pages = Control<QTabWidget>("pgcLogon");
  EXPECT_EQ(pages.tabText(0), "MySQL");
  EXPECT_EQ(pages.tabText(1), "SSH");
}

TEST_F(TMysqlLogonFormTest, WithoutSavedConnectionsShowsTheDefaults) {
  // With nothing saved, Prepare falls back to the defaults checked below.
  FForm->Prepare(*FLogon, TFormUseMode::fumSingleLogon);
  EXPECT_EQ(FForm->windowTitle(), "Logon - Corvina");
  EXPECT_EQ(Control<QPushButton>("btnConnect").text(), "Connect");
  EXPECT_EQ(Status(), "Not Connected.");
  EXPECT_THAT(Items("cbbRecentDatabases"), IsEmpty());
  EXPECT_EQ(Text("edUsername"), "root");
  EXPECT_EQ(Text("edPassword"), "");
  EXPECT_EQ(Text("edServer"), "localhost");
  EXPECT_EQ(DatabaseText(), "");
  EXPECT_EQ(Text("edPort"), "3306");
  EXPECT_TRUE(Control<QCheckBox>("chkUseUnicode").isChecked());
  EXPECT_FALSE(Control<QCheckBox>("chkUseSSH").isChecked());
}

TEST_F(TMysqlLogonFormTest, ShowsTheLastConnectionUsedAndLoadsAPickedOne) {
  SaveConnection("loader@db1:3307:shop", "db1", "loader", false);
  SaveConnection("SSH admin@gate.example.com:3307:shop", "127.0.0.1", "admin", true);
  // Marks the SSH entry as last used, so Prepare selects and loads index 1 rather than the first
  // item.
  TMysqlDBLogonOption().SetLastConnectionName("SSH admin@gate.example.com:3307:shop");

  FForm->Prepare(*FLogon, TFormUseMode::fumSingleLogon);
  EXPECT_THAT(Items("cbbRecentDatabases"), ElementsAre("loader@db1:3307:shop", "SSH admin@gate.example.com:3307:shop"));
  QComboBox& recent = Control<QComboBox>("cbbRecentDatabases");
  EXPECT_EQ(recent.currentIndex(), 1);
  EXPECT_EQ(Text("edUsername"), "admin");
  EXPECT_EQ(Text("edServer"), "127.0.0.1");
  EXPECT_EQ(Text("edPort"), "3307");
  EXPECT_EQ(Text("edPassword"), "kept");
  EXPECT_EQ(DatabaseText(), "shop");
  EXPECT_FALSE(Control<QCheckBox>("chkUseUnicode").isChecked());
  EXPECT_TRUE(Control<QCheckBox>("chkUseSSH").isChecked());
  EXPECT_EQ(Text("edSSHHost"), "gate.example.com");
  EXPECT_EQ(Control<QSpinBox>("seSSHPort").value(), 2022);
  EXPECT_EQ(Text("edSSHUserName"), "ops");

  // setCurrentIndex alone does not emit activated, so the test emits it by hand, the way a user
  // pick would.
  recent.setCurrentIndex(0);
  emit recent.activated(0);
  EXPECT_EQ(Text("edUsername"), "loader");
  EXPECT_EQ(Text("edServer"), "db1");
  EXPECT_FALSE(Control<QCheckBox>("chkUseSSH").isChecked());
  // Loading a non-SSH connection clears the SSH host left over from the previous one.
  EXPECT_EQ(Text("edSSHHost"), "");
}

TEST_F(TMysqlLogonFormTest, WithoutALastConnectionShowsTheFirst) {
  SaveConnection("b@db2:3307:shop", "db2", "b", false);
  SaveConnection("a@db1:3307:shop", "db1", "a", false);
  // The last name matches no saved entry, so Prepare falls back to index 0.
  TMysqlDBLogonOption().SetLastConnectionName("removed@db9:3307");
  FForm->Prepare(*FLogon, TFormUseMode::fumSingleLogon);
  ASSERT_EQ(Items("cbbRecentDatabases").size(), 2U);
  EXPECT_EQ(Control<QComboBox>("cbbRecentDatabases").currentIndex(), 0);
  // Rebuilds the first item's name from the loaded fields, e.g. user a on db1 gives
  // "a@db1:3307:shop", which proves that index 0 was the entry loaded, whichever one it is.
  EXPECT_EQ(Text("edUsername") + "@" + Text("edServer") + ":3307:shop", Items("cbbRecentDatabases").front());
}

TEST_F(TMysqlLogonFormTest, UseSshEnablesExactlyTheFourSshEdits) {
  FForm->Prepare(*FLogon, TFormUseMode::fumSingleLogon);
  QCheckBox& useSSH = Control<QCheckBox>("chkUseSSH");
  for (const bool ticked : {true, false}) {
    SCOPED_TRACE(ticked ? "Ticked" : "Unticked");
    // click toggles the box, so the first pass ticks it and the second unticks it, matching the
    // {true, false} order.
    useSSH.click();
    ASSERT_EQ(useSSH.isChecked(), ticked);
    for (const char* name : {"edSSHHost", "seSSHPort", "edSSHUserName", "edSSHPassword"})
      EXPECT_EQ(FForm->findChild<QWidget*>(name)->isEnabled(), ticked) << name;
    // chkSSHSavePassword stays enabled in both states; only the four edits follow the box.
    EXPECT_TRUE(Control<QCheckBox>("chkSSHSavePassword").isEnabled());
  }
}

TEST_F(TMysqlLogonFormTest, SshGapsSendTheUserToTheField) {
  // Each case leaves one SSH field blank; NoUser's single space shows that a whitespace-only
  // username counts as missing.
  const struct {
    const char* Name;
    const char* Host;
    const char* User;
    const char* Password;
    const char* Message;
    const char* Field;
  } cases[] = {
      {"NoHost", "", "ops", "pw", "Please input SSH Host Address.", "edSSHHost"},
      {"NoUser", "gate", " ", "pw", "Please input SSH Username.", "edSSHUserName"},
      {"NoPassword", "gate", "ops", "", "Please input SSH Password.", "edSSHPassword"},
  };
  FForm->Prepare(*FLogon, TFormUseMode::fumSingleLogon);
  // The form is shown before the loop so the tab and focus checks run on a visible window.
  FForm->show();
  Control<QCheckBox>("chkUseSSH").setChecked(true);
  QTabWidget& pages = Control<QTabWidget>("pgcLogon");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts on the MySQL tab with focus on Connect, so the tab switch and focus move
    // seen afterwards can only come from validation.
    pages.setCurrentIndex(0);
    Control<QPushButton>("btnConnect").setFocus();
    SetText("edSSHHost", c.Host);
    SetText("edSSHUserName", c.User);
    SetText("edSSHPassword", c.Password);
    // Cleared so each case sees only its own message.
    FPrompt.Messages.clear();
    ClickConnect();
    EXPECT_THAT(FPrompt.Messages, ElementsAre(c.Message));
    EXPECT_EQ(pages.currentWidget()->objectName(), "tsSSH");
    ASSERT_NE(FForm->focusWidget(), nullptr);
    EXPECT_EQ(FForm->focusWidget()->objectName(), c.Field);
    // Validation stops before any connect, so the status keeps its initial text.
    EXPECT_EQ(Status(), "Not Connected.");
  }
  EXPECT_THAT(FReported, IsEmpty());
  EXPECT_FALSE(FLogon->Connection().Connected());
}

// A form that forgot its status label.
class TBareLogonForm final : public TDBLogonForm {
 public:
  // Sets the object name used in the error text and creates both buttons but no lblConnect, so
  // Prepare's lookup fails on that label.
  TBareLogonForm() {
    setObjectName("BareLogonForm");
    (new QPushButton(this))->setObjectName("btnConnect");
    (new QPushButton(this))->setObjectName("btnHelp");
  }

 protected:
  // The overrides do nothing, so the named-control lookup is the only thing that can throw.
  void InitControls() override {}
  bool ValidateControls() override { return true; }
  void ControlsToOption() override {}
};

TEST_F(TMysqlLogonFormTest, AMissingNamedControlIsReported) {
  TBareLogonForm bare;
  // Error text is "Can not find '<control>' in '<form object name>'".
  EXPECT_THAT([&] { bare.Prepare(*FLogon, TFormUseMode::fumSingleLogon); },
              ThrowsMessage<Error>(StrEq("Can not find 'lblConnect' in 'BareLogonForm'")));
}

TEST_F(TMysqlLogonFormTest, HelpOpensTheMysqlPageOfTheHelpFolder) {
  FForm->Prepare(*FLogon, TFormUseMode::fumSingleLogon);
  EXPECT_EQ(FForm->HelpTopic(), "logon/mysql_logon.html");
  // The topic is relative to HelpFolder; the file must exist there, and the folder is printed on
  // failure.
  EXPECT_TRUE(std::filesystem::is_regular_file(HelpFolder() + "/" + FForm->HelpTopic())) << HelpFolder();
}

}  // namespace
}  // namespace corvina
