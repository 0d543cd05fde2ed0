#include "db/QueryKiller.h"

#include <exception>
#include <string>

#include "base/Log.h"
#include "db/UniConnection.h"

namespace corvina {

namespace {
// A kill that cannot reach the server within this is no use to a waiting user.
constexpr int kKillConnectTimeoutSeconds = 3;
}  // namespace

TQueryKiller::TQueryKiller() : FSettings(std::make_unique<TUniConnection>()) {}

TQueryKiller::~TQueryKiller() = default;

void TQueryKiller::Arm(const TUniConnection* connection) {
  Disarm();
  if (connection == nullptr || !connection->Connected()) return;
  FSettings->CopySettingsFrom(*connection);
  FConnectionId = connection->ConnectionId();
}

void TQueryKiller::Disarm() { FConnectionId = 0; }

bool TQueryKiller::Kill() const {
  if (!Armed()) return false;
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
