#pragma once

#include <functional>

namespace corvina {

// Whether an import runs on the main thread, kept live by the event pump. Meanwhile a modal
// window must not open from a queued or timer event (its own loop would halt the import until
// closed): such a window is held and shown when the run ends. Main thread only.
class TRunActivity {
 public:
  static void BeginRun();
  // Shows what was held, in the order asked.
  static void EndRun();
  static bool IsRunActive();
  // Now when no run is active, else at EndRun.
  static void ShowWhenIdle(std::function<void()> show);
};

}  // namespace corvina
