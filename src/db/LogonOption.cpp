/*
 * Reads and writes logon settings to registry keys, INI sections and connections, with passwords
 * plain in memory and scrambled in storage. Each subclass override calls its base first and then
 * handles its own values under the same key or section. The root handles the database password,
 * and TDBLogonOption adds the Unicode flag and the SSH tunnel settings. Saving always marks the
 * stored passwords as encrypted. Loading follows the stored flag, so a password written in clear
 * text by hand still loads. Registry booleans are stored as "1"/"0" text.
 */
#include "db/LogonOption.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "base/Errors.h"
#include "base/TextUtil.h"
#include "db/PasswordScrambler.h"
#include "db/SshTunnel.h"
#include "db/UniConnection.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace corvina {

namespace {

std::string BoolText(bool value) { return value ? "True" : "False"; }

// "True" (any case) or a non-zero integer.
bool TextIsTrue(const std::string& text) {
  // "1" and "-1" are true; "0", "", "yes" and "1x" are false.
  if (SameTextAscii(text, "True")) return true;
  long long number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The end check rejects trailing characters, and from_chars accepts no leading spaces or '+', so
  // " 1" is false.
  return ec == std::errc() && end == text.data() + text.size() && number != 0;
}

// A file that will hold a password is readable by its owner only, before anything is written.
void ProtectFile(const std::string& fileName) {
  // The 0600 mode of O_CREAT only applies to a new file, so fchmod also narrows an existing one.
  // There is no O_TRUNC, which leaves the existing sections for the INI writer.
  const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || fchmod(fd, 0600) != 0) {
    // errno is saved before close, because close can change it.
    const int error = errno;
    if (fd >= 0) close(fd);
    throw Error("Cannot write \"" + fileName + "\": " + std::strerror(error));
  }
  close(fd);
}

// Registry values are text; booleans are stored as "1"/"0" and integers in decimal.
bool RegBool(TRegistry& registry, const std::string& key, const char* name, bool absent) {
  // A missing value gives the caller's default instead of whatever an empty string would parse to.
  if (!registry.ValueExists(key, name)) return absent;
  return TextIsTrue(registry.ReadString(key, name));
}

void RegWriteBool(TRegistry& registry, const std::string& key, const char* name, bool value) {
  registry.WriteString(key, name, value ? "1" : "0");
}

std::string Scrambled(const std::string& password) {
  // An empty password stays empty, and Descrambled passes empty text through unchanged, so it
  // reads back empty.
  return password.empty() ? std::string() : EncryptPassword(password);
}

std::string Descrambled(bool encrypted, const std::string& stored) {
  // Decryption happens only when the stored flag is set and the text is non-empty; otherwise the
  // text is used as stored.
  return encrypted && !stored.empty() ? DecryptPassword(stored) : stored;
}

}  // namespace

// ---- TLogonOption ----

std::string TLogonOption::FullFileName(const std::string& fileName) {
  std::error_code ec;
  const auto path = std::filesystem::absolute(fileName, ec);
  // On error the name is returned as given. Otherwise "." and ".." parts are removed: "a/../b.ini"
  // from working directory /home/u gives "/home/u/b.ini".
  return ec ? fileName : path.lexically_normal().string();
}

std::string TLogonOption::RegistryKeyPath() const { return "Software\\Velmoran\\" + DBTypeName() + "List"; }

// The root accepts any settings; subclasses fill ErrorMessage with the first problem they find.
bool TLogonOption::Validate() {
  ErrorMessage.clear();
  return true;
}

std::string TLogonOption::EncodeConnectionName(const std::string& name) {
  std::string key;
  // A backslash separates registry keys, so each one becomes "//": "srv\inst" gives "srv//inst".
  for (const char c : name) key += c == '\\' ? std::string("//") : std::string(1, c);
  return key;
}

std::string TLogonOption::DecodeConnectionName(const std::string& keyName) {
  std::string name;
  for (std::size_t i = 0; i < keyName.size();) {
    // "//" is tested before "_$slash$_", and both give a backslash, so "srv//inst" reads back as
    // "srv\inst".
    if (keyName.compare(i, 2, "//") == 0) {
      name += '\\', i += 2;
    } else if (keyName.compare(i, 9, "_$slash$_") == 0) {
      name += '\\', i += 9;
    } else {
      name += keyName[i++];
    }
  }
  return name;
}

std::string TLogonOption::ConnectionKeyPath(const std::string& name) const {
  return RegistryKeyPath() + "\\" + EncodeConnectionName(name);
}

void TLogonOption::LoadFromRegistry(const std::string& name) {
  TRegistry registry;
  const std::string key = ConnectionKeyPath(name);
  // Only the password values are read here; subclasses read the rest from the same key.
  SavePassword = RegBool(registry, key, "Save Password", false);
  PasswordEncrypted = RegBool(registry, key, "PasswordEncrypted", false);
  Password = Descrambled(PasswordEncrypted, registry.ReadString(key, "Password"));
}

