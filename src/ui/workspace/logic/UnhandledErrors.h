#pragma once

#include <exception>
#include <functional>
#include <string>

namespace corvina {

// Where an error that escapes an event handler of the windows goes: the application's
// OnUnhandledException, installed by the desktop program's main. Without one it is logged.
using TUnhandledErrorHandler = std::function<void(const std::string& message, bool fromDatabase)>;
void SetUnhandledErrorHandler(TUnhandledErrorHandler handler);

// Hands the error to the handler: a database error with its flag set, a silent abort not at all.
void ReportUnhandled(const std::exception_ptr& error);

// Runs a slot's body; an error that escapes it is reported and the program goes on.
template <class F>
void Guarded(F&& body) {
  try {
    body();
  } catch (...) {
    ReportUnhandled(std::current_exception());
  }
}

}  // namespace corvina
