#pragma once

#include <QApplication>

namespace corvina {

// The desktop program's QApplication: an error that escapes any event handler, a timer or a
// modal loop's event is reported (see UnhandledErrors.h) and the program goes on.
class TDesktopApplication final : public QApplication {
 public:
  TDesktopApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace corvina