void TLogonOption::SaveToRegistry(const std::string& name) const {
  TRegistry registry;
  const std::string key = ConnectionKeyPath(name);
  RegWriteBool(registry, key, "Save Password", SavePassword);
  // The flag is always written as true, because the stored value is either scrambled or empty.
  RegWriteBool(registry, key, "PasswordEncrypted", true);
  // When SavePassword is off, any password stored earlier is overwritten with empty text.
  registry.WriteString(key, "Password", SavePassword ? Scrambled(Password) : std::string());
}

void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(FullFileName(fileName));
  SavePassword = ini.ReadBool(section, "SavePassword", false);
  PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
  // A hand-written section may hold the password in clear text.
  Password = Descrambled(PasswordEncrypted, ini.ReadString(section, "Password", ""));
}

void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) const {
  const std::string path = FullFileName(fileName);
  // The file is created or narrowed to mode 0600 before the INI writer opens it, so the password
  // never sits in a wider-readable file.
  ProtectFile(path);
  TMyIniFile ini(path);
  const bool keep = IniKeepsPassword();
  // When the password is left out, SavePassword is written as false so the section does not claim
  // a password.
  ini.WriteBool(section, "SavePassword", keep && SavePassword);
  ini.WriteBool(section, "PasswordEncrypted", true);
  ini.WriteString(section, "Password", keep ? Scrambled(Password) : std::string());
}

void TLogonOption::LoadFromParams(const TParamList&) {}

std::string TLogonOption::ParamsText() const {
  std::string text;
  // The pair (mysql_server, db1) gives ` mysql_server="db1"`. Values are not escaped.
  for (const auto& [name, value] : Params()) text += " " + name + "=\"" + value + "\"";
  return text;
}

std::string TLogonOption::Description() const { return "DBType: " + DBTypeName(); }

void TLogonOption::ReadConnection(const TUniConnection& connection) { Password = connection.Password(); }

void TLogonOption::WriteConnection(TUniConnection& connection) const { connection.SetPassword(Password); }

// ---- TDBLogonOption ----

void TDBLogonOption::LoadFromRegistry(const std::string& name) {
  TLogonOption::LoadFromRegistry(name);
  TRegistry registry;
  const std::string key = ConnectionKeyPath(name);
  // A missing value gives "0" rather than the "True" default; a present one gives "True" or
  // "False".
  UseUnicode = registry.ValueExists(key, "UseUnicode") ? BoolText(RegBool(registry, key, "UseUnicode", false)) : "0";
  UseSSH = RegBool(registry, key, "UseSSH", false);
  // Host, user, port and the save flag are only read when SSH is on; otherwise they keep their
  // values in memory.
  if (UseSSH) {
    SSHOption.SSHHost = registry.ReadString(key, "SSHHost");
    SSHOption.SSHUserName = registry.ReadString(key, "SSHUserName");
    std::int32_t port = TSSHConnectionOption::kDefaultSSHPort;
    const std::string portText = registry.ReadString(key, "SSHPort");
    // from_chars leaves port unchanged on failure, so an empty or non-numeric SSHPort gives 22,
    // and "2222x" gives 2222.
    std::from_chars(portText.data(), portText.data() + portText.size(), port);
    SSHOption.SSHPort = port;
    SSHOption.SSHSavePassword = RegBool(registry, key, "SSHSavePassword", false);
  }
  // The encryption flag is read whether or not SSH is on. A missing SSHPassword value keeps the
  // password already in memory.
  SSHOption.SSHPasswordEncrypted = RegBool(registry, key, "SSHPasswordEncrypted", false);
  if (registry.ValueExists(key, "SSHPassword"))
    SSHOption.SSHPassword = Descrambled(SSHOption.SSHPasswordEncrypted, registry.ReadString(key, "SSHPassword"));
}

void TDBLogonOption::SaveToRegistry(const std::string& name) const {
  TLogonOption::SaveToRegistry(name);
  TRegistry registry;
  const std::string key = ConnectionKeyPath(name);
  // The text flag becomes "1" or "0": "True" gives "1", and "False" or "0" gives "0".
  RegWriteBool(registry, key, "UseUnicode", TextIsTrue(UseUnicode));
  RegWriteBool(registry, key, "UseSSH", UseSSH);
  // Without SSH, the SSH values stored earlier under this key are left as they are.
  if (!UseSSH) return;
  registry.WriteString(key, "SSHHost", SSHOption.SSHHost);
  registry.WriteString(key, "SSHUserName", SSHOption.SSHUserName);
  registry.WriteString(key, "SSHPort", std::to_string(SSHOption.SSHPort));
  RegWriteBool(registry, key, "SSHSavePassword", SSHOption.SSHSavePassword);
  RegWriteBool(registry, key, "SSHPasswordEncrypted", true);
  // As with the database password, this one is cleared in storage when it is not to be saved.
  registry.WriteString(key, "SSHPassword",
                       SSHOption.SSHSavePassword ? Scrambled(SSHOption.SSHPassword) : std::string());
}

void TDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  // The base goes first and reads the password values; a second reader is then opened on the same
  // full path.
  TLogonOption::LoadFromIni(fileName, section);
  const TMyIniFile ini(FullFileName(fileName));
  // Whatever the section holds is normalised to "True" or "False".
  UseUnicode = BoolText(ini.ReadBool(section, "UseUnicode", false));
  UseSSH = ini.ReadBool(section, "UseSSH", false);
  if (!UseSSH) return;
  SSHOption.SSHHost = ini.ReadString(section, "SSHHost", "");
  SSHOption.SSHPort = ini.ReadInteger(section, "SSHPort", TSSHConnectionOption::kDefaultSSHPort);
  SSHOption.SSHUserName = ini.ReadString(section, "SSHUserName", "");
  SSHOption.SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
  SSHOption.SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
  SSHOption.SSHPassword = Descrambled(SSHOption.SSHPasswordEncrypted, ini.ReadString(section, "SSHPassword", ""));
}

void TDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) const {
  // The base call creates and protects the file before any of these values are written.
  TLogonOption::SaveToIni(fileName, section);
  TMyIniFile ini(FullFileName(fileName));
  ini.WriteBool(section, "UseUnicode", TextIsTrue(UseUnicode));
  ini.WriteBool(section, "UseSSH", UseSSH);
  ini.WriteString(section, "DBType", DBTypeName());
  if (!UseSSH) return;
  ini.WriteString(section, "SSHHost", SSHOption.SSHHost);
  ini.WriteInteger(section, "SSHPort", SSHOption.SSHPort);
  ini.WriteString(section, "SSHUserName", SSHOption.SSHUserName);
  ini.WriteBool(section, "SSHSavePassword", SSHOption.SSHSavePassword);
  ini.WriteBool(section, "SSHPasswordEncrypted", true);
  // This password follows only IniKeepsPassword, not SSHSavePassword as the registry save does.
  ini.WriteString(section, "SSHPassword", IniKeepsPassword() ? Scrambled(SSHOption.SSHPassword) : std::string());
}

std::string TDBLogonOption::Description() const {
  // UseSSH shows as "-1" or "0".
  return "DBType: " + DBTypeName() + ", UseSSH: " + (UseSSH ? "-1" : "0") + ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::ReadConnection(const TUniConnection& connection) {
  TLogonOption::ReadConnection(connection);
  // The option text is copied as the connection holds it.
  UseUnicode = connection.SpecificOption(TUniConnection::kUseUnicodeOption);
}

void TDBLogonOption::WriteConnection(TUniConnection& connection) const {
  TLogonOption::WriteConnection(connection);
  connection.SetSpecificOption(TUniConnection::kUseUnicodeOption, UseUnicode);
}

void TDBLogonOption::ReadConnectionAndTunnel(const TUniConnection& connection, const TSSHConnection& tunnel) {
  // UseSSH here reflects whether the tunnel is connected now, not the stored setting.
  UseSSH = tunnel.Connected();
  SSHOption.SSHHost = tunnel.Host();
  SSHOption.SSHPort = tunnel.Port();
  SSHOption.SSHUserName = tunnel.User();
  SSHOption.SSHPassword = tunnel.Password();
  // This is a virtual call, so a subclass's ReadConnection runs here.
  ReadConnection(connection);
}

void TDBLogonOption::WriteConnectionAndTunnel(TUniConnection& connection, TSSHConnection& tunnel) const {
  // The tunnel settings are written whether or not UseSSH is set; the caller decides whether the
  // tunnel is opened.
  tunnel.SetHost(SSHOption.SSHHost);
  tunnel.SetPort(SSHOption.SSHPort);
  tunnel.SetUser(SSHOption.SSHUserName);
  tunnel.SetPassword(SSHOption.SSHPassword);
  WriteConnection(connection);
}

void TDBLogonOption::AfterConnect(TUniConnection&) const {}

std::string TDBLogonOption::DisplayName(const TUniConnection&) const { return {}; }

std::vector<std::string> TDBLogonOption::SavedConnectionNames() const {
  std::vector<std::string> names;
  for (const auto& keyName : TRegistry().SubKeyNames(RegistryKeyPath())) {
    // The "LastTime" subkey is skipped, compared without regard to case.
    if (!SameTextAscii(keyName, kLastTimeKey)) names.push_back(DecodeConnectionName(keyName));
  }
  return names;
}

std::string TDBLogonOption::LastConnectionName(const std::string& role) const {
  TRegistry registry;
  // Role "Source" gives "LastSourceServer"; an empty role gives "LastServer".
  const std::string value = "Last" + role + "Server";
  // A missing value gives empty text.
  return registry.ValueExists(RegistryKeyPath(), value) ? registry.ReadString(RegistryKeyPath(), value) : std::string();
}

void TDBLogonOption::SetLastConnectionName(const std::string& name, const std::string& role) const {
  TRegistry().WriteString(RegistryKeyPath(), "Last" + role + "Server", name);
}

}  // namespace corvina
