/*
 * Opens and closes an SSH tunnel for TSSHConnection. OpenTunnel runs Connect, VerifyServerKey,
 * Authenticate and FindFreeLocalPort in that order on the caller's thread, then hands the session
 * and the listening socket to a TSshForwarder, whose thread carries the traffic. Each failure goes
 * through Fail or OpenTunnel's catch, and both call CloseTunnel, so nothing stays open once the
 * exception leaves. Server keys are checked against "@revoked" lines of the known_hosts file
 * first, then against libssh's verdict; an unknown key is shown to the user with its SHA256
 * fingerprint and bit length and recorded once accepted. CloseTunnel saves the forwarder's last
 * error, so LastForwardError still reports it after the tunnel has closed.
 */
#include "db/SshTunnel.h"

#include <libssh/libssh.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "base/Errors.h"
#include "base/Log.h"
#include "db/SshForwarder.h"
#include "platform/Paths.h"
#include "platform/PortProbe.h"
#include "platform/UserPrompt.h"

namespace corvina {

namespace {

// The deleter frees a key on every path out, including the throw from Fail.
struct TKeyFree {
  void operator()(ssh_key key) const noexcept { ssh_key_free(key); }
};
using TKeyHandle = std::unique_ptr<ssh_key_struct, TKeyFree>;

// "SHA256:<base64>", the form OpenSSH shows.
std::string Fingerprint(ssh_key key) {
  // Any libssh failure gives "(unknown)" instead of throwing, so the key can still be named in a
  // message or prompt.
  unsigned char* hash = nullptr;
  size_t length = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) return "(unknown)";
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  ssh_clean_pubkey_hash(&hash);
  std::string fingerprint = text != nullptr ? text : "(unknown)";
  ssh_string_free_char(text);
  return fingerprint;
}

// The length of the server's key in bits, as its owner would state it; 0 when not known.
int KeyBits(ssh_key key) {
  // Exports the key as base64 text and lets PublicKeyBits measure it; a failed export gives 0.
  char* base64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK || base64 == nullptr) return 0;
  const int bits = PublicKeyBits(base64);
  ssh_string_free_char(base64);
  return bits;
}

// Whether the known_hosts file marks the key as revoked for this host ("@revoked" lines, whose
// hosts may be patterns). libssh reads no markers; as with OpenSSH such a line counts whatever
// other lines say about the key.
bool IsRevoked(const std::string& file, const std::string& hostPort, ssh_key key) {
  // A missing or unreadable file reads as no lines, so no key counts as revoked. Tabs and CRs
  // become spaces so tab-separated fields and CRLF files match. The marker must be followed by a
  // space, and libssh parses the rest of the line against hostPort, so patterns match as in any
  // known_hosts line; only the key comparison decides.
  static constexpr std::string_view kMarker = "@revoked";
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    for (char& c : line) c = (c == '\t' || c == '\r') ? ' ' : c;
    const std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.compare(at, kMarker.size(), kMarker) != 0) continue;
    const std::size_t rest = at + kMarker.size();
    if (rest >= line.size() || line[rest] != ' ') continue;
    ssh_knownhosts_entry* entry = nullptr;
    const int parsed = ssh_known_hosts_parse_line(hostPort.c_str(), line.c_str() + rest + 1, &entry);
    const bool same = parsed == SSH_OK && entry != nullptr && entry->publickey != nullptr &&
                      ssh_key_cmp(entry->publickey, key, SSH_KEY_CMP_PUBLIC) == 0;
    if (entry != nullptr) ssh_knownhosts_entry_free(entry);
    if (same) return true;
  }
  return false;
}

}  // namespace

// Decodes base64 six bits at a time and emits a byte whenever eight bits are pending; at most 13
// bits are pending, so the bits pushed out of pending are never needed. The blob is then read as
// SSH strings, the first giving the key type.
int PublicKeyBits(std::string_view base64) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string blob;
  unsigned pending = 0;
  int pendingBits = 0;
  for (const char c : base64) {
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) break;  // "=" padding or the end of the key text
    pending = (pending << 6) | static_cast<unsigned>(value);
    pendingBits += 6;
    if (pendingBits >= 8) {
      pendingBits -= 8;
      blob.push_back(static_cast<char>((pending >> pendingBits) & 0xFF));
    }
  }
  // SSH wire strings: a 32-bit length, then the bytes.
  std::size_t at = 0;
  const auto next = [&](std::string_view& part) {
    // Written as subtractions, so a length near 2^32 cannot overflow at + length; at never passes
    // blob.size().
    if (blob.size() - at < 4) return false;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(blob[at + i]);
    at += 4;
    if (blob.size() - at < length) return false;
    part = std::string_view(blob).substr(at, length);
    at += length;
    return true;
  };
  std::string_view type;
  if (!next(type)) return 0;
  if (type == "ssh-ed25519") return 256;
  if (type == "ecdsa-sha2-nistp256") return 256;
  if (type == "ecdsa-sha2-nistp384") return 384;
  if (type == "ecdsa-sha2-nistp521") return 521;
  // RSA: e, then the modulus n; DSA: p first.
  std::string_view number;
  if (type == "ssh-rsa") {
    // The second next() overwrites number, so number ends up as the RSA modulus.
    if (!next(number) || !next(number)) return 0;
  } else if (type == "ssh-dss") {
    if (!next(number)) return 0;
  } else {
    return 0;
  }
  while (!number.empty() && number.front() == '\0') number.remove_prefix(1);
  if (number.empty()) return 0;
  int top = 0;
  // top is the position of the highest set bit: 0x80 gives 8, 0x01 gives 1.
  for (unsigned first = static_cast<unsigned char>(number.front()); first != 0; first >>= 1) ++top;
  return static_cast<int>((number.size() - 1) * 8) + top;
}

