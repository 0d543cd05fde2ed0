#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace corvina {

// Session ids written by one thread and read by another (the connections of a load, read by the
// query killer of a stop).
class TSessionList {
 public:
  void Set(std::vector<std::uint64_t> ids) {
    const std::scoped_lock lock(FMutex);
    FIds = std::move(ids);
  }
  std::vector<std::uint64_t> Get() const {
    const std::scoped_lock lock(FMutex);
    return FIds;
  }

 private:
  mutable std::mutex FMutex;
  std::vector<std::uint64_t> FIds;
};

}  // namespace corvina
