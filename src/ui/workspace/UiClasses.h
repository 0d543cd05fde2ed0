#pragma once

namespace corvina {

// Makes the windows that the core creates by name reachable (the logon dialog); called by the
// desktop program after RegisterStartupClasses.
void RegisterUiClasses();

}  // namespace corvina
