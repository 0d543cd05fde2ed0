#pragma once

#include <memory>
#include <string>

#include "base/Object.h"
#include "db/LogonOption.h"

namespace corvina {

class TUniConnection;
class TSSHConnection;
class TDBLogon;

enum class TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

// The logon dialog as the core sees it. The desktop program registers its form under the name
// "UMysqlLogonForm.TMysqlLogonForm"; the command-line job has none.
class TDBLogonDialog : public TObject {
 public:
  std::string ClassName() const override { return "TDBLogonDialog"; }
  // Shows the dialog modally for the logon's connection, tunnel and option; true once connected.
  virtual bool Execute(TDBLogon& logon, TFormUseMode mode) = 0;
};

// The logon driver: owns one database connection, its SSH tunnel, the logon option and (in the
// desktop program) the logon dialog, and opens the connection from an INI section, from
// command-line parameters or through the dialog. After any failure nothing stays open.
class TDBLogon : public TObject {
 public:
  static constexpr const char* kTunnelServer = "127.0.0.1";

  // Builds the connection and the option of the database kind through the factories.
  explicit TDBLogon(const std::string& dbTypeName);
  ~TDBLogon() override;
  std::string ClassName() const override { return "TDBLogon"; }

  // Raise "Can not via ini login database ..." / "Can not via cmd login database ..." on failure.
  bool LogonFromIni(const std::string& fileName, const std::string& section);
  bool LogonFromParams(const TParamList& params);
  bool LogonWithDialog();
  void Logoff();
  // Runs the liveness query; when it fails, opens the connection again (and the tunnel, when it
  // has died). A failure is shown through the user prompt. True when the connection is open.
  bool EnsureConnected();
  std::string DisplayName() const;
  void SwitchDatabase(const std::string& schema);

  // Opens the connection with the settings already written to it, through the tunnel when the
  // option says UseSSH (the dialog connects this way too). Raises the tunnel's or the database's
  // message and leaves nothing open on failure.
  void Connect();

  // A new connection with the settings of the open one, through the same tunnel when there is
  // one, connected to the same schema. Raises the database's message when it cannot connect.
  std::unique_ptr<TUniConnection> NewSecondConnection() const;

  const std::string& DBTypeName() const { return FDBTypeName; }
  TUniConnection& Connection() const { return *FConnection; }
  TSSHConnection& Tunnel() const { return *FTunnel; }
  TDBLogonOption& LogonOption() const { return *FLogonOption; }

 private:
  void OpenTunnel();
  void ConnectDatabase();

  std::string FDBTypeName;
  std::unique_ptr<TUniConnection> FConnection;
  std::unique_ptr<TSSHConnection> FTunnel;
  std::unique_ptr<TDBLogonOption> FLogonOption;
  std::unique_ptr<TDBLogonDialog> FDialog;
};

// Makes the logon classes reachable by name and hands the database factories their logon
// driver. Called once at start-up, before any TDBObjectFactory is built.
void RegisterDBLogonClasses();

}  // namespace corvina
