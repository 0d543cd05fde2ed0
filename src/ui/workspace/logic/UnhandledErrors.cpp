/*
 * Turns an exception pointer from a guarded slot into a message and a database flag, then passes
 * both to the one process-wide handler, or to the global log when none is set; an Abort ends the
 * report silently.
 */
#include "ui/workspace/logic/UnhandledErrors.h"

#include <utility>

#include "base/Errors.h"
#include "base/Log.h"
#include "db/UniConnection.h"

namespace corvina {

namespace {

TUnhandledErrorHandler& Handler() {
  // A function-local static exists from the first call, so installing or reporting works whatever
  // the order of static initialisation.
  static TUnhandledErrorHandler handler;
  return handler;
}

}  // namespace

void SetUnhandledErrorHandler(TUnhandledErrorHandler handler) { Handler() = std::move(handler); }

void ReportUnhandled(const std::exception_ptr& error) {
  std::string message;
  bool fromDatabase = false;
  try {
    std::rethrow_exception(error);
  } catch (const Abort&) {
    return;
  } catch (const TDBError& e) {
    message = e.what();
    fromDatabase = true;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown error";
  }
  if (Handler()) {
    Handler()(message, fromDatabase);
  } else {
    TLog::GetGlobal().Error(message);
  }
}

}  // namespace corvina
