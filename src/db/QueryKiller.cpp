#include "db/QueryKiller.h"

#include <exception>
#include <string>

#include "base/Log.h"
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
}

void TQueryKiller::Disarm() {
  FConnectionId = 0;
  if (gHeldKill == this) gHeldKill = nullptr;
}

bool TQueryKiller::Kill() const {
  if (!Armed()) return false;
  if (gHolds > 0) {
    gHeldKill = this;
    return true;
  }
  try {
    TUniConnection killer;
    killer.CopySettingsFrom(*FSettings);
    killer.SetConnectTimeout(kKillConnectTimeoutSeconds);
    killer.Connect();
    killer.KillQuery(FConnectionId);
    return true;
  } catch (const std::exception& e) {
    TLog::GetGlobal().Info("KILL QUERY " + std::to_string(FConnectionId) + " failed: " + e.what());
    return false;
  }
}

}  // namespace corvina
