#pragma once

namespace corvina {

// "Process pending messages": called by the row loop after every row. The desktop program pumps
// its event queue (throttled); the command-line job pumps nothing.
class TEventPump {
 public:
  virtual ~TEventPump() = default;
  virtual void ProcessMessages() = 0;
};

class TNullEventPump final : public TEventPump {
 public:
  void ProcessMessages() override {}
};

// The process-wide pump; the command-line one unless the desktop program installs its own.
TEventPump& CurrentEventPump();
void SetCurrentEventPump(TEventPump* pump);  // borrowed; nullptr restores the null pump

}  // namespace corvina
