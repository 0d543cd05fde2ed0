#pragma once

namespace corvina {

// Makes the windows that the core creates by name reachable (the logon and create-table dialogs);
// called by the desktop program after RegisterStartupClasses.
void RegisterUiClasses();

}  // namespace corvina
