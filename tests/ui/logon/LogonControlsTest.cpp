/*
 * Tests the MySQL logon rules that need no server: validation of the SSH fields, the defaults of a
 * new connection, conversion between the dialog controls and a stored logon option, reading the
 * UseUnicode flag, choosing the first user schema, and picking list entries and the initial
 * connection.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db/LogonOption.h"
#include "ui/logon/logic/LogonControls.h"

namespace corvina {
namespace {

using ::testing::Optional;

// One row per validation case; an empty Field means the controls must be accepted.
struct TValidateCase {
  const char* Name;
  bool UseSSH;
  const char* Host;
  const char* User;
  const char* Password;
  std::optional<TLogonField> Field;
  const char* Message;
};

TEST(TLogonControls, SshFieldsMustNotBeBlankWhenTunnelling) {
  using enum TLogonField;
  // Host is checked before user and user before password, so with all three empty the host is
  // named. A host or user of blanks only counts as missing, as does a password of blanks only,
  // while a password with text between blanks is accepted.
  const TValidateCase cases[] = {
      {"NoTunnelNeedsNoSshFields", false, "", "", "", std::nullopt, ""},
      {"Complete", true, "gate.example.com", "ops", "secret", std::nullopt, ""},
      {"PasswordOfBlanksAroundText", true, "gate", "ops", " s ", std::nullopt, ""},
      {"AllMissingNamesTheHostFirst", true, "", "", "", SSHHost, "Please input SSH Host Address."},
      {"BlankHost", true, "  ", "ops", "secret", SSHHost, "Please input SSH Host Address."},
      {"MissingUser", true, "gate", "", "secret", SSHUserName, "Please input SSH Username."},
      {"BlankUser", true, "gate", "\t", "secret", SSHUserName, "Please input SSH Username."},
      {"MissingPassword", true, "gate", "ops", "", SSHPassword, "Please input SSH Password."},
      {"PasswordOfBlanksOnly", true, "gate", "ops", "   ", SSHPassword, "Please input SSH Password."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMysqlLogonControls controls;
    controls.UseSSH = c.UseSSH;
    controls.SSHHost = c.Host;
    controls.SSHUserName = c.User;
    controls.SSHPassword = c.Password;
    const std::optional<TLogonControlsGap> gap = ValidateLogonControls(controls);
    ASSERT_EQ(gap.has_value(), c.Field.has_value());
    // Accepted rows have no field or message to compare.
    if (!gap) continue;
    EXPECT_EQ(gap->Field, *c.Field);
    EXPECT_EQ(gap->Message, c.Message);
  }
}

TEST(TLogonControls, NewConnectionShowsTheMysqlDefaults) {
  const TMysqlLogonControls controls;
  EXPECT_EQ(controls.Username, "root");
  EXPECT_EQ(controls.Password, "");
  EXPECT_EQ(controls.Server, "localhost");
  EXPECT_EQ(controls.Database, "");
  EXPECT_EQ(controls.Port, "3306");
  EXPECT_TRUE(controls.UseUnicode);
  EXPECT_FALSE(controls.UseSSH);
  EXPECT_EQ(controls.SSHPort, 22);
}

// Server, port, user, database and SSH host and user are trimmed, while both passwords keep their
// blanks. UseUnicode is stored as the text "False", and converting back restores the same values.
TEST(TLogonControls, TextsAreTrimmedButPasswordsKeptAsTyped) {
  TMysqlLogonControls controls;
  controls.Server = " db.example.com ";
  controls.Port = " 3307\t";
  controls.Username = "  loader ";
  controls.Password = " pass word ";
  controls.SavePassword = true;
  controls.Database = " shop ";
  controls.UseUnicode = false;
  controls.UseSSH = true;
  controls.SSHHost = " gate ";
  controls.SSHPort = 2222;
  controls.SSHUserName = " ops ";
  controls.SSHPassword = "  ssh pw";
  controls.SSHSavePassword = true;

  TMysqlDBLogonOption option;
  ControlsToOption(controls, option);
  EXPECT_EQ(option.Server, "db.example.com");
  EXPECT_EQ(option.Port, "3307");
  EXPECT_EQ(option.Username, "loader");
  EXPECT_EQ(option.Password, " pass word ");
  EXPECT_TRUE(option.SavePassword);
  EXPECT_EQ(option.Database, "shop");
  EXPECT_EQ(option.UseUnicode, "False");
  EXPECT_TRUE(option.UseSSH);
  EXPECT_EQ(option.SSHOption.SSHHost, "gate");
  EXPECT_EQ(option.SSHOption.SSHPort, 2222);
  EXPECT_EQ(option.SSHOption.SSHUserName, "ops");
  EXPECT_EQ(option.SSHOption.SSHPassword, "  ssh pw");
  EXPECT_TRUE(option.SSHOption.SSHSavePassword);

  const TMysqlLogonControls back = OptionToControls(option);
  EXPECT_EQ(back.Server, "db.example.com");
  EXPECT_EQ(back.Password, " pass word ");
  EXPECT_FALSE(back.UseUnicode);
  EXPECT_EQ(back.SSHPort, 2222);
  EXPECT_EQ(back.SSHPassword, "  ssh pw");
}

// "True" is matched without regard to case, and a number counts when it is non-zero, so "-1" ticks
// the box while "0" and an empty string leave it clear.
TEST(TLogonControls, UseUnicodeIsTickedForTrueOrANonZeroNumber) {
  const struct {
    const char* Name;
    const char* Stored;
    bool Ticked;
  } cases[] = {
      {"True", "True", true},    {"LowerCaseTrue", "true", true},
      {"False", "False", false}, {"AbsentInRegistry", "0", false},
      {"One", "1", true},        {"MinusOne", "-1", true},
      {"Empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMysqlDBLogonOption option;
    option.UseUnicode = c.Stored;
    EXPECT_EQ(OptionToControls(option).UseUnicode, c.Ticked);
  }
  TMysqlLogonControls controls;
  TMysqlDBLogonOption option;
  ControlsToOption(controls, option);
  // A new set of controls has UseUnicode ticked, so it is stored as "True".
  EXPECT_EQ(option.UseUnicode, "True");
}

// information_schema, mysql and performance_schema are skipped without regard to case, but sys is
// not. When only server schemas remain the first one is taken, and an empty list gives an empty
// string.
TEST(TLogonControls, FirstUserSchemaSkipsTheServersOwn) {
  const struct {
    const char* Name;
    std::vector<std::string> Schemas;
    const char* Expected;
  } cases[] = {
      {"ServerSchemasFirst", {"information_schema", "mysql", "performance_schema", "shop", "audit"}, "shop"},
      {"UserSchemaFirst", {"audit", "information_schema"}, "audit"},
      {"UpperCaseServerSchema", {"INFORMATION_SCHEMA", "MySQL", "sales"}, "sales"},
      {"SysIsAUserSchema", {"information_schema", "sys"}, "sys"},
      {"OnlyServerSchemas", {"mysql", "information_schema"}, "mysql"},
      {"None", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FirstUserSchema(c.Schemas), c.Expected);
  }
}

// The match is exact and case-sensitive; otherwise the first index is returned, and -1 only for an
// empty list.
TEST(TLogonControls, ListingSelectsTheEqualEntryElseTheFirst) {
  const std::vector<std::string> schemas{"audit", "shop", "Shop2"};
  const struct {
    const char* Name;
    std::vector<std::string> Entries;
    const char* Text;
    int Expected;
  } cases[] = {
      {"Equal", schemas, "shop", 1},    {"Last", schemas, "Shop2", 2}, {"CaseDiffers", schemas, "SHOP", 0},
      {"NotListed", schemas, "zoo", 0}, {"EmptyText", schemas, "", 0}, {"EmptyList", {}, "shop", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ListedIndex(c.Entries, c.Text), c.Expected);
  }
}

// The last used name is matched without regard to case; an unknown or empty name falls back to the
// first saved name, and no saved names gives no value.
TEST(TLogonControls, InitialConnectionIsTheLastUsedElseTheFirst) {
  const std::vector<std::string> names{"root@localhost:3306", "loader@db:3307:shop"};
  EXPECT_THAT(InitialConnection(names, "loader@db:3307:shop"), Optional(std::string("loader@db:3307:shop")));
  EXPECT_THAT(InitialConnection(names, "LOADER@DB:3307:SHOP"), Optional(std::string("loader@db:3307:shop")));
  EXPECT_THAT(InitialConnection(names, "gone@elsewhere"), Optional(std::string("root@localhost:3306")));
  EXPECT_THAT(InitialConnection(names, ""), Optional(std::string("root@localhost:3306")));
  EXPECT_EQ(InitialConnection({}, "loader@db:3307:shop"), std::nullopt);
}

}  // namespace
}  // namespace corvina