TSSHConnection::TSSHConnection() = default;

TSSHConnection::~TSSHConnection() { CloseTunnel(); }

std::string TSSHConnection::KnownHostsFile() { return TPaths::UserDataFolder() + kKnownHostsFileName; }

std::string TSSHConnection::Where() const { return FHost + ":" + std::to_string(FPort); }

// Closes first so the throw leaves no session or listener behind.
void TSSHConnection::Fail(const std::string& what) {
  CloseTunnel();
  throw Error(what);
}

void TSSHConnection::OpenTunnel() {
  // Any earlier tunnel is closed, and its saved error cleared, before a new one is built.
  CloseTunnel();
  FLastForwardError.clear();
  try {
    Connect();
    // The key is verified before Authenticate, so no password or key is offered to an unverified
    // server.
    VerifyServerKey();
    Authenticate();
    FindFreeLocalPort();
    const std::string destHost = FDestHost.empty() ? FHost : FDestHost;
    FForwarder = std::make_unique<TSshForwarder>(FSession, FListenSocket, destHost, FDestPort, Where());
    // Reset at once so CloseTunnel never closes a socket that now belongs to the forwarder; if
    // Start throws, destroying the forwarder closes it.
    FListenSocket = -1;  // the forwarder owns it now
    FForwarder->Start();
    TLog::GetGlobal().Debug("SSH tunnel open: 127.0.0.1:" + std::to_string(FLocalPort) + " -> " + destHost + ":" +
                            std::to_string(FDestPort) + " via " + Where());
  } catch (...) {
    CloseTunnel();
    throw;
  }
}

