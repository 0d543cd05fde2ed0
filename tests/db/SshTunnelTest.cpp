#include <arpa/inet.h>
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <libssh/libssh.h>
#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

#include "base/Errors.h"
#include "db/SshTunnel.h"
#include "db/TestSsh.h"
#include "db/UniConnection.h"
#include "platform/PortProbe.h"
#include "platform/UserPrompt.h"
#include "support/FreePort.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDb.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Counts this process's threads as the entries of /proc/self/task, skipping "." and ".."; it gives
// 0 if the folder cannot be opened. Comparing counts before and after shows whether the tunnel's
// threads have ended.
int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

class TSSHConnectionTest : public ::testing::Test {
 protected:
  static constexpr int kLocalPortBase = 43000;

  void SetUp() override {
    FReady = test::LoadTestSshSettings(FSsh) && test::LoadTestDbSettings(FDb);
    FPrompt.AcceptHostKey = true;
    // The prompt is installed process-wide, so TearDown removes it before the fixture and its
    // FPrompt are destroyed.
    SetCurrentUserPrompt(&FPrompt);
  }
  void TearDown() override { SetCurrentUserPrompt(nullptr); }

  // Tests that expect a port to be free again get local ports of their own, so that tests
  // running beside them (ctest runs each test in its own process) cannot take it meanwhile.
  void Configure(TSSHConnection& tunnel, int localPortBase = kLocalPortBase) const {
    // This is only where the search for a free port starts, which is why ConnectThrough asks the
    // tunnel for LocalPort() instead of using the base.
    tunnel.SetLocalPort(localPortBase);
    tunnel.SetHost(FSsh.Host);
    tunnel.SetPort(FSsh.Port);
    tunnel.SetUser(FSsh.User);
    tunnel.SetPassword(FSsh.Password);
    tunnel.SetDestHost("127.0.0.1");
    tunnel.SetDestPort(FDb.Port);
  }

  void ConnectThrough(const TSSHConnection& tunnel, TUniConnection& db) const {
    db.SetServer("127.0.0.1");
    db.SetPort(tunnel.LocalPort());
    db.SetUsername(FDb.User);
    db.SetPassword(FDb.Password);
    db.SetDatabase(FDb.Schema);
    db.Connect();
  }

  std::string Where() const { return FSsh.Host + ":" + std::to_string(FSsh.Port); }

  test::TempDir FDir;  // the known_hosts file lives in its per-user data folder
  test::TScriptedPrompt FPrompt;
  test::TestSshSettings FSsh;
  test::TestDbSettings FDb;
  bool FReady = false;
};

// Deterministic row text with multi-byte characters, so any lost or reordered byte shows.
std::string Payload(int row, std::size_t length) {
  std::string text;
  std::uint32_t state = static_cast<std::uint32_t>(row) * 2654435761u + 1;
  // The loop stops once length is reached, so a two-byte pick at 1999 bytes ends the text at 2001;
  // the reader rebuilds it with this same function, so both sides agree.
  while (text.size() < length) {
    state = state * 1664525u + 1013904223u;
    // The state's top eight bits modulo 64 give 0 to 63; 63, about one pick in 64, appends a
    // two-byte sequence, and the rest index the character list.
    const unsigned pick = (state >> 24) % 64;
    if (pick == 63) {
      text += "\xC3\xA9";
    } else {
      // None of these characters is a quote or backslash, so the payload goes inside '...' in SQL
      // without escaping.
      text += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"[pick];
    }
  }
  return text;
}

