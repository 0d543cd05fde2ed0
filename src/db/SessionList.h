#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace corvina {

// A server session: where it runs and its id there (ids of different servers may be equal).
struct TServerSession {
  std::string Server;
  int Port = 0;
  std::uint64_t Id = 0;
};

// Sessions written by one thread and read by another (the connections of a load, read by the
// query killer of a stop).
class TSessionList {
 public:
  void Set(std::vector<TServerSession> sessions) {
    const std::scoped_lock lock(FMutex);
    FSessions = std::move(sessions);
  }
  std::vector<TServerSession> Get() const {
    const std::scoped_lock lock(FMutex);
    return FSessions;
  }

 private:
  mutable std::mutex FMutex;
  std::vector<TServerSession> FSessions;
};

}  // namespace corvina
