#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libssh/libssh.h>

#include <fstream>

#include "app/ClassRegistration.h"
#include "base/Errors.h"
#include "db/DBLogon.h"
#include "db/SshTunnel.h"
#include "db/TestSsh.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "platform/PortProbe.h"
#include "platform/UserPrompt.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDb.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Counts the entries of /proc/self/task other than dot entries, one per thread of this process. It
// returns 0 when that directory cannot be opened.
int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

class TDBLogonTunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStartupClasses();
    // The database settings are loaded only when the SSH settings loaded, because &&
    // short-circuits.
    FReady = test::LoadTestSshSettings(FSsh) && test::LoadTestDbSettings(FDb);
    FPrompt.AcceptHostKey = true;
    SetCurrentUserPrompt(&FPrompt);
  }
  void TearDown() override { SetCurrentUserPrompt(nullptr); }

  // A session file whose TargetDB section logs on through the test sshd.
  std::string SessionFile(const std::string& sshUser, const std::string& sshPassword, int dbPort = 0) const {
    TMysqlDBLogonOption option;
    option.Server = "127.0.0.1";  // as the SSH host sees it
    option.Port = std::to_string(dbPort != 0 ? dbPort : FDb.Port);
    option.Username = FDb.User;
    option.Password = FDb.Password;
    option.Database = FDb.Schema;
    option.UseSSH = true;
    option.SSHOption.SSHHost = FSsh.Host;
    option.SSHOption.SSHPort = FSsh.Port;
    option.SSHOption.SSHUserName = sshUser;
    option.SSHOption.SSHPassword = sshPassword;
    const std::string file = FDir.File("tunnel.ldr");
    option.SaveToIni(file, "TargetDB");
    return file;
  }

  std::string SshWhere() const { return FSsh.Host + ":" + std::to_string(FSsh.Port); }
  std::string IniPrefix() const { return "Can not via ini login database " + FDb.Schema + ". "; }

  test::TempDir FDir;
  test::TScriptedPrompt FPrompt;
  test::TestSshSettings FSsh;
  test::TestDbSettings FDb;
  bool FReady = false;
};

