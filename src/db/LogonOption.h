#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/Object.h"

namespace corvina {

class TUniConnection;
class TSSHConnection;

// Command-line arguments as given, each "name=value".
using TParamList = std::vector<std::string>;
// Settings as (parameter name, value) pairs, for callers that quote each argument themselves.
using TParamPairs = std::vector<std::pair<std::string, std::string>>;

// The SSH tunnel settings of a logon.
class TSSHConnectionOption {
 public:
  static constexpr std::int32_t kDefaultSSHPort = 22;

  std::string SSHHost;
  std::int32_t SSHPort = kDefaultSSHPort;
  std::string SSHUserName;
  bool SSHSavePassword = false;
  std::string SSHPassword;            // plain in memory
  bool SSHPasswordEncrypted = false;  // as read from storage
};

// Root of the logon settings. Passwords are plain in memory and scrambled in storage.
class TLogonOption : public TObject {
 public:
  bool SavePassword = false;
  std::string Password;
  bool PasswordEncrypted = false;  // as read from storage
  std::string ErrorMessage;        // set by Validate

  std::string ClassName() const override { return "TLogonOption"; }

  // "Software\Velmoran\" + DBTypeName + "List" under the current user.
  virtual std::string RegistryKeyPath() const;
  virtual bool Validate();
  virtual void LoadFromRegistry(const std::string& name);
  virtual void SaveToRegistry(const std::string& name) const;
  virtual void LoadFromIni(const std::string& fileName, const std::string& section);
  // The file is made mode 0600 before the section (with its password) is written.
  virtual void SaveToIni(const std::string& fileName, const std::string& section) const;
  virtual std::string DBTypeName() const { return {}; }
  virtual void LoadFromParams(const TParamList& params);
  // Each setting as ` name="value"` (the password in clear, as batch files need it).
  virtual std::string ParamsText() const;
  virtual TParamPairs Params() const { return {}; }
  virtual std::string Description() const;
  virtual void ReadConnection(const TUniConnection& connection);
  virtual void WriteConnection(TUniConnection& connection) const;

  // Logon sections are read and written under the file's full path.
  static std::string FullFileName(const std::string& fileName);
  // The registry key of one saved connection: a "\" in the name is written "//".
  std::string ConnectionKeyPath(const std::string& name) const;
  static std::string EncodeConnectionName(const std::string& name);
  // "//" and "_$slash$_" both read back as "\".
  static std::string DecodeConnectionName(const std::string& keyName);

 protected:
  // Whether SaveToIni writes the password (scrambled).
  virtual bool IniKeepsPassword() const { return true; }
};

class TDBLogonOption : public TLogonOption {
 public:
  static constexpr const char* kLastTimeKey = "LastTime";

  std::string UseUnicode = "True";  // "True"/"False", passed unchanged to the connection
  bool UseSSH = false;
  TSSHConnectionOption SSHOption;
  // SaveToIni leaves both passwords out: a file that a scheduled job reads need not hold one.
  bool IniWithoutPassword = false;

  std::string ClassName() const override { return "TDBLogonOption"; }

  void LoadFromRegistry(const std::string& name) override;
  void SaveToRegistry(const std::string& name) const override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) const override;
  std::string Description() const override;
  void ReadConnection(const TUniConnection& connection) override;
  void WriteConnection(TUniConnection& connection) const override;

  virtual void ReadConnectionAndTunnel(const TUniConnection& connection, const TSSHConnection& tunnel);
  virtual void WriteConnectionAndTunnel(TUniConnection& connection, TSSHConnection& tunnel) const;
  // Runs once a logon road has connected; only acts on an open connection.
  virtual void AfterConnect(TUniConnection& connection) const;
  virtual std::string DisplayName(const TUniConnection& connection) const;
  // The schema the settings name, for messages.
  virtual std::string DatabaseName() const { return {}; }

  // Saved connections: subkey names of RegistryKeyPath, decoded, without "LastTime".
  std::vector<std::string> SavedConnectionNames() const;
  // The value "Last" + role + "Server"; role is "Source" or "Dest" only where a program holds two
  // different connections, else empty.
  std::string LastConnectionName(const std::string& role = {}) const;
  void SetLastConnectionName(const std::string& name, const std::string& role = {}) const;

 protected:
  bool IniKeepsPassword() const override { return !IniWithoutPassword; }
};

class TMysqlDBLogonOption final : public TDBLogonOption {
 public:
  static constexpr const char* kDefaultPort = "3306";

  std::string Username;
  std::string Server;
  std::string Database;
  std::string Port = kDefaultPort;  // decimal digits
  // "host:port,host:port,...": the servers of a load over several connections (the first one
  // is the destination connection's); empty: Server and Port.
  std::string Servers;

  std::string ClassName() const override { return "TMysqlDBLogonOption"; }

  bool Validate() override;
  void LoadFromRegistry(const std::string& name) override;
  void SaveToRegistry(const std::string& name) const override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) const override;
  std::string DBTypeName() const override { return "Mysql"; }
  // The password comes from "mysql_password" or "password", else from the file named by
  // "password_file", else from the environment variable MYSQL_PWD. LoadFromIni also falls back
  // to MYSQL_PWD when the section holds no password.
  void LoadFromParams(const TParamList& params) override;
  TParamPairs Params() const override;
  void ReadConnection(const TUniConnection& connection) override;
  void WriteConnection(TUniConnection& connection) const override;
  void ReadConnectionAndTunnel(const TUniConnection& connection, const TSSHConnection& tunnel) override;
  void WriteConnectionAndTunnel(TUniConnection& connection, TSSHConnection& tunnel) const override;
  void AfterConnect(TUniConnection& connection) const override;
  std::string DisplayName(const TUniConnection& connection) const override;
  std::string DatabaseName() const override { return Database; }

  // The port to connect to: Port as a number, 3306 when it is not a port number.
  int PortNumber() const;
};

}  // namespace corvina
