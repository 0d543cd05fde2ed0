/*
 * Registers the UI classes of the logon, wizard and table modules, in that order, in one call.
 */
#include "ui/workspace/UiClasses.h"

#include "ui/logon/LogonClasses.h"
#include "ui/tables/TableClasses.h"
#include "ui/wizard/ImportWizards.h"

namespace corvina {

void RegisterUiClasses() {
  RegisterLogonUiClasses();
  RegisterWizardUiClasses();
  RegisterTableUiClasses();
}

}  // namespace corvina
