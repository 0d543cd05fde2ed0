#include "ui/workspace/UiClasses.h"

#include "ui/logon/LogonClasses.h"

namespace corvina {

void RegisterUiClasses() { RegisterLogonUiClasses(); }

}  // namespace corvina
