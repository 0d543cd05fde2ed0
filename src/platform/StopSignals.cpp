#include "platform/StopSignals.h"

#include <signal.h>

#include <atomic>

namespace corvina {

namespace {

std::atomic<bool> gStopReceived{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

extern "C" void OnStopSignal(int) { gStopReceived.store(true, std::memory_order_relaxed); }

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  // The handler runs once: a second signal has its default effect.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool StopSignalReceived() { return gStopReceived.load(std::memory_order_relaxed); }

}  // namespace corvina
