#pragma once

class QWidget;

namespace corvina {

// The cream background of the program's own dialogs (start dialog, batch file dialog, ...).
void SetCreamBackground(QWidget& widget);

}  // namespace corvina
