#pragma once

#include <cstdint>
#include <functional>

namespace corvina {

// "Process pending messages": called by the row loop after every row and in long waits. The
// desktop program pumps its event queue (throttled); the command-line job pumps nothing.
// Always called on the thread that runs the import (the desktop program's main thread).
class TEventPump {
 public:
  virtual ~TEventPump() = default;
  virtual void ProcessMessages() = 0;
};

class TNullEventPump final : public TEventPump {
 public:
  void ProcessMessages() override {}
};

// Pumps at most once per interval however often it is called, so that a fast import does not
// spend its time repainting: the clock is read only every kCallsPerCheck calls, and a pump
// that is already running (an event handler that reaches the row loop again) is not entered
// twice. The desktop program implements Pump.
class TThrottledEventPump : public TEventPump {
 public:
  static constexpr std::uint32_t kCallsPerCheck = 64;
  static constexpr std::uint64_t kIntervalMs = 30;
  using TClockFunction = std::function<std::uint64_t()>;  // milliseconds of a steady clock

  // Without a clock the steady clock of TClock is used.
  explicit TThrottledEventPump(TClockFunction clock = {});

  void ProcessMessages() override;
  // Pumps now unless a pump is running: for waits that already sleep between calls.
  void ProcessMessagesNow();
  // Pumps when the interval has passed since the last pump (of any caller), unless one is running.
  void ProcessMessagesIfDue();
  bool IsPumping() const { return FPumping; }

 protected:
  virtual void Pump() = 0;

 private:
  TClockFunction FClock;
  std::uint32_t FCalls = 0;
  std::uint64_t FLastPumpMs = 0;
  bool FPumping = false;
};

// For a wait that sleeps between calls: pumps now (within the throttle's re-entrance rule), not
// only every kCallsPerCheck calls.
void PumpInWait();
// For a wait in short slices: pumps once the throttle's interval has passed since the last pump,
// wherever that was (the row loop, an earlier wait), so no gap grows by a whole slice.
void PumpInWaitIfDue();

// A run's Stop, for long work below the row loop that cannot see the converter (the line count):
// set by the executor's Stop, cleared when a run starts and ends.
void SetRunStopRequested(bool requested);
bool RunStopRequested();

// The process-wide pump; the command-line one unless the desktop program installs its own.
TEventPump& CurrentEventPump();
void SetCurrentEventPump(TEventPump* pump);  // borrowed; nullptr restores the null pump
// Whether the calling thread installed the current pump (never for the null pump): waits below
// the row loop pump only there.
bool OnPumpThread();

}  // namespace corvina