// 5000 rows of at least 2000 bytes each make at least 10,000,000 bytes, sent as 25 INSERTs of 200
// rows and read back in one streamed SELECT.
TEST_F(TSSHConnectionTest, CarriesTenMegabytesOfRowsBothWaysWithoutLoss) {
  if (!FReady) return;
  constexpr int kRows = 5000;
  constexpr std::size_t kRowLength = 2000;
  constexpr int kRowsPerInsert = 200;
  // Measured before the block, so the tunnel has been destroyed when the count is compared at the
  // end.
  const int threadsBefore = ThreadCount();
  {
    TSSHConnection tunnel;
    Configure(tunnel);
    tunnel.OpenTunnel();
    ASSERT_TRUE(tunnel.Connected());
    EXPECT_EQ(FPrompt.HostKeyQuestions, 1);
    EXPECT_THAT(FPrompt.LastFingerprint, StartsWith("SHA256:"));
    EXPECT_EQ(FPrompt.LastKeyBits, 256) << "the test server's Ed25519 key";

    TUniConnection db;
    ConnectThrough(tunnel, db);
    const std::string table = test::UniqueName("ssh_rows");
    db.ExecSQL("CREATE TABLE `" + table + "` (id INT PRIMARY KEY, payload MEDIUMTEXT) CHARACTER SET utf8mb4");
    for (int first = 0; first < kRows; first += kRowsPerInsert) {
      std::string sql = "INSERT INTO `" + table + "` VALUES ";
      for (int row = first; row < first + kRowsPerInsert; ++row) {
        sql += (row == first ? "(" : ",(") + std::to_string(row) + ",'" + Payload(row, kRowLength) + "')";
      }
      db.ExecSQL(sql);
    }

    MYSQL* mysql = db.Handle();
    const std::string select = "SELECT id, payload FROM `" + table + "` ORDER BY id";
    ASSERT_EQ(mysql_real_query(mysql, select.data(), select.size()), 0) << mysql_error(mysql);
    // mysql_use_result fetches rows from the server as they are read rather than all at once, so
    // data keeps flowing through the tunnel during the loop.
    MYSQL_RES* result = mysql_use_result(mysql);
    ASSERT_NE(result, nullptr);
    int expected = 0;
    std::size_t bytes = 0;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
      const unsigned long* lengths = mysql_fetch_lengths(result);
      ASSERT_EQ(std::atoi(row[0]), expected);
      ASSERT_EQ(std::string(row[1], lengths[1]), Payload(expected, kRowLength)) << "row " << expected;
      bytes += lengths[1];
      ++expected;
    }
    // mysql_fetch_row returns null both at the end and on an error; the error number tells them
    // apart.
    EXPECT_EQ(mysql_errno(mysql), 0u) << mysql_error(mysql);
    mysql_free_result(result);
    EXPECT_EQ(expected, kRows);
    EXPECT_GE(bytes, std::size_t{10'000'000});
    db.ExecSQL("DROP TABLE `" + table + "`");
    db.Disconnect();
    EXPECT_EQ(tunnel.LastForwardError(), "");
  }
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

// Two clients through one tunnel must reach the server as two sessions, shown by different
// connection ids, and both stay usable.
TEST_F(TSSHConnectionTest, ServesSeveralConnectionsAtOnce) {
  if (!FReady) return;
  TSSHConnection tunnel;
  Configure(tunnel);
  tunnel.OpenTunnel();
  TUniConnection first, second;
  ConnectThrough(tunnel, first);
  ConnectThrough(tunnel, second);
  EXPECT_NE(first.ConnectionId(), second.ConnectionId());
  first.ExecSQL("DO 1");
  second.ExecSQL("DO 1");
}

struct DestinationRow {
  const char* name;
  const char* destHost;
};

TEST_F(TSSHConnectionTest, DestinationIsTheServerElseTheSshHost) {
  if (!FReady) return;
  // An empty destination host means the SSH host itself; "localhost" is resolved on the SSH
  // server.
  const DestinationRow rows[] = {{"ssh_host_when_empty", ""}, {"server_resolved_on_the_ssh_host", "localhost"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TSSHConnection tunnel;
    Configure(tunnel);
    tunnel.SetDestHost(row.destHost);
    tunnel.OpenTunnel();
    TUniConnection db;
    ConnectThrough(tunnel, db);
    EXPECT_TRUE(db.Connected());
  }
}

TEST_F(TSSHConnectionTest, LogsOnWithAPublicKey) {
  if (!FReady) return;
  TSSHConnection tunnel;
  Configure(tunnel);
  tunnel.SetAuthKind("PublicKey");
  tunnel.SetKeyFile(FSsh.KeyFile);
  tunnel.SetPassword("");
  tunnel.OpenTunnel();
  TUniConnection db;
  ConnectThrough(tunnel, db);
  EXPECT_TRUE(db.Connected());
}

// Whether a TCP connection to address:port is accepted.
bool Accepts(in_addr address, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr = address;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
  close(fd);
  return accepted;
}

TEST_F(TSSHConnectionTest, ListensOnLoopbackOnly) {
  if (!FReady) return;
  TSSHConnection tunnel;
  // Its own port base, as the test expects the port to be free again after CloseTunnel.
  Configure(tunnel, 43100);
  tunnel.OpenTunnel();
  in_addr loopback{htonl(INADDR_LOOPBACK)};
  EXPECT_TRUE(Accepts(loopback, tunnel.LocalPort()));
  ifaddrs* interfaces = nullptr;
  ASSERT_EQ(getifaddrs(&interfaces), 0);
  for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
    // Addresses whose first byte is 127 are loopback and are skipped; every other IPv4 address of
    // the machine must refuse the connection.
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    SCOPED_TRACE(i->ifa_name);
    EXPECT_FALSE(Accepts(address, tunnel.LocalPort()));
  }
  freeifaddrs(interfaces);
  tunnel.CloseTunnel();
  EXPECT_TRUE(TPortProbe::IsFree(tunnel.LocalPort()));
  EXPECT_FALSE(tunnel.Connected());
}

