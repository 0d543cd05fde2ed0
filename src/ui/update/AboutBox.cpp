/*
 * Builds the About dialog and the program icon it shows. NewAboutBox assembles an unshown dialog
 * from the icon given by ProgramIcon, the product line with the architecture, the version line, a
 * purpose note and a grid for the support mail and homepage. AddressLabel makes each grid entry a
 * link, or a disabled placeholder when the address is empty. ProgramIcon prefers the application's
 * window icon and draws its own picture otherwise.
 */
#include "ui/update/AboutBox.h"

#include <string>

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/update/HyperLink.h"
#include "ui/update/logic/VersionText.h"

namespace corvina {

namespace {

constexpr int kIconSize = 48;

// A database drum with a row of text feeding into it.
QPixmap DrawnIcon(int size) {
  QPixmap icon(size, size);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  // The shapes are laid out on a 48-unit grid, and scaling by size/48 fits them to any size, e.g.
  // 0.5 for a 24-pixel icon.
  painter.scale(size / 48.0, size / 48.0);
  const QColor body(31, 97, 161);
  const QColor top(86, 156, 214);
  painter.setPen(QPen(body.darker(130), 1.5));
  painter.setBrush(body);
  painter.drawRect(QRectF(14, 12, 28, 26));
  painter.drawEllipse(QRectF(14, 32, 28, 10));
  painter.setPen(Qt::NoPen);
  // This unoutlined patch is inset by half the 1.5 pen width. It paints over the rectangle's
  // bottom edge and the base ellipse's upper arc, so body and rounded base read as one drum; the
  // top ellipse is drawn after it so its outline stays.
  painter.drawRect(QRectF(14.75, 30, 26.5, 8));
  painter.setPen(QPen(body.darker(130), 1.5));
  painter.setBrush(top);
  painter.drawEllipse(QRectF(14, 7, 28, 10));
  painter.setPen(QPen(Qt::white, 1.5));
  for (const double y : {22.0, 28.0}) painter.drawLine(QPointF(19, y), QPointF(37, y));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(230, 126, 34));
  painter.drawPolygon(QPolygonF({QPointF(2, 20), QPointF(10, 20), QPointF(10, 16), QPointF(17, 24), QPointF(10, 32),
                                 QPointF(10, 28), QPointF(2, 28)}));
  return icon;
}

// A link to the address, or a plain note when none is configured.
QLabel* AddressLabel(const std::string& text, const std::string& target, const QString& name, QWidget* parent) {
  // The placeholder keeps the object name, so a lookup by name finds a widget either way.
  if (text.empty()) {
    auto* none = new QLabel("(not configured)", parent);
    none->setObjectName(name);
    none->setEnabled(false);
    return none;
  }
  auto* link = new THyperLink(QString::fromStdString(text), parent);
  link->setObjectName(name);
  link->SetTarget(target);
  return link;
}

}  // namespace

QPixmap ProgramIcon(int size) {
  const QIcon icon = QApplication::windowIcon();
  // An icon that lists no sizes is treated as absent and gets the drawn picture.
  if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon.pixmap(size, size);
  return DrawnIcon(size);
}

QDialog* NewAboutBox(QWidget* parent, const TServiceAddresses& services) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName("AboutBox");
  dialog->setWindowTitle("About");

  auto* icon = new QLabel(dialog);
  icon->setObjectName("imgIcon");
  icon->setPixmap(ProgramIcon(kIconSize));

  auto* product = new QLabel(QString::fromStdString("Corvina (" + TVersionText::Architecture() + ")"), dialog);
  product->setObjectName("lblProduct");
  QFont title = product->font();
  title.setBold(true);
  // The title is 1.3 times the label's font, e.g. 10 pt becomes 13 pt.
  title.setPointSizeF(title.pointSizeF() * 1.3);
  product->setFont(title);
  auto* version = new QLabel(QString::fromStdString(TVersionText::AboutLine(TVersionText::Full())), dialog);
  version->setObjectName("lblVersion");
  auto* purpose = new QLabel("Loads delimited text files into MySQL and MariaDB databases.", dialog);

  auto* addresses = new QGridLayout;
  addresses->addWidget(new QLabel("Support:", dialog), 0, 0);
  // The shown text is the bare address while the target gets the mailto: prefix, so the desktop
  // opens a mail client.
  addresses->addWidget(AddressLabel(services.SupportMail, "mailto:" + services.SupportMail, "lnkSupport", dialog), 0,
                       1);
  addresses->addWidget(new QLabel("Homepage:", dialog), 1, 0);
  addresses->addWidget(AddressLabel(services.Homepage, services.Homepage, "lnkHomepage", dialog), 1, 1);
  addresses->setColumnStretch(1, 1);

  auto* texts = new QVBoxLayout;
  texts->addWidget(product);
  texts->addWidget(version);
  texts->addSpacing(6);
  texts->addWidget(purpose);
  texts->addSpacing(6);
  texts->addLayout(addresses);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(8);
  top->addLayout(texts, 1);

  auto* ok = new QPushButton("OK", dialog);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);

  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(top);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // The dialog takes its layout's size and cannot be resized; the caller owns the returned dialog
  // and chooses how to show it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  return dialog;
}

}  // namespace corvina
