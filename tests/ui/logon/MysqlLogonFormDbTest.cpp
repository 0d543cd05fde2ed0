/*
 * Drives the MySQL logon dialog against a live server: connecting and settling on a schema, the
 * saved connection and log line, a wrong password and the retry, a password with blanks at its
 * ends, listing schemas from the drop-down, and logging on through the registered dialog. Each
 * test returns early without failing when no test server is configured, and errors are read from
 * the fixture's FReported and scripted prompt.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "LogonFormFixture.h"
#include "db/DbTestSupport.h"
#include "base/Log.h"
#include "db/LogonOption.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "support/TestDb.h"
#include "ui/logon/logic/LogonControls.h"

namespace corvina {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Bounds how long the registered dialog may stay open before it is closed.
constexpr int kWatchdogMs = 30000;

class TMysqlLogonFormDbTest : public test::TLogonFormFixture {
 protected:
  void SetUp() override { FReady = test::LoadTestDbSettings(FDb); }

  // The MySQL tab filled for the test server.
  void Fill(const std::string& user, const std::string& password, const std::string& database) const {
    SetText("edServer", FDb.Host);
    SetText("edPort", std::to_string(FDb.Port));
    SetText("edUsername", user);
    SetText("edPassword", password);
    Control<QComboBox>("cbbDatabase").setEditText(QString::fromStdString(database));
  }

  // Reads the schema list through a separate connection, so the test compares against the server's
  // own order without touching the dialog's connection.
  std::vector<std::string> ServerSchemas() const {
    TUniConnection connection;
    test::ConfigureTestConnection(connection);
    connection.Connect();
    TUniQuery query(&connection);
    query.SetSQL("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA");
    query.Open();
    std::vector<std::string> schemas;
    for (; !query.Eof(); query.Next()) schemas.push_back(query.Fields(0).AsString());
    return schemas;
  }

  test::TestDbSettings FDb;
  bool FReady = false;
};

TEST_F(TMysqlLogonFormDbTest, ConnectSettlesOnTheFirstUserSchemaAndSavesTheConnection) {
  if (!FReady) return;
  FForm->Prepare(*FLogon, TFormUseMode::fumSingleLogon);
  Fill(FDb.User, FDb.Password, "");
  // The appender is attached only around the click, so the log holds just the connect's own lines.
  TMemoryLogAppender log;
  TLog::GetGlobal().AddAppender(&log);
  ClickConnect();
  TLog::GetGlobal().RemoveAppender(&log);

  EXPECT_THAT(FReported, IsEmpty());
  ASSERT_TRUE(FLogon->Connection().Connected());
  EXPECT_EQ(Status(), "Connected.");
  EXPECT_EQ(FForm->result(), QDialog::Accepted);
  const std::vector<std::string> schemas = ServerSchemas();
  EXPECT_EQ(Items("cbbDatabase"), schemas);
  const std::string chosen = FirstUserSchema(schemas);
  // Whatever the server holds, the chosen schema is never one of these three server schemas.
  EXPECT_THAT(std::vector<std::string>({"information_schema", "performance_schema", "mysql"}), Not(Contains(chosen)));
  EXPECT_EQ(DatabaseText(), chosen);
  EXPECT_EQ(FLogon->Connection().Database(), chosen);

  // The saved name is user@host:port:schema, built from the trimmed fields and the settled schema.
  const std::string name = FDb.User + "@" + FDb.Host + ":" + std::to_string(FDb.Port) + ":" + chosen;
  EXPECT_EQ(FLogon->DisplayName(), name);
  TMysqlDBLogonOption saved;
  EXPECT_THAT(saved.SavedConnectionNames(), ElementsAre(name));
  EXPECT_EQ(saved.LastConnectionName(), name);
  saved.LoadFromRegistry(name);
  EXPECT_EQ(saved.Server, FDb.Host);
  EXPECT_EQ(saved.Username, FDb.User);
  EXPECT_EQ(saved.Database, chosen);
  EXPECT_EQ(saved.Password, "");  // "Save Password" was not ticked
  EXPECT_THAT(log.GetText(), HasSubstr("DBType: Mysql, UseSSH: 0, UseUnicode: True"));
}

TEST_F(TMysqlLogonFormDbTest, AWrongPasswordCannotConnect) {
  if (!FReady) return;
  FForm->Prepare(*FLogon, TFormUseMode::fumSingleLogon);
  Fill(FDb.User, FDb.Password + "-wrong", FDb.Schema);
  ClickConnect();
  ASSERT_EQ(FReported.size(), 1U);
  EXPECT_THAT(FReported.front(), HasSubstr("Access denied"));
  EXPECT_EQ(Status(), "Cannot Connect.");
  // A failed connect paints the status red; the retry below must put back the application's normal
  // text colour.
  EXPECT_EQ(Control<QLabel>("lblConnect").palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_FALSE(FLogon->Connection().Connected());
  EXPECT_NE(FForm->result(), QDialog::Accepted);
  // A failed attempt saves no connection.
  EXPECT_THAT(TMysqlDBLogonOption().SavedConnectionNames(), IsEmpty());

  // The next attempt starts afresh.
  SetText("edPassword", FDb.Password);
  ClickConnect();
  EXPECT_EQ(Status(), "Connected.");
  EXPECT_EQ(Control<QLabel>("lblConnect").palette().color(QPalette::WindowText),
            QApplication::palette().color(QPalette::WindowText));
}

TEST_F(TMysqlLogonFormDbTest, APasswordWithBlanksAtItsEndsIsKept) {
  if (!FReady) return;
  const std::string user = test::UniqueName("blank");
  TUniConnection admin;
  test::ConfigureTestConnection(admin);
  admin.Connect();
  // A throwaway user whose password begins and ends with a blank; the dialog fields are padded so
  // trimming is exercised too.
  admin.ExecSQL("CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY ' two words '");

  FForm->Prepare(*FLogon, TFormUseMode::fumSingleLogon);
  Fill("  " + user + " ", " two words ", " information_schema ");
  ClickConnect();
  // The result is captured before the logoff and user drop, so the cleanup runs before any
  // expectation is checked.
  const bool connected = FLogon->Connection().Connected();
  FLogon->Logoff();
  admin.ExecSQL("DROP USER '" + user + "'@'127.0.0.1'");
  EXPECT_THAT(FReported, IsEmpty());
  EXPECT_TRUE(connected);
  EXPECT_EQ(FLogon->Connection().Username(), user);
  EXPECT_EQ(FLogon->Connection().Database(), "information_schema");
}

TEST_F(TMysqlLogonFormDbTest, DropDownListsTheSchemasWhenTheTextChanged) {
  if (!FReady) return;
  FForm->Prepare(*FLogon, TFormUseMode::fumSingleLogon);
  Fill(FDb.User, FDb.Password, FDb.Schema);
  QComboBox& database = Control<QComboBox>("cbbDatabase");
  // Showing the pop-up is what triggers the listing; it is hidden again at once.
  const auto dropDown = [&] {
    database.showPopup();
    database.hidePopup();
  };

  dropDown();
  const std::vector<std::string> schemas = ServerSchemas();
  EXPECT_EQ(Items("cbbDatabase"), schemas);
  EXPECT_EQ(DatabaseText(), FDb.Schema);
  // Listing uses a connection of its own, so the logon stays disconnected.
  EXPECT_FALSE(FLogon->Connection().Connected());

  // The same text is not listed again: a wrong password goes unnoticed.
  SetText("edPassword", "wrong");
  // The database text has not changed since the last listing, so no query is made and the wrong
  // password is not noticed.
  dropDown();
  EXPECT_THAT(FPrompt.Errors, IsEmpty());

  // Another text is; the error is shown and the list stays.
  database.setEditText("no_such_schema");
  dropDown();
  ASSERT_EQ(FPrompt.Errors.size(), 1U);
  EXPECT_THAT(FPrompt.Errors.front(), HasSubstr("Access denied"));
  EXPECT_EQ(Items("cbbDatabase"), schemas);
  EXPECT_FALSE(FLogon->Connection().Connected());

  // Listed without a database: an unknown name selects the first entry.
  SetText("edPassword", FDb.Password);
  database.setEditText("no_such_schema");
  dropDown();
  // With the right password the listing succeeds; the unknown name is not in the list, so the
  // first entry is selected and no new error is added.
  EXPECT_EQ(FPrompt.Errors.size(), 1U);
  EXPECT_EQ(DatabaseText(), schemas.front());
  EXPECT_FALSE(FLogon->Connection().Connected());
}

TEST_F(TMysqlLogonFormDbTest, LogonWithDialogConnectsThroughTheRegisteredForm) {
  if (!FReady) return;
  bool filled = false;
  // LogonWithDialog opens the dialog modally; this timer fires inside it, fills the MySQL tab and
  // clicks Connect.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    const auto set = [&](const char* name, const std::string& text) {
      dialog->findChild<QLineEdit*>(name)->setText(QString::fromStdString(text));
    };
    set("edServer", FDb.Host);
    set("edPort", std::to_string(FDb.Port));
    set("edUsername", FDb.User);
    set("edPassword", FDb.Password);
    dialog->findChild<QComboBox*>("cbbDatabase")->setEditText(QString::fromStdString(FDb.Schema));
    filled = true;
    dialog->findChild<QPushButton*>("btnConnect")->click();
  });
  // A dialog left open would block the test: close it after a while.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  watchdog.start(kWatchdogMs);
  // Returns only after the dialog closes, either by the connect or by the watchdog.
  EXPECT_TRUE(FLogon->LogonWithDialog());
  EXPECT_TRUE(filled);
  EXPECT_THAT(FReported, IsEmpty());
  EXPECT_EQ(FLogon->Connection().Database(), FDb.Schema);
  // A successful logon through the dialog records its display name as the last used connection.
  EXPECT_EQ(TMysqlDBLogonOption().LastConnectionName(), FLogon->DisplayName());
}

}  // namespace
}  // namespace corvina
