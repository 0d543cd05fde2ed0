/*
 * Sends KILL QUERY for the armed session and its helper sessions. For each of their servers it
 * opens a fresh connection built from the settings copied at Arm. A global hold count lets
 * TKillHold put a kill off: while a hold lives, Kill only records which killer asked, and the last
 * hold's destructor sends that kill. Disarm drops the record when it names this killer, so a kill
 * that was put off never reaches a disarmed killer.
 */
#include "db/QueryKiller.h"

#include <exception>
#include <string>
#include <vector>

#include "base/Log.h"
#include "db/SessionList.h"
#include "db/UniConnection.h"

namespace corvina {

namespace {
// A kill that cannot reach the server within this is no use to a waiting user.
constexpr int kKillConnectTimeoutSeconds = 3;

int gHolds = 0;
const TQueryKiller* gHeldKill = nullptr;  // asked for during a hold
}  // namespace

TKillHold::TKillHold() { ++gHolds; }

TKillHold::~TKillHold() {
  // Only the outermost hold sends. The pointer is cleared first, so later holds start with nothing
  // pending.
  if (--gHolds > 0 || gHeldKill == nullptr) return;
  const TQueryKiller* killer = gHeldKill;
  gHeldKill = nullptr;
  killer->Kill();
}

TQueryKiller::TQueryKiller() : FSettings(std::make_unique<TUniConnection>()) {}

TQueryKiller::~TQueryKiller() { Disarm(); }

void TQueryKiller::Arm(const TUniConnection* connection) {
  Disarm();
  if (connection == nullptr || !connection->Connected()) return;
  FSettings->CopySettingsFrom(*connection);
  FConnectionId = connection->ConnectionId();
  FHelpers = connection->HelperSessions();
}

void TQueryKiller::Disarm() {
  FConnectionId = 0;
  FHelpers.reset();
  if (gHeldKill == this) gHeldKill = nullptr;
}

bool TQueryKiller::Kill() const {
  if (!Armed()) return false;
  if (gHolds > 0) {
    // Counts as sent. A second request during the hold replaces the first, because only one killer
    // is remembered.
    gHeldKill = this;
    return true;
  }
  std::vector<TServerSession> sessions{{FSettings->Server(), FSettings->Port(), FConnectionId}};
  if (FHelpers) {
    for (TServerSession& helper : FHelpers->Get()) sessions.push_back(std::move(helper));
  }
  // Session ids are per server: each is killed through a connection to its own server.
  bool all = true;
  // For sessions A id 5, B id 9 and A id 7, index 0 kills 5 and 7 on A, index 1 kills 9 on B, and
  // index 2 is skipped because A was already seen.
  for (std::size_t first = 0; first < sessions.size(); ++first) {
    const TServerSession& server = sessions[first];
    bool seen = false;
    for (std::size_t i = 0; i < first && !seen; ++i) {
      seen = sessions[i].Server == server.Server && sessions[i].Port == server.Port;
    }
    // KillOnServer stands before the && so that a failure on one server does not skip the servers
    // after it.
    if (!seen) all = KillOnServer(sessions, first) && all;
  }
  return all;
}

bool TQueryKiller::KillOnServer(const std::vector<TServerSession>& sessions, std::size_t first) const {
  const TServerSession& server = sessions[first];
  try {
    TUniConnection killer;
    killer.CopySettingsFrom(*FSettings);
    killer.SetServer(server.Server);
    killer.SetPort(server.Port);
    killer.SetConnectTimeout(kKillConnectTimeoutSeconds);
    killer.Connect();
    bool all = true;
    for (std::size_t i = first; i < sessions.size(); ++i) {
      if (sessions[i].Server != server.Server || sessions[i].Port != server.Port) continue;
      try {
        killer.KillQuery(sessions[i].Id);
      } catch (const TDBError& e) {
        // A session that ended already: the others are still ended.
        if (e.ConnectionLost()) throw;
        TLog::GetGlobal().Info("KILL QUERY " + std::to_string(sessions[i].Id) + " failed: " + e.what());
        all = false;
      }
    }
    return all;
  } catch (const std::exception& e) {
    TLog::GetGlobal().Info("KILL QUERY on " + server.Server + ":" + std::to_string(server.Port) +
                           " failed: " + e.what());
    return false;
  }
}

}  // namespace corvina
