/*
 * Drives the MySQL logon dialog through an SSH tunnel to a test sshd and database, checking what
 * happens when the server's host key is unknown. SetUp loads both settings, pins the tunnel's
 * local port and prepares the form. Each test returns early when either load failed. Fill puts the
 * database address, as the SSH host sees it, on the first tab and the sshd login on the second,
 * and the fixture's scripted prompt answers the host-key question. A refused key must leave no
 * tunnel, no listener, no known-hosts entry and no saved connection. An accepted key must connect,
 * store the key and save the connection.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "LogonFormFixture.h"
#include "db/LogonOption.h"
#include "db/SshTunnel.h"
#include "db/TestSsh.h"
#include "db/UniConnection.h"
#include "support/TestDb.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Away from the local ports of the other tunnel tests.
constexpr int kLocalPort = 44100;

// Something accepts connections on 127.0.0.1:port. (A bind probe would also trip over the
// TIME_WAIT of an unrelated outgoing connection that used the port.)
bool Listening(int port) {
  // If socket() fails, fd is -1, so connect fails and the probe reports false.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool accepted = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return accepted;
}

class TMysqlLogonFormSshTest : public test::TLogonFormFixture {
 protected:
  void SetUp() override {
    // The && skips the database load when the SSH load fails; FReady false makes every test return
    // before touching the form.
    FReady = test::LoadTestSshSettings(FSsh) && test::LoadTestDbSettings(FDb);
    // The cancel test probes Tunnel().LocalPort(), and the OK test expects the connection's port
    // to equal it, so the port must be known in advance.
    FLogon->Tunnel().SetLocalPort(kLocalPort);
    FForm->Prepare(*FLogon, TFormUseMode::fumSingleLogon);
  }

  // Both tabs filled: the database as the SSH host sees it, reached through the test sshd.
  void Fill() const {
    SetText("edServer", "127.0.0.1");
    SetText("edPort", std::to_string(FDb.Port));
    SetText("edUsername", FDb.User);
    SetText("edPassword", FDb.Password);
    Control<QComboBox>("cbbDatabase").setEditText(QString::fromStdString(FDb.Schema));
    Control<QCheckBox>("chkUseSSH").setChecked(true);
    SetText("edSSHHost", FSsh.Host);
    Control<QSpinBox>("seSSHPort").setValue(FSsh.Port);
    SetText("edSSHUserName", FSsh.User);
    SetText("edSSHPassword", FSsh.Password);
  }

  // Known-hosts key for a non-default port, e.g. host gate and port 2222 give "[gate]:2222 "; the
  // trailing space keeps port 22220 from matching.
  std::string KnownHostsEntry() const { return "[" + FSsh.Host + "]:" + std::to_string(FSsh.Port) + " "; }

  test::TestSshSettings FSsh;
  test::TestDbSettings FDb;
  bool FReady = false;
};

TEST_F(TMysqlLogonFormSshTest, CancelOnAnUnknownServerKeyCannotConnect) {
  if (!FReady) return;
  Fill();
  FPrompt.AcceptHostKey = false;
  ClickConnect();
  EXPECT_EQ(FPrompt.HostKeyQuestions, 1);
  ASSERT_EQ(FReported.size(), 1U);
  EXPECT_THAT(FReported.front(), HasSubstr("was not accepted"));
  EXPECT_EQ(Status(), "Cannot Connect.");
  EXPECT_FALSE(FLogon->Tunnel().Connected());
  EXPECT_FALSE(FLogon->Connection().Connected());
  // The refused logon must also close the local listener, not just mark the tunnel as
  // disconnected.
  EXPECT_FALSE(Listening(FLogon->Tunnel().LocalPort()));
  // The refused key must not reach the known-hosts file.
  EXPECT_THAT(test::TempDir::Read(TSSHConnection::KnownHostsFile()), Not(HasSubstr(KnownHostsEntry())));
  // A failed logon saves no connection name.
  EXPECT_THAT(TMysqlDBLogonOption().SavedConnectionNames(), IsEmpty());
}

TEST_F(TMysqlLogonFormSshTest, OkOnAnUnknownServerKeyStoresItAndConnects) {
  if (!FReady) return;
  Fill();
  FPrompt.AcceptHostKey = true;
  ClickConnect();
  EXPECT_THAT(FReported, IsEmpty());
  EXPECT_EQ(FPrompt.HostKeyQuestions, 1);
  EXPECT_EQ(Status(), "Connected.");
  ASSERT_TRUE(FLogon->Connection().Connected());
  EXPECT_TRUE(FLogon->Tunnel().Connected());
  EXPECT_EQ(FLogon->Connection().Server(), "127.0.0.1");
  // The connection goes to the tunnel's local end, not to the database port typed in edPort.
  EXPECT_EQ(FLogon->Connection().Port(), FLogon->Tunnel().LocalPort());
  EXPECT_THAT(test::TempDir::Read(TSSHConnection::KnownHostsFile()), StartsWith(KnownHostsEntry()));

  // Saved name is "SSH " + db user @ SSH host : db port : schema, e.g. user app, host gate, port
  // 3306 and schema shop give "SSH app@gate:3306:shop".
  const std::string name = "SSH " + FDb.User + "@" + FSsh.Host + ":" + std::to_string(FDb.Port) + ":" + FDb.Schema;
  TMysqlDBLogonOption saved;
  EXPECT_THAT(saved.SavedConnectionNames(), ElementsAre(name));
  EXPECT_EQ(saved.LastConnectionName(), name);
  saved.LoadFromRegistry(name);
  EXPECT_TRUE(saved.UseSSH);
  EXPECT_EQ(saved.SSHOption.SSHHost, FSsh.Host);
  EXPECT_EQ(saved.SSHOption.SSHPort, FSsh.Port);
  EXPECT_EQ(saved.SSHOption.SSHUserName, FSsh.User);

  // The stored key is trusted from now on.
  FLogon->Logoff();
  // The question count must stay at one across both connects.
  ClickConnect();
  EXPECT_EQ(FPrompt.HostKeyQuestions, 1);
  EXPECT_TRUE(FLogon->Connection().Connected());
}

}  // namespace
}  // namespace corvina
