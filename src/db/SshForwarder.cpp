/*
 * Relays TCP connections through SSH on one background thread: each client accepted on the
 * listening socket gets its own direct-tcpip channel on the shared libssh session. Start creates a
 * non-blocking wake pipe and launches Run. Run polls the pipe, the listener, the session socket
 * and every client, calls Accept for new clients and Pump for every link, then closes and drops
 * links marked Done. Stop writes one byte to the pipe so poll returns, joins the thread and closes
 * the pipe. Whenever Run ends it closes every link and the listener and clears FRunning; errors
 * are kept under FErrorLock so LastError can be read from another thread.
 */
#include "db/SshForwarder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Errors.h"
#include "base/Log.h"

namespace corvina {

namespace {

// Idle wait between polls; the wake pipe ends it at once when the tunnel closes.
constexpr int kIdleWaitMs = 1000;

// EINTR counts with EAGAIN, so an interrupted call is simply retried on the next pass instead of
// ending the link.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

// ToChannel holds bytes read from the client and not yet written to the channel, ToClient the
// reverse; Pump keeps each below kChunkSize before reading more.
struct TSshForwarder::TLink {
  int Client = -1;
  ssh_channel Channel = nullptr;
  std::string ToChannel;
  std::string ToClient;
  // ClientEof is set when recv returns 0, EofSent once that end has been passed to the channel,
  // ChannelEof when the channel reports eof, an error or a close; Done asks Run to close and drop
  // the link.
  bool ClientEof = false;
  bool ChannelEof = false;
  bool EofSent = false;
  bool Done = false;
};

TSshForwarder::TSshForwarder(ssh_session_struct* session, int listenSocket, std::string destHost, int destPort,
                             std::string sshWhere)
    : FSession(session),
      FListenSocket(listenSocket),
      FDestHost(std::move(destHost)),
      FDestPort(destPort),
      FSshWhere(std::move(sshWhere)) {}

TSshForwarder::~TSshForwarder() {
  Stop();
  if (FListenSocket >= 0) close(FListenSocket);
}

void TSshForwarder::Start() {
  if (pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0)
    throw Error("Can not start the SSH tunnel: " + std::string(std::strerror(errno)));
  // Set before the thread exists so Running() is already true when Start returns, and reset if
  // creating the thread throws.
  FRunning = true;
  try {
    FThread = std::thread([this] { Run(); });
  } catch (...) {
    FRunning = false;
    throw;
  }
}

// Without a started thread only the pipe is closed; the descriptors are set to -1, so a second
// call does nothing.
void TSshForwarder::Stop() {
  if (FThread.joinable()) {
    const char wake = 1;
    [[maybe_unused]] const auto written = write(FWake[1], &wake, 1);
    FThread.join();
  }
  for (int& fd : FWake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

std::string TSshForwarder::LastError() const {
  std::scoped_lock lock(FErrorLock);
  return FLastError;
}

void TSshForwarder::SetError(const std::string& text) {
  TLog::GetGlobal().Debug(text);
  std::scoped_lock lock(FErrorLock);
  FLastError = text;
}

// fds holds the wake pipe at 0 and the listener at 1, then the session socket (only while links
// exist), then one entry per link; only indices 0 and 1 are read back.
void TSshForwarder::Run() {
  std::vector<std::unique_ptr<TLink>> links;
  std::vector<pollfd> fds;
  bool busy = false;
  for (;;) {
    fds.clear();
    fds.push_back({FWake[0], POLLIN, 0});
    fds.push_back({FListenSocket, POLLIN, 0});
    if (!links.empty()) fds.push_back({ssh_get_fd(FSession), POLLIN, 0});
    for (const auto& link : links) {
      short events = 0;
      // A client is read only while its buffer has room, so a slow channel stops reads from that
      // client instead of growing memory.
      if (!link->ClientEof && link->ToChannel.size() < kChunkSize) events |= POLLIN;
      if (!link->ToClient.empty()) events |= POLLOUT;
      fds.push_back({link->Client, events, 0});
    }
    // After a pass that moved data the timeout is 0, so data already taken into the session is
    // relayed at once rather than after a full idle wait.
    if (poll(fds.data(), fds.size(), busy ? 0 : kIdleWaitMs) < 0 && errno != EINTR) {
      SetError("SSH tunnel via " + FSshWhere + " stopped: " + std::strerror(errno));
      break;
    }
    // Checked before any work, so Stop ends the loop without pumping again.
    if (fds[0].revents & POLLIN) break;  // the tunnel is closing

    busy = false;
    if (fds[1].revents & POLLIN) {
      Accept(links);
      busy = true;
    }
    // Pump is called first in the expression so every link is pumped even once busy is already
    // true.
    for (auto& link : links) busy = Pump(*link) || busy;
    for (auto& link : links) {
      // Erasing a TLink frees neither its socket nor its channel, so CloseLink must run before
      // erase_if.
      if (link->Done) CloseLink(*link);
    }
    std::erase_if(links, [](const auto& link) { return link->Done; });
    // Checked on every pass, even with no links, so a lost session ends the thread within one idle
    // wait.
    if (!ssh_is_connected(FSession)) {
      SetError("The SSH connection to " + FSshWhere + " was lost: " + ssh_get_error(FSession));
      break;
    }
  }
  for (auto& link : links) CloseLink(*link);
  // Refuse new connections at once rather than let them wait on a dead tunnel.
  close(FListenSocket);
  FListenSocket = -1;
  // Cleared last, so Running() turns false only after the listener is already closed.
  FRunning = false;
}

void TSshForwarder::Accept(std::vector<std::unique_ptr<TLink>>& links) {
  sockaddr_in peer{};
  socklen_t peerSize = sizeof peer;
  const int client =
      accept4(FListenSocket, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
  // A failed accept (for example EAGAIN when another pass already took the connection) is ignored;
  // the next poll tries again.
  if (client < 0) return;
  const int on = 1;
  // TCP_NODELAY makes small writes go out at once instead of being held back to be merged.
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  auto link = std::make_unique<TLink>();
  link->Client = client;
  link->Channel = ssh_channel_new(FSession);
  if (link->Channel == nullptr || ssh_channel_open_forward(link->Channel, FDestHost.c_str(), FDestPort, "127.0.0.1",
                                                           ntohs(peer.sin_port)) != SSH_OK) {
    SetError("The SSH server " + FSshWhere + " could not open a connection to " + FDestHost + ":" +
             std::to_string(FDestPort) + ": " + ssh_get_error(FSession));
    // Closing the client socket makes the local client see its connection end; the reason stays
    // readable through LastError.
    CloseLink(*link);
    return;
  }
  TLog::GetGlobal().Debug("SSH tunnel: connection forwarded to " + FDestHost + ":" + std::to_string(FDestPort));
  links.push_back(std::move(link));
}

// The steps run in order: client to ToChannel, ToChannel to channel, eof to channel, channel to
// ToClient, ToClient to client. Reads are capped by the room left, e.g. with 40000 bytes buffered
// recv asks for at most 65536 - 40000 = 25536.
bool TSshForwarder::Pump(TLink& link) {
  char buffer[kChunkSize];
  bool moved = false;

  if (!link.ClientEof && link.ToChannel.size() < kChunkSize) {
    const ssize_t n = recv(link.Client, buffer, kChunkSize - link.ToChannel.size(), 0);
    if (n > 0) {
      link.ToChannel.append(buffer, static_cast<std::size_t>(n));
      moved = true;
    } else if (n == 0) {
      link.ClientEof = moved = true;
    } else if (!WouldBlock(errno)) {
      link.Done = true;
      return true;
    }
  }
  if (!link.ToChannel.empty()) {
    // Never more than the peer's window, so the write does not wait for a window adjustment.
    const auto room = std::min<std::size_t>(ssh_channel_window_size(link.Channel), link.ToChannel.size());
    if (room > 0) {
      const int n = ssh_channel_write(link.Channel, link.ToChannel.data(), static_cast<std::uint32_t>(room));
      if (n < 0) {
        link.Done = true;
        return true;
      }
      link.ToChannel.erase(0, static_cast<std::size_t>(n));
      moved = moved || n > 0;
    }
  }
  // The eof goes only after every buffered byte was written, so the far end sees the whole stream
  // before the half-close.
  if (link.ClientEof && link.ToChannel.empty() && !link.EofSent) {
    ssh_channel_send_eof(link.Channel);
    link.EofSent = moved = true;
  }

  if (!link.ChannelEof && link.ToClient.size() < kChunkSize) {
    const int n = ssh_channel_read_nonblocking(link.Channel, buffer,
                                               static_cast<std::uint32_t>(kChunkSize - link.ToClient.size()), 0);
    if (n > 0) {
      link.ToClient.append(buffer, static_cast<std::size_t>(n));
      moved = true;
    } else if (n == SSH_EOF || (n == 0 && ssh_channel_is_eof(link.Channel))) {
      link.ChannelEof = moved = true;
    } else if (n == SSH_ERROR || ssh_channel_is_closed(link.Channel)) {
      link.ChannelEof = moved = true;
    }
  }
  if (!link.ToClient.empty()) {
    // MSG_NOSIGNAL turns a write to a closed client into an EPIPE error instead of SIGPIPE.
    const ssize_t n = send(link.Client, link.ToClient.data(), link.ToClient.size(), MSG_NOSIGNAL);
    if (n > 0) {
      link.ToClient.erase(0, static_cast<std::size_t>(n));
      moved = true;
    } else if (n < 0 && !WouldBlock(errno)) {
      link.Done = true;
      return true;
    }
  }
  // The far end has finished and everything it sent has been delivered.
  if (link.ChannelEof && link.ToClient.empty()) link.Done = moved = true;
  return moved;
}

// Each handle is reset after release, so calling this again on the same link does nothing more.
void TSshForwarder::CloseLink(TLink& link) {
  if (link.Channel != nullptr) {
    if (ssh_channel_is_open(link.Channel)) ssh_channel_close(link.Channel);
    ssh_channel_free(link.Channel);
    link.Channel = nullptr;
  }
  if (link.Client >= 0) {
    close(link.Client);
    link.Client = -1;
  }
  link.Done = true;
}

}  // namespace corvina
