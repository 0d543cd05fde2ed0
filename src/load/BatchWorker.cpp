#include "load/BatchWorker.h"

#include <mysql.h>

namespace corvina {

TBatchWorker::TBatchWorker() : FThread([this] { Loop(); }) {}

TBatchWorker::~TBatchWorker() {
  {
    const std::scoped_lock lock(FMutex);
    FStop = true;
  }
  FChanged.notify_all();
  FThread.join();
}

void TBatchWorker::Start(std::function<void()> job) {
  std::unique_lock lock(FMutex);
  FChanged.wait(lock, [this] { return !FBusy; });
  FJob = std::move(job);
  FBusy = true;
  lock.unlock();
  FChanged.notify_all();
}

void TBatchWorker::Wait() {
  std::unique_lock lock(FMutex);
  FChanged.wait(lock, [this] { return !FBusy; });
}

void TBatchWorker::Loop() {
  mysql_thread_init();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(FMutex);
      FChanged.wait(lock, [this] { return FStop || FBusy; });
      if (!FBusy) break;
      job = std::move(FJob);
    }
    job();
    {
      const std::scoped_lock lock(FMutex);
      FBusy = false;
    }
    FChanged.notify_all();
  }
  mysql_thread_end();
}

}  // namespace corvina