TEST_F(TSSHConnectionTest, RecordsAnAcceptedKeyByHostAndPortAndDoesNotAskAgain) {
  if (!FReady) return;
  TSSHConnection tunnel;
  Configure(tunnel);
  tunnel.OpenTunnel();
  tunnel.CloseTunnel();
  tunnel.OpenTunnel();
  EXPECT_EQ(FPrompt.HostKeyQuestions, 1);
  std::ifstream file(TSSHConnection::KnownHostsFile());
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  // Entries are written as [host]:port, a space and the key, which is why a key stored for another
  // port does not match.
  EXPECT_THAT(text, StartsWith("[" + FSsh.Host + "]:" + std::to_string(FSsh.Port) + " "));
}

// Builds a known_hosts line in the same [host]:port form for a newly generated Ed25519 key, which
// differs from the server's, then frees the libssh string and key; the line ends with a newline.
std::string OtherHostKeyLine(const std::string& host, int port) {
  ssh_key key = nullptr;
  EXPECT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key), SSH_OK);
  char* base64 = nullptr;
  EXPECT_EQ(ssh_pki_export_pubkey_base64(key, &base64), SSH_OK);
  std::string line = "[" + host + "]:" + std::to_string(port) + " ssh-ed25519 " + base64 + "\n";
  ssh_string_free_char(base64);
  ssh_key_free(key);
  return line;
}

