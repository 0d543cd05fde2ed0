/*
 * Runs jobs one at a time on a dedicated thread that brackets its loop with mysql_thread_init and
 * mysql_thread_end, while the caller waits in short slices and pumps events between them. Start,
 * Wait, Loop and the destructor share FMutex, FChanged, FJob, FBusy and FStop. Start hands over a
 * job and sets FBusy, and Loop runs it outside the lock and then clears FBusy. RunPumped catches a
 * job's exception on the worker and rethrows it on the caller's thread after the worker is joined.
 */
#include "load/BatchWorker.h"

#include <mysql.h>

#include <chrono>
#include <exception>

#include "platform/EventPump.h"

namespace corvina {

// FThread is the last member declared, so the mutex, condition and flags that Loop reads are built
// before the thread starts.
TBatchWorker::TBatchWorker() : FThread([this] { Loop(); }) {}

TBatchWorker::~TBatchWorker() {
  {
    const std::scoped_lock lock(FMutex);
    FStop = true;
  }
  FChanged.notify_all();
  // Loop leaves only when no job is pending, so this join waits for a running job to finish.
  FThread.join();
}

void TBatchWorker::Start(std::function<void()> job) {
  // A job still running is never replaced: its FJob and FBusy stay until it ends.
  Wait();
  std::unique_lock lock(FMutex);
  FJob = std::move(job);
  FBusy = true;
  // Unlocking before the notify lets the woken thread take the lock at once.
  lock.unlock();
  FChanged.notify_all();
}

bool TBatchWorker::Busy() {
  const std::scoped_lock lock(FMutex);
  return FBusy;
}

void TBatchWorker::Wait() {
  std::unique_lock lock(FMutex);
  // wait_for returns false only when the slice timed out with the job still busy, which is the one
  // case that pumps.
  while (!FChanged.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs), [this] { return !FBusy; })) {
    // The pump runs event handlers (Stop among them): never while holding the lock.
    lock.unlock();
    PumpInWaitIfDue();
    lock.lock();
  }
}

void TBatchWorker::RunPumped(const std::function<void()>& job) {
  std::exception_ptr error;
  {
    TBatchWorker worker;
    // The captured references stay valid because the worker is waited on and joined before this
    // block ends.
    worker.Start([&job, &error] {
      try {
        job();
      } catch (...) {
        error = std::current_exception();
      }
    });
    worker.Wait();
  }
  if (error) std::rethrow_exception(error);
}

void TBatchWorker::Loop() {
  mysql_thread_init();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(FMutex);
      FChanged.wait(lock, [this] { return FStop || FBusy; });
      // With FStop set and no job, the loop ends, but a pending job still runs first.
      if (!FBusy) break;
      job = std::move(FJob);
    }
    // The job runs without the lock, so Busy and Wait are not blocked for its length.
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
