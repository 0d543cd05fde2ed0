/*
 * A QLabel styled as a link. On a left click released inside it, it recolours itself and opens its
 * target through ShellOpen.
 */
#include "ui/update/HyperLink.h"

#include <QMouseEvent>

#include "ui/workspace/ShellOpen.h"

namespace corvina {

THyperLink::THyperLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  QFont linkFont = font();
  linkFont.setPointSize(kPointSize);
  linkFont.setUnderline(true);
  setFont(linkFont);
  setCursor(Qt::PointingHandCursor);
  setToolTip(text);
  SetColor(kLinkColor);
}

void THyperLink::SetColor(QRgb color) {
  QPalette colors = palette();
  colors.setColor(QPalette::WindowText, QColor(color));
  setPalette(colors);
}

void THyperLink::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the label and released elsewhere is not a click.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
    QLabel::mouseReleaseEvent(event);
    return;
  }
  FVisited = true;
  SetColor(kVisitedColor);
  // The visited colour and clicked apply even with no target, and a click is not passed on to
  // QLabel.
  if (!FTarget.empty()) ShellOpen(FTarget);
  emit clicked();
}

}  // namespace corvina
