#include "platform/RunActivity.h"

#include <utility>
#include <vector>

namespace corvina {

namespace {

bool gRunActive = false;

std::vector<std::function<void()>>& Held() {
  static std::vector<std::function<void()>> held;
  return held;
}

}  // namespace

void TRunActivity::BeginRun() { gRunActive = true; }

void TRunActivity::EndRun() {
  gRunActive = false;
  // A shown window may ask for another: take the list first.
  std::vector<std::function<void()>> held;
  held.swap(Held());
  for (auto& show : held) show();
}

bool TRunActivity::IsRunActive() { return gRunActive; }

void TRunActivity::ShowWhenIdle(std::function<void()> show) {
  if (!gRunActive) {
    show();
    return;
  }
  Held().push_back(std::move(show));
}

}  // namespace corvina
