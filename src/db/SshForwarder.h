#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssh_session_struct;

namespace corvina {

// The forwarding thread of an SSH tunnel: accepts on a listening socket and pumps each
// connection through its own direct-tcpip channel. From Start until Stop returns the thread is
// the only user of the session. Memory stays bounded: a connection buffers at most one chunk
// each way and reads no more until it has been passed on.
class TSshForwarder {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;

  // Takes over listenSocket (already listening) and closes it when the thread ends.
  TSshForwarder(ssh_session_struct* session, int listenSocket, std::string destHost, int destPort,
                std::string sshWhere);
  ~TSshForwarder();
  TSshForwarder(const TSshForwarder&) = delete;
  TSshForwarder& operator=(const TSshForwarder&) = delete;

  void Start();
  // Wakes the thread, closes every forwarded connection and joins it.
  void Stop();
  // False once the thread has ended (stopped, or the SSH session died).
  bool Running() const { return FRunning.load(); }
  std::string LastError() const;

 private:
  struct TLink;

  void Run();
  void Accept(std::vector<std::unique_ptr<TLink>>& links);
  // Moves what it can; returns whether anything moved. Sets link.Done when the link has ended.
  bool Pump(TLink& link);
  void CloseLink(TLink& link);
  void SetError(const std::string& text);

  ssh_session_struct* FSession;  // borrowed
  int FListenSocket;
  std::string FDestHost;
  int FDestPort;
  std::string FSshWhere;
  int FWake[2] = {-1, -1};
  std::thread FThread;
  std::atomic<bool> FRunning{false};
  mutable std::mutex FErrorLock;
  std::string FLastError;
};

}  // namespace corvina
