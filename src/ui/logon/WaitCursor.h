#pragma once

#include <QApplication>
#include <QCursor>

namespace corvina {

// The hourglass for a scope that blocks the event loop (connecting, listing schemas); restored
// however the scope ends.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace corvina
