#include "ui/logon/LogonClasses.h"

namespace corvina {

void RegisterLogonUiClasses() {}

}  // namespace corvina