// The user is set only when given; an empty FUser leaves libssh's own default. The timeout applies
// to the connect.
void TSSHConnection::Connect() {
  FSession = ssh_new();
  if (FSession == nullptr) Fail("Cannot create an SSH session.");
  const long timeout = kTimeoutSeconds;
  const unsigned port = static_cast<unsigned>(FPort);
  const int processConfig = 0;  // settings come from the logon only, never from ~/.ssh/config
  const std::string knownHosts = KnownHostsFile();
  ssh_options_set(FSession, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
  if (ssh_options_set(FSession, SSH_OPTIONS_HOST, FHost.c_str()) != SSH_OK ||
      ssh_options_set(FSession, SSH_OPTIONS_PORT, &port) != SSH_OK ||
      (!FUser.empty() && ssh_options_set(FSession, SSH_OPTIONS_USER, FUser.c_str()) != SSH_OK) ||
      ssh_options_set(FSession, SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK ||
      ssh_options_set(FSession, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str()) != SSH_OK)
    Fail("Invalid SSH settings for " + Where() + ": " + ssh_get_error(FSession));
  if (ssh_connect(FSession) != SSH_OK)
    Fail("Cannot connect to the SSH server " + Where() + ": " + ssh_get_error(FSession));
}

void TSSHConnection::VerifyServerKey() {
  ssh_key rawKey = nullptr;
  if (ssh_get_server_publickey(FSession, &rawKey) != SSH_OK)
    Fail("The SSH server " + Where() + " sent no usable key: " + ssh_get_error(FSession));
  const TKeyHandle key(rawKey);
  const std::string fingerprint = Fingerprint(key.get());
  const std::string file = KnownHostsFile();

  // Before anything else: a revoked key is neither accepted nor offered for trust.
  const std::string hostPort = FPort == 22 ? FHost : "[" + FHost + "]:" + std::to_string(FPort);
  if (IsRevoked(file, hostPort, key.get())) {
    Fail("The SSH server " + Where() + " sent the key " + fingerprint + ", which is marked as revoked in \"" + file +
         "\". The connection was refused: a revoked key may be in the hands of someone else.");
  }
  // Fail never returns, so the CHANGED and OTHER cases cannot fall through into the prompt.
  switch (ssh_session_is_known_server(FSession)) {
    case SSH_KNOWN_HOSTS_OK:
      return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      // Never accepted: a changed key is what an intercepted connection looks like.
      Fail("The SSH server key of " + Where() + " has changed: the server sent " + fingerprint +
           ", which does not match the key recorded in \"" + file +
           "\". The connection was refused because someone may be intercepting it. If the server's key was "
           "replaced on purpose, remove its old entry from that file.");
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
      // Once accepted, update_known_hosts writes the key of the current session into the file.
      if (!CurrentUserPrompt().AcceptUnknownHostKey(FHost, FPort, fingerprint, KeyBits(key.get())))
        Fail("The SSH server " + Where() + " is not known and its key " + fingerprint + " was not accepted.");
      if (ssh_session_update_known_hosts(FSession) != SSH_OK)
        Fail("Cannot record the key of the SSH server " + Where() + " in \"" + file + "\": " + ssh_get_error(FSession));
      TLog::GetGlobal().Debug("SSH server key of " + Where() + " recorded: " + fingerprint);
      return;
    case SSH_KNOWN_HOSTS_ERROR:
      break;
  }
  // Reached for SSH_KNOWN_HOSTS_ERROR and for any result the switch does not list.
  Fail("Cannot check the key of the SSH server " + Where() + " against \"" + file + "\": " + ssh_get_error(FSession));
}

void TSSHConnection::Authenticate() {
  int result = SSH_AUTH_ERROR;
  std::string method;
  // An exact, case-sensitive comparison with "Password"; every other kind means public key.
  if (FAuthKind == kPasswordAuth) {
    method = "password";
    result = ssh_userauth_password(FSession, nullptr, FPassword.c_str());
  } else {
    method = "public key";
    const char* passphrase = FPassword.empty() ? nullptr : FPassword.c_str();
    if (FKeyFile.empty()) {
      result = ssh_userauth_publickey_auto(FSession, nullptr, passphrase);
    } else {
      ssh_key rawKey = nullptr;
      if (ssh_pki_import_privkey_file(FKeyFile.c_str(), passphrase, nullptr, nullptr, &rawKey) != SSH_OK)
        Fail("Cannot read the SSH key file \"" + FKeyFile + "\" (or its passphrase is wrong).");
      const TKeyHandle key(rawKey);
      result = ssh_userauth_publickey(FSession, nullptr, key.get());
    }
  }
  if (result == SSH_AUTH_SUCCESS) return;
  // SSH_AUTH_ERROR is a session-level failure with its own libssh text; every other result counts
  // as a refusal of the user.
  if (result == SSH_AUTH_ERROR) Fail("SSH authentication at " + Where() + " failed: " + ssh_get_error(FSession));
  Fail("The SSH server " + Where() + " refused the user \"" + FUser + "\" (" + method + " authentication).");
}

// Tries at most kLocalPortTries consecutive ports and leaves FLocalPort at the one that listens:
// from 4217 with 4217 and 4218 busy, it listens on 4219 and FLocalPort becomes 4219. The 20th
// failure throws with FLocalPort at the start plus 19.
void TSSHConnection::FindFreeLocalPort() {
  ReleaseListenSocket();
  for (int tried = 1;; ++tried) {
    FListenSocket = TPortProbe::BindLoopback(FLocalPort);
    // Another process may hold the same port bound but not yet listening (SO_REUSEADDR lets both
    // bind); only a successful listen claims the port, so a failed one moves on like a failed bind.
    if (FListenSocket >= 0 && listen(FListenSocket, SOMAXCONN) == 0) return;
    ReleaseListenSocket();
    if (tried == kLocalPortTries) throw Error("Can not use SSH tunneling: bing listen port error.");
    ++FLocalPort;
  }
}

void TSSHConnection::ReleaseListenSocket() {
  if (FListenSocket >= 0) close(FListenSocket);
  FListenSocket = -1;
}

// The forwarder is stopped and joined before the session is freed, so its thread never touches a
// freed session; its error is copied before it is destroyed.
void TSSHConnection::CloseTunnel() {
  if (FForwarder) {
    FForwarder->Stop();
    const std::string error = FForwarder->LastError();
    if (!error.empty()) FLastForwardError = error;
    FForwarder.reset();
  }
  ReleaseListenSocket();
  if (FSession != nullptr) {
    if (ssh_is_connected(FSession)) ssh_disconnect(FSession);
    ssh_free(FSession);
    FSession = nullptr;
  }
}

bool TSSHConnection::Connected() const { return FForwarder && FForwarder->Running(); }

std::string TSSHConnection::LastForwardError() const {
  // A live forwarder is asked directly; after CloseTunnel the saved copy answers.
  return FForwarder ? FForwarder->LastError() : FLastForwardError;
}

}  // namespace corvina
