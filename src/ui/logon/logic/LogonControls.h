#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvina {

class TMysqlDBLogonOption;

// What the MySQL logon dialog shows, as plain values: the form reads its widgets into this
// before anything is decided, so the rules below need no widget.
struct TMysqlLogonControls {
  static constexpr const char* kDefaultUsername = "root";
  static constexpr const char* kDefaultServer = "localhost";
  static constexpr std::int32_t kDefaultPort = 3306;

  std::string Server = kDefaultServer;
  std::string Port = std::to_string(kDefaultPort);
  std::string Username = kDefaultUsername;
  std::string Password;
  bool SavePassword = false;
  std::string Database;
  bool UseUnicode = true;
  bool UseSSH = false;
  std::string SSHHost;
  std::int32_t SSHPort = 22;
  std::string SSHUserName;
  std::string SSHPassword;
  bool SSHSavePassword = false;
};

// The control a failed check sends the user to.
enum class TLogonField { SSHHost, SSHUserName, SSHPassword };

struct TLogonControlsGap {
  TLogonField Field;
  std::string Message;
};

// The SSH fields must not be blank when tunnelling; the first gap, or nothing when complete.
std::optional<TLogonControlsGap> ValidateLogonControls(const TMysqlLogonControls& controls);

// Texts are trimmed, passwords kept as typed: a blank at either end may belong to a password.
void ControlsToOption(const TMysqlLogonControls& controls, TMysqlDBLogonOption& option);
TMysqlLogonControls OptionToControls(const TMysqlDBLogonOption& option);

// The schema a logon without a database settles on: the first that is not one of the server's
// own, else the first; empty for an empty list.
std::string FirstUserSchema(const std::vector<std::string>& schemas);

// The entry to select after listing: the one equal to text, else the first; -1 for an empty list.
int ListedIndex(const std::vector<std::string>& entries, const std::string& text);

// The saved connection shown first: the last one used while it still exists, else the first.
std::optional<std::string> InitialConnection(const std::vector<std::string>& names, const std::string& lastUsed);

}  // namespace corvina
