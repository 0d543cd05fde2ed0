#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace corvina::test {

// A left click at a point of the widget, delivered as press and release.
inline void MouseClick(QWidget& widget, QPoint at) {
  const QPointF local(at);
  const QPointF global(widget.mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &release);
}

inline void MouseClick(QWidget& widget) { MouseClick(widget, widget.rect().center()); }

}  // namespace corvina::test
