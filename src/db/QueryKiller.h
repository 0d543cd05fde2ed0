#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvina {

class TSessionList;
class TUniConnection;
struct TServerSession;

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
  // "KILL QUERY" for the armed session and its helpers, each on its own server. A failure is
  // logged: the stop holds without it. While a commit waits with pumps (TKillHold) it is only
  // noted, and sent when the commit has ended.
  bool Kill() const;

 private:
  bool KillOnServer(const std::vector<TServerSession>& sessions, std::size_t first) const;

  std::unique_ptr<TUniConnection> FSettings;  // never connected
  std::uint64_t FConnectionId = 0;
  std::shared_ptr<TSessionList> FHelpers;
};

// A commit cut short may have happened or not, and the counts of a stopped run would no longer
// be certain: while one lives, Stop's kill waits for the commit to end. Main thread only.
class TKillHold {
 public:
  TKillHold();
  ~TKillHold();
  TKillHold(const TKillHold&) = delete;
  TKillHold& operator=(const TKillHold&) = delete;
};

}  // namespace corvina
