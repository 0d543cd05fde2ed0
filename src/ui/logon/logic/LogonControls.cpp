/*
 * Widget-free rules for the MySQL logon form. These cover checking the SSH fields and converting
 * between TMysqlLogonControls and the option. They also pick the default schema, the entry to
 * select after a listing and the saved connection to show first. The form reads its widgets into a
 * TMysqlLogonControls value and passes it here, so these functions see only plain strings, numbers
 * and flags.
 */
#include "ui/logon/logic/LogonControls.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/TextUtil.h"
#include "db/LogonOption.h"

namespace corvina {

namespace {

// A text made only of whitespace counts as blank.
bool IsBlank(const std::string& text) { return Trimmed(text).empty(); }

// Stored as "True"/"False", or as a number where the registry lacked the value.
bool UseUnicodeTicked(const std::string& text) {
  // "True" in any case is ticked. Otherwise the whole text must be an integer other than zero: "1"
  // and "-2" tick, while "0", "1x" and an empty text do not.
  if (SameTextAscii(text, "True")) return true;
  long long number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  return ec == std::errc() && end == text.data() + text.size() && number != 0;
}

}  // namespace

std::optional<TLogonControlsGap> ValidateLogonControls(const TMysqlLogonControls& controls) {
  // Without SSH nothing is checked; the server, port and username are never checked here.
  if (!controls.UseSSH) return std::nullopt;
  // Checked in the order host, username, password; only the first blank field is reported.
  if (IsBlank(controls.SSHHost)) return TLogonControlsGap{TLogonField::SSHHost, "Please input SSH Host Address."};
  if (IsBlank(controls.SSHUserName)) return TLogonControlsGap{TLogonField::SSHUserName, "Please input SSH Username."};
  if (IsBlank(controls.SSHPassword)) return TLogonControlsGap{TLogonField::SSHPassword, "Please input SSH Password."};
  return std::nullopt;
}

void ControlsToOption(const TMysqlLogonControls& controls, TMysqlDBLogonOption& option) {
  option.Server = Trimmed(controls.Server);
  option.Port = Trimmed(controls.Port);
  option.Username = Trimmed(controls.Username);
  option.Password = controls.Password;
  option.SavePassword = controls.SavePassword;
  option.Database = Trimmed(controls.Database);
  // Stored as "True" or "False" text, which UseUnicodeTicked reads back.
  option.UseUnicode = controls.UseUnicode ? "True" : "False";
  option.UseSSH = controls.UseSSH;
  option.SSHOption.SSHHost = Trimmed(controls.SSHHost);
  option.SSHOption.SSHPort = controls.SSHPort;
  option.SSHOption.SSHUserName = Trimmed(controls.SSHUserName);
  option.SSHOption.SSHPassword = controls.SSHPassword;
  option.SSHOption.SSHSavePassword = controls.SSHSavePassword;
}

// Copies the option's values as stored, without trimming; only UseUnicode is converted from its
// text form.
TMysqlLogonControls OptionToControls(const TMysqlDBLogonOption& option) {
  TMysqlLogonControls controls;
  controls.Server = option.Server;
  controls.Port = option.Port;
  controls.Username = option.Username;
  controls.Password = option.Password;
  controls.SavePassword = option.SavePassword;
  controls.Database = option.Database;
  controls.UseUnicode = UseUnicodeTicked(option.UseUnicode);
  controls.UseSSH = option.UseSSH;
  controls.SSHHost = option.SSHOption.SSHHost;
  controls.SSHPort = option.SSHOption.SSHPort;
  controls.SSHUserName = option.SSHOption.SSHUserName;
  controls.SSHPassword = option.SSHOption.SSHPassword;
  controls.SSHSavePassword = option.SSHOption.SSHSavePassword;
  return controls;
}

std::string FirstUserSchema(const std::vector<std::string>& schemas) {
  // The comparison ignores ASCII case; e.g. {"MySQL", "information_schema", "shop"} gives "shop".
  static constexpr std::array<const char*, 3> kServerSchemas{"information_schema", "performance_schema", "mysql"};
  const auto isServerSchema = [](const std::string& schema) {
    return std::any_of(kServerSchemas.begin(), kServerSchemas.end(),
                       [&](const char* own) { return SameTextAscii(schema, own); });
  };
  const auto user = std::find_if_not(schemas.begin(), schemas.end(), isServerSchema);
  if (user != schemas.end()) return *user;
  // When every schema is a server schema, the first is used anyway, e.g. {"mysql", "sys"} gives
  // "sys" because sys is not listed; {"mysql"} gives "mysql".
  return schemas.empty() ? std::string() : schemas.front();
}

int ListedIndex(const std::vector<std::string>& entries, const std::string& text) {
  if (entries.empty()) return -1;
  const auto equal = std::find(entries.begin(), entries.end(), text);
  // The match is exact and case-sensitive: {"a", "b"} with "b" gives 1, and with "c" or "B" gives
  // 0.
  return equal == entries.end() ? 0 : static_cast<int>(equal - entries.begin());
}

std::optional<std::string> InitialConnection(const std::vector<std::string>& names, const std::string& lastUsed) {
  if (names.empty()) return std::nullopt;
  // Registry key names are compared without regard to case.
  const auto last =
      std::find_if(names.begin(), names.end(), [&](const std::string& name) { return SameTextAscii(name, lastUsed); });
  // The list's own spelling is returned: names {"Prod", "Dev"} with last "dev" give "Dev", and
  // last "old" gives "Prod".
  return last != names.end() ? *last : names.front();
}

}  // namespace corvina
