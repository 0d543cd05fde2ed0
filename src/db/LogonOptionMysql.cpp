/*
 * Adds MySQL server, port, user, schema and server-list settings on top of TDBLogonOption. They
 * are read from the registry, INI sections, command-line parameters and an open connection, and
 * written to a connection and its SSH tunnel. Port is kept as text and passes through PortNumber
 * whenever it is written to a connection, a tunnel or the registry. When no password is given,
 * command-line loading tries a password file and then MYSQL_PWD, and INI loading tries MYSQL_PWD.
 * AfterConnect reconnects an open connection once.
 */
#include <charconv>
#include <cstdlib>
#include <fstream>

#include "base/CmdLineParams.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "db/LogonOption.h"
#include "db/SshTunnel.h"
#include "db/UniConnection.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace corvina {

namespace {

// The first non-empty of "mysql_" + name and name.
std::string ParamValue(const TCmdLineParams& params, const std::string& name) {
  // With "mysql_server=a" and "server=b" the result is "a"; an empty mysql_ value falls through to
  // the plain name.
  std::string value = params.Value("mysql_" + name);
  return value.empty() ? params.Value(name) : value;
}

// The first line of the file, without its line end.
std::string ReadPasswordFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw Error("Cannot read the password file \"" + path + "\".");
  std::string line;
  std::getline(file, line);
  // Only the first line is read. A trailing CR is dropped, so a file with CRLF line ends gives the
  // same password, and an empty file gives an empty one.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

int TMysqlDBLogonOption::PortNumber() const {
  int port = 0;
  // "3307" gives 3307; "", "3306x", "0" and "70000" give the default port.
  const auto [end, ec] = std::from_chars(Port.data(), Port.data() + Port.size(), port);
  if (ec != std::errc() || end != Port.data() + Port.size() || port <= 0 || port > 65535)
    return TUniConnection::kDefaultPort;
  return port;
}

bool TMysqlDBLogonOption::Validate() {
  ErrorMessage.clear();
  // Fields are checked in this order and only the first missing one is reported; Database and
  // Servers are optional.
  if (Username.empty()) {
    ErrorMessage = "Please enter Username.";
  } else if (Password.empty()) {
    ErrorMessage = "Please enter Password.";
  } else if (Server.empty()) {
    ErrorMessage = "Please enter Server (hostname or ip).";
  } else if (Port.empty()) {
    ErrorMessage = "Please enter Port.";
  }
  return ErrorMessage.empty();
}

void TMysqlDBLogonOption::LoadFromRegistry(const std::string& name) {
  TDBLogonOption::LoadFromRegistry(name);
  TRegistry registry;
  const std::string key = ConnectionKeyPath(name);
  Server = registry.ReadString(key, "Server");
  Username = registry.ReadString(key, "Username");
  Database = registry.ReadString(key, "Database");
  // Port is stored as read and may be empty; PortNumber maps that to the default later.
  Port = registry.ReadString(key, "Port");
}

void TMysqlDBLogonOption::SaveToRegistry(const std::string& name) const {
  TDBLogonOption::SaveToRegistry(name);
  TRegistry registry;
  const std::string key = ConnectionKeyPath(name);
  registry.WriteString(key, "Server", Server);
  registry.WriteString(key, "Username", Username);
  registry.WriteString(key, "Database", Database);
  // The port is saved as a number: a Port of "abc" is stored as the default port.
  registry.WriteString(key, "Port", std::to_string(PortNumber()));
}

void TMysqlDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  const TMyIniFile ini(FullFileName(fileName));
  Server = ini.ReadString(section, "Server", "");
  // The default "3306" applies when the key is missing; Servers is read even when it is absent.
  Port = ini.ReadString(section, "Port", kDefaultPort);
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
  Servers = ini.ReadString(section, "Servers", "");
  // A session written for a scheduled run holds no password.
  if (Password.empty()) {
    // This applies only when the section gave no password, either because it was saved without one
    // or because it is missing.
    if (const char* fromEnvironment = std::getenv("MYSQL_PWD")) Password = fromEnvironment;
  }
}

void TMysqlDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) const {
  TDBLogonOption::SaveToIni(fileName, section);
  TMyIniFile ini(FullFileName(fileName));
  ini.WriteString(section, "Server", Server);
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
  // An empty list writes nothing, so a Servers value already in the section stays there.
  if (!Servers.empty()) ini.WriteString(section, "Servers", Servers);
}

