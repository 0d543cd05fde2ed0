#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/Object.h"

// libssh's session handle, declared here so that users of the tunnel need not include libssh.
struct ssh_session_struct;

namespace corvina {

class TSshForwarder;

// An SSH tunnel to a MySQL server: one SSH client session, a listener on 127.0.0.1:LocalPort and
// a forwarding thread of ours that gives every accepted connection its own direct-tcpip channel
// to DestHost:DestPort (resolved on the SSH host). Server keys are checked against an OpenSSH
// known_hosts file in the per-user data folder, keyed by host and port.
//
// The session belongs to the caller's thread until OpenTunnel starts the forwarding thread and
// again after CloseTunnel has joined it; the two never use it at the same time.
class TSSHConnection : public TObject {
 public:
  static constexpr int kInitialLocalPort = 4217;
  static constexpr int kLocalPortTries = 20;
  static constexpr int kTimeoutSeconds = 15;
  static constexpr const char* kPasswordAuth = "Password";
  static constexpr const char* kKnownHostsFileName = "known_hosts";

  TSSHConnection();
  ~TSSHConnection() override;
  std::string ClassName() const override { return "TSSHConnection"; }

  const std::string& Host() const { return FHost; }
  void SetHost(std::string host) { FHost = std::move(host); }
  int Port() const { return FPort; }
  void SetPort(int port) { FPort = port; }
  const std::string& User() const { return FUser; }
  void SetUser(std::string user) { FUser = std::move(user); }
  const std::string& Password() const { return FPassword; }
  void SetPassword(std::string password) { FPassword = std::move(password); }
  // "Password": password authentication; anything else: public key (KeyFile, else the agent and
  // the default keys of ~/.ssh), the password serving as the key's passphrase.
  const std::string& AuthKind() const { return FAuthKind; }
  void SetAuthKind(std::string kind) { FAuthKind = std::move(kind); }
  const std::string& KeyFile() const { return FKeyFile; }
  void SetKeyFile(std::string path) { FKeyFile = std::move(path); }
  int LocalPort() const { return FLocalPort; }
  void SetLocalPort(int port) { FLocalPort = port; }
  // Where the channels lead, as seen from the SSH host; empty means the SSH host itself.
  const std::string& DestHost() const { return FDestHost; }
  void SetDestHost(std::string host) { FDestHost = std::move(host); }
  int DestPort() const { return FDestPort; }
  void SetDestPort(int port) { FDestPort = port; }

  // Connects and authenticates, checks the server key, finds a free local port and starts
  // forwarding. Any failure raises with a message naming the SSH host and leaves nothing open.
  void OpenTunnel();
  // Stops the forwarding thread (closing every forwarded connection), then the SSH session.
  // Safe to call when nothing is open.
  void CloseTunnel();
  // The listener is up and the forwarding thread still runs (it ends when the SSH session dies).
  bool Connected() const;

  // Raises LocalPort by one while it is in use; the 20th busy port raises
  // "Can not use SSH tunneling: bing listen port error.". The port found stays bound (to this
  // object) until OpenTunnel listens on it or the tunnel closes.
  void FindFreeLocalPort();

  // Why the last forwarded connection could not be opened on the SSH host (empty when none
  // failed), so that a failed database logon through the tunnel can say why.
  std::string LastForwardError() const;
  // The known_hosts file in the per-user data folder (the folder is created when missing).
  static std::string KnownHostsFile();

 private:
  void Connect();
  void VerifyServerKey();
  void Authenticate();
  void ReleaseListenSocket();
  std::string Where() const;
  [[noreturn]] void Fail(const std::string& what);

  std::string FHost;
  int FPort = 22;
  std::string FUser;
  std::string FPassword;
  std::string FAuthKind = kPasswordAuth;
  std::string FKeyFile;
  int FLocalPort = kInitialLocalPort;
  std::string FDestHost;
  int FDestPort = 3306;

  ssh_session_struct* FSession = nullptr;
  int FListenSocket = -1;
  std::unique_ptr<TSshForwarder> FForwarder;
  std::string FLastForwardError;
};

// The length in bits of an SSH public key given as the base64 text of OpenSSH (".pub" files,
// known_hosts): the modulus of RSA and DSA keys, the curve of ECDSA and Ed25519 keys; 0 for a
// kind or text it cannot read.
int PublicKeyBits(std::string_view base64);

}  // namespace corvina
