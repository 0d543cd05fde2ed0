#include "platform/EventPump.h"

#include <utility>

#include "base/Clock.h"

namespace corvina {

namespace {
TNullEventPump gNullPump;
TEventPump* gPump = &gNullPump;
}  // namespace

TEventPump& CurrentEventPump() { return *gPump; }

void SetCurrentEventPump(TEventPump* pump) { gPump = pump ? pump : &gNullPump; }

TThrottledEventPump::TThrottledEventPump(TClockFunction clock)
    : FClock(clock ? std::move(clock) : TClockFunction(&TClock::TickCount)), FLastPumpMs(FClock()) {}

void TThrottledEventPump::ProcessMessages() {
  if (FPumping || ++FCalls < kCallsPerCheck) return;
  FCalls = 0;
  if (FClock() - FLastPumpMs < kIntervalMs) return;
  ProcessMessagesNow();
}

void TThrottledEventPump::ProcessMessagesNow() {
  if (FPumping) return;
  // Cleared on the way out even when an event handler throws.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } guard{FPumping};
  FPumping = true;
  Pump();
  FLastPumpMs = FClock();
  FCalls = 0;
}

}  // namespace corvina
