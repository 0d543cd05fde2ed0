/*
 * Holds the process-wide pump and the thread that installed it, sends waits to the throttled
 * pump's immediate or interval-gated entry, and implements the throttle as a call counter, a clock
 * check and a re-entrance flag.
 */
#include "platform/EventPump.h"

#include <atomic>
#include <thread>
#include <utility>

#include "base/Clock.h"

namespace corvina {

namespace {
TNullEventPump gNullPump;
TEventPump* gPump = &gNullPump;
std::atomic<std::thread::id> gPumpThread{};
std::atomic<bool> gRunStopRequested{false};
}  // namespace

TEventPump& CurrentEventPump() { return *gPump; }

void SetCurrentEventPump(TEventPump* pump) {
  gPump = pump ? pump : &gNullPump;
  // The null pump gets a default id, so OnPumpThread stays false on every thread until a real pump
  // is installed.
  gPumpThread = pump ? std::this_thread::get_id() : std::thread::id();
}

bool OnPumpThread() {
  return gPumpThread.load() == std::this_thread::get_id() && gPumpThread.load() != std::thread::id();
}

void SetRunStopRequested(bool requested) { gRunStopRequested.store(requested, std::memory_order_relaxed); }

bool RunStopRequested() { return gRunStopRequested.load(std::memory_order_relaxed); }

void PumpInWait() {
  // Other pumps have no throttle, so they are simply called.
  if (auto* throttled = dynamic_cast<TThrottledEventPump*>(gPump)) {
    throttled->ProcessMessagesNow();
  } else {
    gPump->ProcessMessages();
  }
}

void PumpInWaitIfDue() {
  if (auto* throttled = dynamic_cast<TThrottledEventPump*>(gPump)) {
    throttled->ProcessMessagesIfDue();
  } else {
    gPump->ProcessMessages();
  }
}

TThrottledEventPump::TThrottledEventPump(TClockFunction clock)
    : FClock(clock ? std::move(clock) : TClockFunction(&TClock::TickCount)), FLastPumpMs(FClock()) {}

void TThrottledEventPump::ProcessMessages() {
  // Calls 1 to 63 return at once; the 64th resets the count and reads the clock.
  if (FPumping || ++FCalls < kCallsPerCheck) return;
  FCalls = 0;
  ProcessMessagesIfDue();
}

void TThrottledEventPump::ProcessMessagesIfDue() {
  if (FPumping || FClock() - FLastPumpMs < kIntervalMs) return;
  ProcessMessagesNow();
}

void TThrottledEventPump::ProcessMessagesNow() {
  if (FPumping) return;
  // Cleared on the way out even when an event handler throws.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } guard{FPumping};
  // Set before Pump, so a handler that reaches the row loop again returns at the check above.
  FPumping = true;
  Pump();
  FLastPumpMs = FClock();
  FCalls = 0;
}

}  // namespace corvina
