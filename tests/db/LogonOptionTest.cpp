/*
 * Tests how MySQL logon options are stored and read back: as INI sections, under registry keys,
 * from command-line parameters and the environment. It also checks validation, descriptions,
 * display names and the transfer of settings onto a connection and an SSH tunnel. Fill builds a
 * sample with every setting set. ExpectSameSettings compares two options field by field, because
 * the option objects cannot be copied. Registry tests read the stored values back through
 * TRegistry to check exactly what was written.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "base/Errors.h"
#include "db/LogonOption.h"
#include "db/PasswordScrambler.h"
#include "db/SshTunnel.h"
#include "db/UniConnection.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using ::testing::UnorderedElementsAre;

// The key that holds one subkey per saved connection and the LastServer value.
constexpr const char* kKey = "Software\\Velmoran\\MysqlList";

// Returns only the permission bits, for example 0600 for a file only its owner can read and write.
// A failed stat records a test failure and yields 0 from the zeroed struct.
unsigned FileMode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Option objects are not copyable: the sample is filled in place.
void Fill(TMysqlDBLogonOption& option, bool useSSH) {
  option.Username = "loader";
  option.Password = "p\xC3\xA4ss w\xE2\x82\xAC";
  option.Server = "db.example.org";
  option.Database = "sales";
  option.Port = "3307";
  option.UseUnicode = "True";
  option.SavePassword = true;
  option.UseSSH = useSSH;
  // SSH fields are filled only for the SSH sample, so the plain sample keeps the SSH defaults.
  if (useSSH) option.SSHOption = {"gate.example.org", 2222, "tunneller", true, "ssh secret", false};
}

// The encryption flags are not compared here; the tests that care check them separately.
void ExpectSameSettings(const TMysqlDBLogonOption& a, const TMysqlDBLogonOption& b) {
  EXPECT_EQ(a.Username, b.Username);
  EXPECT_EQ(a.Password, b.Password);
  EXPECT_EQ(a.Server, b.Server);
  EXPECT_EQ(a.Database, b.Database);
  EXPECT_EQ(a.Port, b.Port);
  EXPECT_EQ(a.UseUnicode, b.UseUnicode);
  EXPECT_EQ(a.SavePassword, b.SavePassword);
  EXPECT_EQ(a.UseSSH, b.UseSSH);
  EXPECT_EQ(a.SSHOption.SSHHost, b.SSHOption.SSHHost);
  EXPECT_EQ(a.SSHOption.SSHPort, b.SSHOption.SSHPort);
  EXPECT_EQ(a.SSHOption.SSHUserName, b.SSHOption.SSHUserName);
  EXPECT_EQ(a.SSHOption.SSHSavePassword, b.SSHOption.SSHSavePassword);
  EXPECT_EQ(a.SSHOption.SSHPassword, b.SSHOption.SSHPassword);
}

// ---- INI sections ----

TEST(TMysqlDBLogonOption, IniSectionRoundTrips) {
  test::TempDir dir;
  for (const bool useSSH : {false, true}) {
    SCOPED_TRACE(useSSH);
    const std::string file = dir.File(useSSH ? "ssh.ldr" : "plain.ldr");
    TMysqlDBLogonOption saved;
    Fill(saved, useSSH);
    saved.SaveToIni(file, "TargetDB");
    TMysqlDBLogonOption loaded;
    loaded.LoadFromIni(file, "TargetDB");
    ExpectSameSettings(loaded, saved);
    // The INI password is stored scrambled, so loading marks it encrypted. The SSH password is
    // marked only when SSH values were written.
    EXPECT_TRUE(loaded.PasswordEncrypted);
    EXPECT_EQ(loaded.SSHOption.SSHPasswordEncrypted, useSSH);
  }
}

TEST(TMysqlDBLogonOption, IniSectionHoldsTheScrambledPasswordEvenWithoutSavePassword) {
  test::TempDir dir;
  const std::string file = dir.File("a.ldr");
  TMysqlDBLogonOption option;
  Fill(option, false);
  option.SavePassword = false;
  option.SaveToIni(file, "TargetDB");
  const TIniFile ini(file);
  // The INI section keeps the scrambled password even with SavePassword off. Booleans are written
  // as 1 or 0, including UseUnicode given as "True", and no SSH keys appear when UseSSH is off.
  EXPECT_EQ(ini.ReadString("TargetDB", "Password", ""), EncryptPassword(option.Password));
  EXPECT_EQ(ini.ReadString("TargetDB", "PasswordEncrypted", ""), "1");
  EXPECT_EQ(ini.ReadString("TargetDB", "SavePassword", ""), "0");
  EXPECT_EQ(ini.ReadString("TargetDB", "UseUnicode", ""), "1");
  EXPECT_EQ(ini.ReadString("TargetDB", "DBType", ""), "Mysql");
  EXPECT_EQ(ini.ReadString("TargetDB", "Port", ""), "3307");
  EXPECT_FALSE(ini.ValueExists("TargetDB", "SSHHost"));
  EXPECT_FALSE(ini.ValueExists("TargetDB", "SSHPassword"));
}

TEST(TMysqlDBLogonOption, AFileGivenALogonSectionIsMadePrivate) {
  test::TempDir dir;
  const std::string fresh = dir.File("fresh.ldr");
  const std::string existing = dir.Write("existing.ldr", "[Load]\r\nSourceFile=a.csv\r\n");
  // The file starts readable by group and others, which shows that an existing file is tightened
  // too while its other sections survive.
  chmod(existing.c_str(), 0644);
  TMysqlDBLogonOption option;
  Fill(option, true);
  option.SaveToIni(fresh, "TargetDB");
  option.SaveToIni(existing, "TargetDB");
  EXPECT_EQ(FileMode(fresh), 0600u);
  EXPECT_EQ(FileMode(existing), 0600u);
  EXPECT_EQ(TIniFile(existing).ReadString("Load", "SourceFile", ""), "a.csv");
}

TEST(TMysqlDBLogonOption, HandWrittenSectionsTakeDefaultsAndAClearPassword) {
  test::TempDir dir;
  const std::string file = dir.Write("hand.ldr",
                                     "[TargetDB]\r\nServer=10.0.0.5\r\nUsername=u\r\nPassword=plain text\r\n"
                                     "UseSSH=1\r\nSSHHost=gate\r\nSSHPassword=also plain\r\n");
  TMysqlDBLogonOption option;
  // The section name matches in any case. A password without PasswordEncrypted is taken as clear
  // text. Missing values default to port 3306, UseUnicode False, SavePassword off and SSH port 22.
  option.LoadFromIni(file, "targetdb");
  EXPECT_EQ(option.Password, "plain text");
  EXPECT_FALSE(option.PasswordEncrypted);
  EXPECT_EQ(option.Port, "3306");
  EXPECT_EQ(option.UseUnicode, "False");
  EXPECT_FALSE(option.SavePassword);
  EXPECT_TRUE(option.UseSSH);
  EXPECT_EQ(option.SSHOption.SSHPort, 22);
  EXPECT_EQ(option.SSHOption.SSHPassword, "also plain");
}

TEST(TMysqlDBLogonOption, ARelativeFileNameIsReadFromItsFullPath) {
  test::TempDir dir;
  TMysqlDBLogonOption saved;
  Fill(saved, false);
  saved.SaveToIni(dir.File("rel.ldr"), "TargetDB");
  // The working directory is switched for the load and restored before any assertion runs.
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.Path());
  TMysqlDBLogonOption option;
  option.LoadFromIni("rel.ldr", "TargetDB");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(option.Server, "db.example.org");
}

// ---- Registry ----

TEST(TMysqlDBLogonOption, RegistryRoundTripsUnderMysqlList) {
  test::TempDir dir;
  for (const bool useSSH : {false, true}) {
    SCOPED_TRACE(useSSH);
    const std::string name = useSSH ? "with ssh" : "plain";
    TMysqlDBLogonOption saved;
    Fill(saved, useSSH);
    saved.SaveToRegistry(name);
    TMysqlDBLogonOption loaded;
    loaded.LoadFromRegistry(name);
    ExpectSameSettings(loaded, saved);
  }
  // Saving to the registry also leaves its backing file at 0600.
  EXPECT_EQ(FileMode(TPaths::RegistryFile()), 0600u);
  TRegistry registry;
  EXPECT_TRUE(registry.KeyExists(std::string(kKey) + "\\plain"));
  EXPECT_EQ(registry.ReadString(std::string(kKey) + "\\plain", "PasswordEncrypted"), "1");
  EXPECT_FALSE(registry.ValueExists(std::string(kKey) + "\\plain", "SSHHost"));
}

TEST(TMysqlDBLogonOption, RegistryStoresNoPasswordWithoutSavePassword) {
  test::TempDir dir;
  TMysqlDBLogonOption option;
  Fill(option, true);
  option.SavePassword = false;
  option.SSHOption.SSHSavePassword = false;
  option.SaveToRegistry("c");
  TRegistry registry;
  // Without the save flags neither password is stored, so a reload comes back empty.
  EXPECT_EQ(registry.ReadString(std::string(kKey) + "\\c", "Password"), "");
  EXPECT_EQ(registry.ReadString(std::string(kKey) + "\\c", "SSHPassword"), "");
  TMysqlDBLogonOption loaded;
  loaded.LoadFromRegistry("c");
  EXPECT_EQ(loaded.Password, "");
  EXPECT_EQ(loaded.SSHOption.SSHPassword, "");
}

TEST(TMysqlDBLogonOption, AbsentRegistryValuesTakeTheirDefaults) {
  test::TempDir dir;
  TRegistry().WriteString(std::string(kKey) + "\\bare", "Server", "s");
  TMysqlDBLogonOption option;
  option.LoadFromRegistry("bare");
  // The registry default for UseUnicode is "0", unlike the INI default "False".
  EXPECT_EQ(option.UseUnicode, "0");
  EXPECT_FALSE(option.SavePassword);
  EXPECT_FALSE(option.UseSSH);
  EXPECT_EQ(option.Server, "s");
}

TEST(TMysqlDBLogonOption, ConnectionNamesWithBackslashesAreStoredWithDoubleSlashes) {
  test::TempDir dir;
  TMysqlDBLogonOption option;
  Fill(option, false);
  // Registry paths use the backslash as their separator, so a backslash in a name is stored as //.
  // Keys written with $slash$ also list as backslashes, and the LastTime subkey is left out of the
  // list.
  option.SaveToRegistry("root@host:3306:DOMAIN\\db");
  TRegistry registry;
  registry.WriteString(std::string(kKey) + "\\old_$slash$_name", "Server", "x");
  registry.WriteString(std::string(kKey) + "\\LastTime", "Server", "x");
  EXPECT_TRUE(registry.KeyExists(std::string(kKey) + "\\root@host:3306:DOMAIN//db"));
  EXPECT_THAT(option.SavedConnectionNames(), UnorderedElementsAre("root@host:3306:DOMAIN\\db", "old\\name"));
}

TEST(TMysqlDBLogonOption, RemembersTheLastConnectionUsed) {
  test::TempDir dir;
  // The last name is kept as the LastServer value of the list key itself, and reads as empty
  // before it is ever set.
  const TMysqlDBLogonOption option;
  EXPECT_EQ(option.LastConnectionName(), "");
  option.SetLastConnectionName("root@localhost:3306");
  EXPECT_EQ(option.LastConnectionName(), "root@localhost:3306");
  EXPECT_EQ(TRegistry().ReadString(kKey, "LastServer"), "root@localhost:3306");
}

// ---- Parameters ----

struct ParamsRow {
  const char* name;
  TParamList params;
  std::string username, password, server, database, port, unicode;
};

TEST(TMysqlDBLogonOption, ReadsParameters) {
  // A non-empty mysql_-prefixed key wins over the plain one, keys match in any case, and values
  // are trimmed of blanks and tabs. The first occurrence counts, unicode is lowercased, and keys
  // that are not given leave their fields empty.
  const ParamsRow rows[] = {
      {"plain_names",
       {"username=u", "password=p", "server=s", "database=d", "port=3307", "unicode=TRUE"},
       "u",
       "p",
       "s",
       "d",
       "3307",
       "true"},
      {"mysql_prefix_preferred",
       {"username=u", "mysql_username=mu", "mysql_server=ms", "server=s"},
       "mu",
       "",
       "ms",
       "",
       "",
       ""},
      {"empty_prefixed_falls_back", {"mysql_database=", "database=d"}, "", "", "", "d", "", ""},
      {"trimmed_and_any_case", {"SERVER=  host \t", "Port= 33 "}, "", "", "host", "", "33", ""},
      {"first_occurrence_counts", {"server=a", "server=b"}, "", "", "a", "", "", ""},
  };
  // Cleared so that no row picks up a password from the environment.
  unsetenv("MYSQL_PWD");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMysqlDBLogonOption option;
    option.LoadFromParams(row.params);
    EXPECT_EQ(option.Username, row.username);
    EXPECT_EQ(option.Password, row.password);
    EXPECT_EQ(option.Server, row.server);
    EXPECT_EQ(option.Database, row.database);
    EXPECT_EQ(option.Port, row.port);
    EXPECT_EQ(option.UseUnicode, row.unicode);
    EXPECT_FALSE(option.UseSSH);
  }
}

TEST(TMysqlDBLogonOption, PasswordFromFileOrEnvironmentWhenNotGiven) {
  test::TempDir dir;
  // Only the first line is used, with its CRLF stripped.
  const std::string file = dir.Write("pw", "from file\r\nsecond line\n");
  setenv("MYSQL_PWD", "from env", 1);
  struct Row {
    const char* name;
    TParamList params;
    const char* expected;
  } const rows[] = {
      {"file", {"server=s", "password_file=" + file}, "from file"},
      {"environment", {"server=s"}, "from env"},
      {"parameter_wins", {"password=given", "password_file=" + file}, "given"},
      {"explicitly_empty_parameter_wins", {"password=", "password_file=" + file}, ""},
  };
  // A password parameter wins even when it is empty. Only a missing one falls back, first to the
  // file and then to MYSQL_PWD, as the file row shows with both set.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMysqlDBLogonOption option;
    option.LoadFromParams(row.params);
    EXPECT_EQ(option.Password, row.expected);
  }
  unsetenv("MYSQL_PWD");
  TMysqlDBLogonOption option;
  // A password file that cannot be read raises an error naming its path.
  EXPECT_THAT([&] { option.LoadFromParams({"password_file=" + dir.File("missing")}); },
              ThrowsMessage<Error>(StrEq("Cannot read the password file \"" + dir.File("missing") + "\".")));
}

TEST(TMysqlDBLogonOption, ParamsTextQuotesEverySettingInOrder) {
  TMysqlDBLogonOption option;
  Fill(option, false);
  // The settings come in fixed order, each with the mysql_ prefix, a leading blank and its value
  // in double quotes.
  EXPECT_EQ(option.ParamsText(),
            " mysql_username=\"loader\" mysql_password=\"p\xC3\xA4ss w\xE2\x82\xAC\" mysql_server=\"db.example.org\""
            " mysql_database=\"sales\" mysql_port=\"3307\" mysql_unicode=\"True\"");
}

// ---- Validation, description, names ----

TEST(TMysqlDBLogonOption, ValidateStopsAtTheFirstGap) {
  struct Row {
    const char* name;
    std::string username, password, server, port;
    const char* message;
  } const rows[] = {
      {"no_user", "", "", "", "", "Please enter Username."},
      {"no_password", "u", "", "", "", "Please enter Password."},
      {"no_server", "u", "p", "", "", "Please enter Server (hostname or ip)."},
      {"no_port", "u", "p", "s", "", "Please enter Port."},
      {"complete", "u", "p", "s", "3306", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMysqlDBLogonOption option;
    option.Username = row.username;
    option.Password = row.password;
    option.Server = row.server;
    option.Port = row.port;
    // Username, password, server and port are checked in that order. Validate returns false with
    // the first gap's message, and true with an empty message when all four are set. The database
    // is not required.
    EXPECT_EQ(option.Validate(), std::string(row.message).empty());
    EXPECT_EQ(option.ErrorMessage, row.message);
  }
}

TEST(TMysqlDBLogonOption, Description) {
  TMysqlDBLogonOption option;
  option.UseUnicode = "False";
  // UseSSH is printed as 0 when false and -1 when true.
  EXPECT_EQ(option.Description(), "DBType: Mysql, UseSSH: 0, UseUnicode: False");
  option.UseSSH = true;
  option.UseUnicode = "True";
  EXPECT_EQ(option.Description(), "DBType: Mysql, UseSSH: -1, UseUnicode: True");
}

// Only a whole number within the port range is used. Text, an empty string, 99999 and "12x" all
// fall back to 3306.
TEST(TMysqlDBLogonOption, APortThatIsNotAPortNumberConnectsTo3306) {
  const std::pair<const char*, int> rows[] = {
      {"3307", 3307}, {"abc", 3306}, {"", 3306}, {"99999", 3306}, {"12x", 3306}};
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    TMysqlDBLogonOption option;
    option.Port = text;
    TUniConnection connection;
    option.WriteConnection(connection);
    EXPECT_EQ(connection.Port(), expected);
  }
}

TEST(TMysqlDBLogonOption, DisplayNameWithoutSsh) {
  struct Row {
    const char* name;
    const char *user, *server, *database;
    const char* expected;
  } const rows[] = {
      {"all_parts", "root", "localhost", "sales", "root@localhost:3306:sales"},
      {"no_database", "root", "localhost", "", "root@localhost:3306"},
      {"no_user", "", "localhost", "sales", "localhost:3306:sales"},
      {"no_server", "root", "", "", "root@3306"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMysqlDBLogonOption option;
    TUniConnection connection;
    connection.SetUsername(row.user);
    connection.SetServer(row.server);
    connection.SetDatabase(row.database);
    // The pattern is user@server:port:database, where an empty user drops "user@" and an empty
    // database drops ":database". An empty server drops "server:" as well. The port comes from the
    // connection, whose unset value gives 3306 here.
    EXPECT_EQ(option.DisplayName(connection), row.expected);
  }
}

TEST(TMysqlDBLogonOption, DisplayNameWithSshNamesTheSshHost) {
  TMysqlDBLogonOption option;
  Fill(option, true);
  option.Database = "";
  const TUniConnection connection;
  // With SSH the name starts with "SSH" and shows the SSH host instead of the server. User and
  // port come from the option, not from the unset connection, and the trailing colon stays even
  // though the database is empty.
  EXPECT_EQ(option.DisplayName(connection), "SSH loader@gate.example.org:3307:");
}

TEST(TMysqlDBLogonOption, WritesAndReadsConnectionAndTunnel) {
  TMysqlDBLogonOption option;
  Fill(option, true);
  TUniConnection connection;
  TSSHConnection tunnel;
  option.WriteConnectionAndTunnel(connection, tunnel);
  EXPECT_EQ(connection.Server(), "db.example.org");
  EXPECT_EQ(connection.Port(), 3307);
  EXPECT_EQ(connection.Username(), "loader");
  EXPECT_EQ(connection.Password(), option.Password);
  EXPECT_EQ(connection.Database(), "sales");
  EXPECT_EQ(connection.SpecificOption("UseUnicode"), "True");
  EXPECT_EQ(tunnel.Host(), "gate.example.org");
  EXPECT_EQ(tunnel.Port(), 2222);
  EXPECT_EQ(tunnel.User(), "tunneller");
  EXPECT_EQ(tunnel.Password(), "ssh secret");
  EXPECT_EQ(tunnel.DestHost(), "db.example.org");  // resolved on the SSH host
  EXPECT_EQ(tunnel.DestPort(), 3307);

  TMysqlDBLogonOption read;
  read.ReadConnectionAndTunnel(connection, tunnel);
  EXPECT_FALSE(read.UseSSH);  // the tunnel is not open
  // The SSH host is still read back from the tunnel, even though UseSSH stays false.
  EXPECT_EQ(read.SSHOption.SSHHost, "gate.example.org");
  EXPECT_EQ(read.Server, "db.example.org");
  EXPECT_EQ(read.Port, "3307");
  EXPECT_EQ(read.UseUnicode, "True");
}

}  // namespace
}  // namespace corvina
