/*
 * A QApplication whose notify catches any exception thrown while delivering an event, reports it
 * and returns false.
 */
#include "ui/workspace/DesktopApplication.h"

#include "ui/workspace/logic/UnhandledErrors.h"

namespace corvina {

TDesktopApplication::TDesktopApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TDesktopApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportUnhandled(std::current_exception());
    // The event counts as not handled.
    return false;
  }
}

}  // namespace corvina
