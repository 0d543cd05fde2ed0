/*
 * Creates the text import's session factory and runs the windowed mode through a runner installed
 * from outside; without one it prints a message and fails.
 */
#include "app/Pellora.h"

#include <cstdio>

#include "app/PelloraSessionObjectFactory.h"

namespace corvina {

namespace {

// A function-local static, so the runner exists before any caller sets or reads it.
TPellora::TWindowedRunner& WindowedRunner() {
  static TPellora::TWindowedRunner runner;
  return runner;
}

}  // namespace

void TPellora::SetWindowedRunner(TWindowedRunner runner) { WindowedRunner() = std::move(runner); }

std::unique_ptr<TSessionObjectFactory> TPellora::CreateSessionObjectFactory() {
  return std::make_unique<TPelloraSessionObjectFactory>();
}

int TPellora::RunWindowed() {
  if (WindowedRunner()) return WindowedRunner()(*this);
  std::fprintf(stderr, "%s\n", kNoDesktopMessage);
  return kExitFailed;
}

}  // namespace corvina
