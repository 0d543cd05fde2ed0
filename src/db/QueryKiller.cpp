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
}  // namespace

TQueryKiller::TQueryKiller() : FSettings(std::make_unique<TUniConnection>()) {}

TQueryKiller::~TQueryKiller() = default;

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
}

bool TQueryKiller::Kill() const {
  if (!Armed()) return false;
  std::vector<std::uint64_t> ids{FConnectionId};
  if (FHelpers) {
    for (const std::uint64_t id : FHelpers->Get()) ids.push_back(id);
  }
  try {
    TUniConnection killer;
    killer.CopySettingsFrom(*FSettings);
    killer.SetConnectTimeout(kKillConnectTimeoutSeconds);
    killer.Connect();
    bool all = true;
    for (const std::uint64_t id : ids) {
      try {
        killer.KillQuery(id);
      } catch (const TDBError& e) {
        // A helper on another server, or one that ended already: the others are still ended.
        if (e.ConnectionLost()) throw;
        TLog::GetGlobal().Info("KILL QUERY " + std::to_string(id) + " failed: " + e.what());
        all = false;
      }
    }
    return all;
  } catch (const std::exception& e) {
    TLog::GetGlobal().Info("KILL QUERY " + std::to_string(FConnectionId) + " failed: " + e.what());
    return false;
  }
}

}  // namespace corvina