TEST_F(TDBLogonTunnelTest, LogsOnFromAnIniSectionThroughTheTunnel) {
  if (!FReady) return;
  // The count is taken before the logon, so any thread the tunnel starts must be gone once the
  // logon object is destroyed.
  const int threadsBefore = ThreadCount();
  {
    TDBLogon logon("Mysql");
    logon.Tunnel().SetLocalPort(44000);  // away from the ports of tests running beside this one
    ASSERT_TRUE(logon.LogonFromIni(SessionFile(FSsh.User, FSsh.Password), "TargetDB"));
    EXPECT_TRUE(logon.Tunnel().Connected());
    EXPECT_EQ(logon.Connection().Server(), "127.0.0.1");
    // The database connection is pointed at the tunnel's local end instead of the configured port.
    EXPECT_EQ(logon.Connection().Port(), logon.Tunnel().LocalPort());
    EXPECT_EQ(logon.DisplayName(),
              "SSH " + FDb.User + "@" + FSsh.Host + ":" + std::to_string(FDb.Port) + ":" + FDb.Schema);

    TUniQuery query(&logon.Connection());
    query.SetSQL("select database()");
    query.Open();
    EXPECT_EQ(query.Fields(0).AsString(), FDb.Schema);
    query.Close();

    TMysqlDBLogonOption read;
    // Reading back from the live connection gives the configured server and port, not the local
    // tunnel end. UseSSH comes back set because the tunnel is open.
    read.ReadConnectionAndTunnel(logon.Connection(), logon.Tunnel());
    EXPECT_TRUE(read.UseSSH);
    EXPECT_EQ(read.Port, std::to_string(FDb.Port));
    EXPECT_EQ(read.Server, "127.0.0.1");
    EXPECT_EQ(read.SSHOption.SSHHost, FSsh.Host);

    const int localPort = logon.Tunnel().LocalPort();
    logon.Logoff();
    EXPECT_FALSE(logon.Tunnel().Connected());
    // Logoff closes the tunnel and releases its listening port.
    EXPECT_TRUE(TPortProbe::IsFree(localPort));
  }
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

TEST_F(TDBLogonTunnelTest, ASecondConnectionGoesThroughTheSameTunnel) {
  if (!FReady) return;
  TDBLogon logon("Mysql");
  // Uses a different local port from the previous test so the two can run side by side.
  logon.Tunnel().SetLocalPort(44100);
  ASSERT_TRUE(logon.LogonFromIni(SessionFile(FSsh.User, FSsh.Password), "TargetDB"));
  const std::unique_ptr<TUniConnection> second = logon.NewSecondConnection();
  EXPECT_EQ(second->Server(), "127.0.0.1");
  EXPECT_EQ(second->Port(), logon.Tunnel().LocalPort());
  EXPECT_NE(second->ConnectionId(), logon.Connection().ConnectionId());
  TUniQuery query(second.get());
  query.SetSQL("select database()");
  query.Open();
  EXPECT_EQ(query.Fields(0).AsString(), FDb.Schema);
  query.Close();
  // The second connection is closed before Logoff tears down the tunnel it runs through.
  second->Disconnect();
  logon.Logoff();
}

TEST_F(TDBLogonTunnelTest, SshFailuresAreReportedAtSshConnect) {
  if (!FReady) return;
  TDBLogon logon("Mysql");
  // A refused SSH user stops the logon before any database connect. The message names the SSH host
  // and port, the user and the authentication method.
  EXPECT_THAT([&] { logon.LogonFromIni(SessionFile("root", "whatever"), "TargetDB"); },
              ThrowsMessage<Error>(StrEq(IniPrefix() + "At SSH connect: The SSH server " + SshWhere() +
                                         " refused the user \"root\" (password authentication).")));
  EXPECT_FALSE(logon.Tunnel().Connected());
  EXPECT_FALSE(logon.Connection().Connected());
}

TEST_F(TDBLogonTunnelTest, AChangedServerKeyStopsTheLogon) {
  if (!FReady) return;
  ssh_key key = nullptr;
  ASSERT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key), SSH_OK);
  char* base64 = nullptr;
  ASSERT_EQ(ssh_pki_export_pubkey_base64(key, &base64), SSH_OK);
  // Writes a known-hosts entry for the test host with a freshly generated key, so the server's
  // real key no longer matches. The logon must fail even though the prompt accepts host keys.
  std::ofstream(TSSHConnection::KnownHostsFile())
      << "[" << FSsh.Host << "]:" << FSsh.Port << " ssh-ed25519 " << base64 << "\n";
  ssh_string_free_char(base64);
  ssh_key_free(key);

  TDBLogon logon("Mysql");
  EXPECT_THAT([&] { logon.LogonFromIni(SessionFile(FSsh.User, FSsh.Password), "TargetDB"); },
              ThrowsMessage<Error>(
                  StartsWith(IniPrefix() + "At SSH connect: The SSH server key of " + SshWhere() + " has changed")));
  EXPECT_FALSE(logon.Tunnel().Connected());
}

TEST_F(TDBLogonTunnelTest, ARefusedDatabasePortSaysWhatTheSshServerFound) {
  if (!FReady) return;
  // Scans upward from 47200 for a port that is free locally and uses it as the database port
  // behind the tunnel.
  int unused = 47200;
  while (!TPortProbe::IsFree(unused)) ++unused;
  TDBLogon logon("Mysql");
  try {
    logon.LogonFromIni(SessionFile(FSsh.User, FSsh.Password, unused), "TargetDB");
    ADD_FAILURE() << "logon succeeded";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), StartsWith(IniPrefix()));
    // The error includes what the SSH server reported when asked to forward to the refused port.
    EXPECT_THAT(e.what(), HasSubstr("(The SSH server " + SshWhere() +
                                    " could not open a connection to 127.0.0.1:" + std::to_string(unused) + ": "));
  }
  EXPECT_FALSE(logon.Tunnel().Connected());
  EXPECT_FALSE(logon.Connection().Connected());
}

TEST_F(TDBLogonTunnelTest, EnsureConnectedReopensAClosedTunnel) {
  if (!FReady) return;
  TDBLogon logon("Mysql");
  ASSERT_TRUE(logon.LogonFromIni(SessionFile(FSsh.User, FSsh.Password), "TargetDB"));
  // Closing only the tunnel leaves the connection pointing at a dead local port. EnsureConnected
  // must reopen the tunnel and keep the connection's port in step with it.
  logon.Tunnel().CloseTunnel();
  EXPECT_TRUE(logon.EnsureConnected());
  EXPECT_TRUE(logon.Tunnel().Connected());
  EXPECT_EQ(logon.Connection().Port(), logon.Tunnel().LocalPort());
}

}  // namespace
}  // namespace corvina
