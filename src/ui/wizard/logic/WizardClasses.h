#pragma once

namespace corvina {

// The wizard's controllers and the packages that need no widget, by the names the session
// object factory uses. Parts of pages still to come are stood in for by plain controllers and
// packages until their own classes register under the same names.
void RegisterWizardLogicClasses();

}  // namespace corvina
