/*
 * Gives a widget a filled background by setting its palette's Window colour.
 */
#include "ui/workspace/CreamBackground.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace corvina {

void SetCreamBackground(QWidget& widget) {
  // Without auto-fill, the palette's Window colour is not painted behind the widget.
  widget.setAutoFillBackground(true);
  QPalette cream = widget.palette();
  cream.setColor(QPalette::Window, QColor("#FFFBF0"));
  widget.setPalette(cream);
}

}  // namespace corvina
