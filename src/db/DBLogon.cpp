/*
 * Owns the logon to one database type: a connection and a logon option built by the object factory
 * for the normalised type name. An SSH tunnel carries the connection when the option asks for SSH.
 * Three roads lead in: an ini section, parameters, or a dialog made on first use. On the ini and
 * parameter roads, the loaded option writes its settings into connection and tunnel before
 * connecting. Failure paths call Logoff, which closes the connection and then the tunnel, and so
 * does the destructor. EnsureConnected probes a live connection with the provider's liveness query
 * and reconnects otherwise.
 */
#include "db/DBLogon.h"

#include "base/Errors.h"
#include "base/Log.h"
#include "base/RttiUtil.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/SshTunnel.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "platform/UserPrompt.h"

namespace corvina {

namespace {

std::string IniFailure(const std::string& database) { return "Can not via ini login database " + database + ". "; }

std::string CmdFailure(const std::string& database) { return "Can not via cmd login database " + database + ". "; }

}  // namespace

// Members are initialised in declaration order and the factory calls read FDBTypeName, so it must
// stay declared before the connection and the logon option.
TDBLogon::TDBLogon(const std::string& dbTypeName)
    : FDBTypeName(TDBKinds::Normalize(dbTypeName)),
      FConnection(TDBObjectFactory::CreateConnection(FDBTypeName)),
      FTunnel(std::make_unique<TSSHConnection>()),
      FLogonOption(TDBObjectFactory::CreateLogonOption(FDBTypeName)) {}

TDBLogon::~TDBLogon() { Logoff(); }

void TDBLogon::OpenTunnel() {
  // The destination was set from the option's server and port; the connection then goes to the
  // local end.
  FTunnel->OpenTunnel();
  // Points the connection at the tunnel's local end; the port is taken from the tunnel once it has
  // opened.
  FConnection->SetServer(kTunnelServer);
  FConnection->SetPort(FTunnel->LocalPort());
}

void TDBLogon::ConnectDatabase() {
  try {
    FConnection->Connect();
  } catch (const TDBError& e) {
    // Through a tunnel the client only sees a dropped connection; the tunnel knows why.
    const std::string why = FLogonOption->UseSSH ? FTunnel->LastForwardError() : std::string();
    // Without a tunnel reason the original error is rethrown unchanged; otherwise the reason is
    // appended and the error code kept.
    if (why.empty()) throw;
    throw TDBError(std::string(e.what()) + " (" + why + ")", e.ErrorCode());
  }
}

void TDBLogon::Connect() {
  try {
    // A tunnel that is already open is reused. A failure in either step closes both before the
    // error propagates.
    if (FLogonOption->UseSSH && !FTunnel->Connected()) OpenTunnel();
    ConnectDatabase();
  } catch (...) {
    Logoff();
    throw;
  }
}

bool TDBLogon::LogonFromIni(const std::string& fileName, const std::string& section) {
  // Starts from a closed state, so a repeated logon never builds on an old session.
  Logoff();
  try {
    FLogonOption->LoadFromIni(fileName, section);
    FLogonOption->WriteConnectionAndTunnel(*FConnection, *FTunnel);
  } catch (const std::exception& e) {
    // Nothing has been opened at this stage, so the error is wrapped without a Logoff.
    throw Error(IniFailure(FLogonOption->DatabaseName()) + e.what());
  }
  if (FLogonOption->UseSSH) {
    try {
      OpenTunnel();
    } catch (const std::exception& e) {
      Logoff();
      throw Error(IniFailure(FLogonOption->DatabaseName()) + "At SSH connect: " + e.what());
    }
  }
  try {
    ConnectDatabase();
    // AfterConnect runs inside the same try, so its failure also disconnects and is reported with
    // the ini prefix.
    FLogonOption->AfterConnect(*FConnection);
  } catch (const std::exception& e) {
    Logoff();
    throw Error(IniFailure(FLogonOption->DatabaseName()) + e.what());
  }
  return FConnection->Connected();
}

bool TDBLogon::LogonFromParams(const TParamList& params) {
  Logoff();
  try {
    FLogonOption->LoadFromParams(params);
    FLogonOption->WriteConnectionAndTunnel(*FConnection, *FTunnel);
    // No tunnel on this road: the parameters carry no SSH settings.
    FConnection->Connect();
    FLogonOption->AfterConnect(*FConnection);
  } catch (const std::exception& e) {
    Logoff();
    // Wrapped like the ini road, but with the cmd prefix.
    throw Error(CmdFailure(FLogonOption->DatabaseName()) + e.what());
  }
  return FConnection->Connected();
}

bool TDBLogon::LogonWithDialog() {
  if (!FDialog) {
    const std::string name = TDBKinds::ClassName(FDBTypeName, TDBKinds::kLogonForm);
    // The form class is looked up by name in the class registry; if it is not registered, no
    // dialog can be built.
    if (!TRttiUtil::IsRegistered(name)) throw Error("The logon dialog is not available in the command-line job.");
    // Created once and reused by later calls.
    FDialog = TDBObjectFactory::CreateLogonForm(FDBTypeName);
  }
  const bool connected = FDialog->Execute(*this, TFormUseMode::fumSingleLogon);
  if (connected) FLogonOption->AfterConnect(*FConnection);
  return connected && FConnection->Connected();
}

void TDBLogon::Logoff() {
  // The database connection closes before the tunnel beneath it.
  FConnection->Disconnect();
  FTunnel->CloseTunnel();
}

bool TDBLogon::EnsureConnected() {
  if (FConnection->Connected()) {
    // The helper is chosen from the connection's own provider name, not from FDBTypeName.
    const auto helper = TDBObjectFactory::CreateDBHelper(TDBKinds::Normalize(FConnection->ProviderName()));
    const std::string liveness = helper->LivenessQuery();
    if (liveness.empty()) return true;  // nothing to ask: the connected state has to do
    try {
      TUniQuery query(FConnection.get());
      query.SetSQL(liveness);
      query.Open();
      query.Close();
      return true;
    } catch (const Error& e) {
      // Only Error is caught here; after a failed probe, control falls through to the reconnect
      // below.
      TLog::GetGlobal().Debug("Connection check failed: " + std::string(e.what()));
    }
  }
  try {
    FConnection->Disconnect();
    // The tunnel is reopened only when it has dropped; a tunnel still open is kept as is.
    if (FLogonOption->UseSSH && !FTunnel->Connected()) {
      FTunnel->CloseTunnel();
      OpenTunnel();
    }
    ConnectDatabase();
  } catch (const std::exception& e) {
    Logoff();
    // Failures are shown to the user rather than thrown, and the return value then reports the
    // disconnected state.
    CurrentUserPrompt().ShowError(e.what());
  }
  return FConnection->Connected();
}

std::unique_ptr<TUniConnection> TDBLogon::NewSecondConnection() const {
  if (!FConnection->Connected()) throw Error("Not connected to the database");
  auto second = TDBObjectFactory::CreateConnection(FDBTypeName);
  // The second connection takes its settings from the first and connects on its own; the caller
  // owns it.
  second->CopySettingsFrom(*FConnection);
  second->Connect();
  return second;
}

std::string TDBLogon::DisplayName() const { return FLogonOption->DisplayName(*FConnection); }

void TDBLogon::SwitchDatabase(const std::string& schema) {
  // Only the MySQL provider switches database; for any other provider the call does nothing.
  if (FConnection->ProviderName() == TUniConnection::kMySQLProvider) FConnection->SetDatabase(schema);
}

void RegisterDBLogonClasses() {
  // Registered under a string name so the option class can be found by that name at run time.
  TRttiUtil::RegisterClass<TMysqlDBLogonOption>("UMysqlDBLogonOption.TMysqlDBLogonOption");
}

}  // namespace corvina