void TMysqlDBLogonOption::LoadFromParams(const TParamList& list) {
  TDBLogonOption::LoadFromParams(list);
  const TCmdLineParams params(list);
  Username = ParamValue(params, "username");
  Password = ParamValue(params, "password");
  Server = ParamValue(params, "server");
  Database = ParamValue(params, "database");
  // Every field is overwritten and a missing parameter gives empty text, so Port can be empty
  // here, and PortNumber then gives 3306.
  Port = ParamValue(params, "port");
  Servers = ParamValue(params, "servers");
  // The value is lowercased, so "True" becomes "true" before it reaches the connection.
  UseUnicode = LowerAscii(ParamValue(params, "unicode"));
  // Passwords need not appear in process lists: a file or the environment may hold them.
  if (Password.empty() && !params.HasConnectionValue("password")) {
    const std::string file = ParamValue(params, "password_file");
    if (!file.empty()) {
      Password = ReadPasswordFile(file);
    } else if (const char* fromEnvironment = std::getenv("MYSQL_PWD")) {
      Password = fromEnvironment;
    }
  }
}

TParamPairs TMysqlDBLogonOption::Params() const {
  // The password is included in clear, and ParamsText turns these pairs into arguments.
  return {{"mysql_username", Username}, {"mysql_password", Password}, {"mysql_server", Server},
          {"mysql_database", Database}, {"mysql_port", Port},         {"mysql_unicode", UseUnicode}};
}

void TMysqlDBLogonOption::ReadConnection(const TUniConnection& connection) {
  TDBLogonOption::ReadConnection(connection);
  Server = connection.Server();
  // The connection's numeric port becomes decimal text.
  Port = std::to_string(connection.Port());
  Username = connection.Username();
  Database = connection.Database();
  Servers = connection.Servers();
}

void TMysqlDBLogonOption::WriteConnection(TUniConnection& connection) const {
  TDBLogonOption::WriteConnection(connection);
  connection.SetServer(Server);
  connection.SetPort(PortNumber());
  connection.SetUsername(Username);
  connection.SetDatabase(Database);
  connection.SetServers(Servers);
  std::string host;
  int port = 0;
  // The first entry of Servers overrides Server and Port: "db1:3307,db2:3308" connects to db1 on
  // 3307. When ServerOfList fails, the values set above stay.
  if (TUniConnection::ServerOfList(Servers, 0, host, port)) {
    connection.SetServer(host);
    connection.SetPort(port);
  }
}

void TMysqlDBLogonOption::ReadConnectionAndTunnel(const TUniConnection& connection, const TSSHConnection& tunnel) {
  TDBLogonOption::ReadConnectionAndTunnel(connection, tunnel);
  // Without a tunnel, the connection's own server and port stand.
  if (!tunnel.Connected()) return;
  // The connection points at the local end; the server is the tunnel's destination.
  Port = std::to_string(tunnel.DestPort());
  Server = tunnel.DestHost();
}

void TMysqlDBLogonOption::WriteConnectionAndTunnel(TUniConnection& connection, TSSHConnection& tunnel) const {
  TDBLogonOption::WriteConnectionAndTunnel(connection, tunnel);
  // Resolved on the SSH host, so "localhost" is the SSH host itself; empty means the SSH host.
  tunnel.SetDestHost(Server);
  // The tunnel's destination port goes through PortNumber, like the connection's port.
  tunnel.SetDestPort(PortNumber());
}

void TMysqlDBLogonOption::AfterConnect(TUniConnection& connection) const {
  // A closed connection is left untouched.
  if (!connection.Connected()) return;
  // The server-wide limit is left alone; the connection adopts it as its client limit on the
  // next connect.
  TLog::GetGlobal().Debug("max_allowed_packet system value: " + std::to_string(connection.MaxAllowedPacket()));
  connection.Disconnect();
  connection.Connect();
}

std::string TMysqlDBLogonOption::DisplayName(const TUniConnection& connection) const {
  // With SSH the name comes from the option rather than the connection: "SSH bob@gw:3306:shop".
  if (UseSSH) return "SSH " + Username + "@" + SSHOption.SSHHost + ":" + Port + ":" + Database;
  std::string name;
  if (!connection.Username().empty()) name += connection.Username() + "@";
  if (!connection.Server().empty()) name += connection.Server() + ":";
  name += std::to_string(connection.Port()) + ":";
  name += connection.Database();
  // The port text is always added, so the name is never empty here. With no database,
  // "bob@db1:3306:" becomes "bob@db1:3306".
  if (name.back() == ':') name.pop_back();
  return name;
}

}  // namespace corvina
