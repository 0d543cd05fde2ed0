#pragma once

#include "ui/update/logic/ServiceAddresses.h"

class QDialog;
class QPixmap;
class QWidget;

namespace corvina {

// "About": product and architecture, the program icon, the version line, and the support mail
// and homepage as links ("(not configured)" when the address is empty). Unshown and not modal,
// so that it can also be pictured; ShowAboutBox runs it modally.
QDialog* NewAboutBox(QWidget* parent, const TServiceAddresses& services);

// The application's window icon, or a drawn one when the program has none.
QPixmap ProgramIcon(int size);

}  // namespace corvina
