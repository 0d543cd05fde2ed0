#pragma once

#include <cstdint>
#include <memory>

namespace corvina {

class TSessionList;
class TUniConnection;

// Ends the statement a run has running on its connection, from the thread that asks for the
// stop while another thread (the batch worker) waits on the server. The connection's session id
// and settings are read when armed, before the run, because nothing may touch a connection in use;
// the kill goes through a short-lived connection of its own.
class TQueryKiller {
 public:
  TQueryKiller();
  ~TQueryKiller();
  TQueryKiller(const TQueryKiller&) = delete;
  TQueryKiller& operator=(const TQueryKiller&) = delete;

  // A closed or absent connection disarms. The sessions that write for it (opened later, during
  // the run) are read at the kill.
  void Arm(const TUniConnection* connection);
  void Disarm();
  bool Armed() const { return FConnectionId != 0; }
  // "KILL QUERY" for the armed session and its helpers. A failure is logged: the stop holds
  // without it.
  bool Kill() const;

 private:
  std::unique_ptr<TUniConnection> FSettings;  // never connected
  std::uint64_t FConnectionId = 0;
  std::shared_ptr<TSessionList> FHelpers;
};

}  // namespace corvina
