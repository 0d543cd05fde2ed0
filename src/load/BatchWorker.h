#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace corvina {

// One thread that runs one job at a time: the batch executor hands it the execution of a batch
// while it converts the rows of the next. A job must not throw.
class TBatchWorker {
 public:
  TBatchWorker();
  ~TBatchWorker();
  TBatchWorker(const TBatchWorker&) = delete;
  TBatchWorker& operator=(const TBatchWorker&) = delete;

  // Waits wake this often and pump when the pump's interval has passed since its last pump.
  static constexpr int kWaitSliceMs = 10;

  // Waits for the previous job first.
  void Start(std::function<void()> job);
  // A job is running.
  bool Busy();
  // Waits in slices with the event pump between, so that Stop is seen during a long statement.
  void Wait();
  // Runs one statement's work on a worker of its own and waits with pumps; its error is raised here.
  static void RunPumped(const std::function<void()>& job);

 private:
  void Loop();

  std::mutex FMutex;
  std::condition_variable FChanged;
  std::function<void()> FJob;
  bool FBusy = false;
  bool FStop = false;
  std::thread FThread;
};

}  // namespace corvina