TEST_F(TSSHConnectionTest, AChangedKeyIsAlwaysRejected) {
  if (!FReady) return;
  const std::string file = TSSHConnection::KnownHostsFile();
  // Storing another key under the server's own host and port makes the server's real key a changed
  // one.
  std::ofstream(file) << OtherHostKeyLine(FSsh.Host, FSsh.Port);
  const int threadsBefore = ThreadCount();
  TSSHConnection tunnel;
  Configure(tunnel, 43200);
  EXPECT_THAT([&] { tunnel.OpenTunnel(); }, ThrowsMessage<Error>(HasSubstr("The SSH server key of " + Where() +
                                                                           " has changed: the server sent SHA256:")));
  EXPECT_EQ(FPrompt.HostKeyQuestions, 0);  // not even offered, though the prompt would accept
  EXPECT_FALSE(tunnel.Connected());
  EXPECT_TRUE(TPortProbe::IsFree(tunnel.LocalPort()));
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

TEST_F(TSSHConnectionTest, AKeyRecordedForAnotherPortDoesNotCount) {
  if (!FReady) return;
  // The entry is for port + 1, so the server counts as unknown and the prompt is asked once.
  std::ofstream(TSSHConnection::KnownHostsFile()) << OtherHostKeyLine(FSsh.Host, FSsh.Port + 1);
  TSSHConnection tunnel;
  Configure(tunnel);
  tunnel.OpenTunnel();
  EXPECT_EQ(FPrompt.HostKeyQuestions, 1);
}

// A key marked "@revoked" is refused whatever else the file says, and never offered for trust,
// though the prompt here would accept any key.
TEST_F(TSSHConnectionTest, ARevokedKeyIsRefusedAndNeverOffered) {
  if (!FReady) return;
  const std::string file = TSSHConnection::KnownHostsFile();
  {
    TSSHConnection first;
    Configure(first, 43300);
    // The tunnel is destroyed at the end of this block, so the loop below can reuse port base
    // 43300.
    first.OpenTunnel();  // records the server's key
  }
  std::string known;
  std::getline(std::ifstream(file), known);
  const std::string hostPort = "[" + FSsh.Host + "]:" + std::to_string(FSsh.Port);
  // rfind from position 0 returns 0 only when the line starts with the host and port, so the key
  // text can be cut off after them.
  ASSERT_EQ(known.rfind(hostPort + " ", 0), 0u) << known;
  const std::string keyText = known.substr(hostPort.size() + 1);  // "ssh-ed25519 AAAA..."
  // OtherHostKeyLine ends with a newline, so otherKey does too, which is why the row below appends
  // known to it directly.
  const std::string otherKey = OtherHostKeyLine(FSsh.Host, FSsh.Port).substr(hostPort.size() + 1);
  const struct {
    const char* name;
    std::string lines;
    bool refused;
  } rows[] = {
      {"revoked and trusted", "@revoked " + hostPort + " " + keyText + "\n" + known + "\n", true},
      {"revoked only", "@revoked " + hostPort + " " + keyText + "\n", true},
      {"revoked for every host, tab separated", known + "\n\t@revoked\t*\t" + keyText + "\n", true},
      {"another key revoked", "@revoked * " + otherKey + known + "\n", false},
      {"revoked for another port", "@revoked [" + FSsh.Host + "]:1 " + keyText + "\n" + known + "\n", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(file, std::ios::trunc) << row.lines;
    FPrompt.HostKeyQuestions = 0;
    TSSHConnection tunnel;
    Configure(tunnel, 43300);
    if (!row.refused) {
      EXPECT_NO_THROW(tunnel.OpenTunnel());
      EXPECT_TRUE(tunnel.Connected());
      continue;
    }
    // Opening is tried twice to check the start and the tail of the message separately; the second
    // attempt fails the same way.
    EXPECT_THAT([&] { tunnel.OpenTunnel(); },
                ThrowsMessage<Error>(StartsWith("The SSH server " + Where() + " sent the key SHA256:")));
    EXPECT_THAT([&] { tunnel.OpenTunnel(); }, ThrowsMessage<Error>(HasSubstr("marked as revoked in \"" + file)));
    EXPECT_EQ(FPrompt.HostKeyQuestions, 0);
    EXPECT_FALSE(tunnel.Connected());
  }
}

TEST_F(TSSHConnectionTest, TheCommandLineRejectsAnUnknownKey) {
  if (!FReady) return;
  // Without a prompt the tunnel behaves as the command line does: an unknown key is refused, not
  // asked about.
  SetCurrentUserPrompt(nullptr);
  TSSHConnection tunnel;
  Configure(tunnel);
  testing::internal::CaptureStderr();
  EXPECT_THAT([&] { tunnel.OpenTunnel(); },
              ThrowsMessage<Error>(HasSubstr("The SSH server " + Where() + " is not known and its key SHA256:")));
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Connect once from the desktop program"));
  EXPECT_FALSE(tunnel.Connected());
}

TEST_F(TSSHConnectionTest, RefusedUsersAndBadPasswordsSayWhoWasRefused) {
  if (!FReady) return;
  struct Row {
    const char* name;
    std::string user;
    std::string password;
  } const rows[] = {{"user_not_allowed", "root", "whatever"}, {"wrong_password", FSsh.User, "wrong"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TSSHConnection tunnel;
    Configure(tunnel);
    tunnel.SetUser(row.user);
    tunnel.SetPassword(row.password);
    // A user the server does not allow and a wrong password give the same message, naming the user
    // and the method tried.
    EXPECT_THAT([&] { tunnel.OpenTunnel(); },
                ThrowsMessage<Error>(StrEq("The SSH server " + Where() + " refused the user \"" + row.user +
                                           "\" (password authentication).")));
    EXPECT_FALSE(tunnel.Connected());
  }
}

TEST_F(TSSHConnectionTest, UnreachableServersSayWhere) {
  if (!FReady) return;
  // A port with nothing listening gives a refused connection; the .invalid domain is reserved and
  // never resolves.
  const int unused = test::UnusedLocalPort();
  struct Row {
    const char* name;
    std::string host;
    int port;
  } const rows[] = {{"refused_port", "127.0.0.1", unused}, {"unknown_host", "no-such-host.invalid", 22}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TSSHConnection tunnel;
    Configure(tunnel);
    tunnel.SetHost(row.host);
    tunnel.SetPort(row.port);
    EXPECT_THAT([&] { tunnel.OpenTunnel(); },
                ThrowsMessage<Error>(StartsWith("Cannot connect to the SSH server " + row.host + ":" +
                                                std::to_string(row.port) + ": ")));
    EXPECT_FALSE(tunnel.Connected());
  }
}

TEST_F(TSSHConnectionTest, ARefusedDestinationIsReportedByTheTunnel) {
  if (!FReady) return;
  TSSHConnection tunnel;
  Configure(tunnel);
  const int unused = test::UnusedLocalPort();
  tunnel.SetDestPort(unused);
  // The tunnel opens because the destination is only contacted per forwarded connection; the
  // refusal then shows as a database error and in LastForwardError.
  tunnel.OpenTunnel();
  TUniConnection db;
  EXPECT_THROW(ConnectThrough(tunnel, db), TDBError);
  EXPECT_THAT(tunnel.LastForwardError(),
              StartsWith("The SSH server " + Where() +
                         " could not open a connection to 127.0.0.1:" + std::to_string(unused) + ": "));
  EXPECT_TRUE(tunnel.Connected());  // the tunnel itself stays usable
}

TEST_F(TSSHConnectionTest, ClosingTheTunnelCutsOpenConnections) {
  if (!FReady) return;
  const int threadsBefore = ThreadCount();
  TSSHConnection tunnel;
  Configure(tunnel);
  tunnel.OpenTunnel();
  TUniConnection db;
  ConnectThrough(tunnel, db);
  // Closing with a client still connected cuts that client: its next statement fails, it reports
  // itself disconnected, and the tunnel's threads are gone.
  tunnel.CloseTunnel();
  EXPECT_EQ(ThreadCount(), threadsBefore);
  EXPECT_THROW(db.ExecSQL("DO 1"), TDBError);
  EXPECT_FALSE(db.Connected());
}

}  // namespace
}  // namespace corvina
