#pragma once

namespace corvina {

// Registers the logon dialog under "UMysqlLogonForm.TMysqlLogonForm", where TDBLogon looks for it.
void RegisterLogonUiClasses();

}  // namespace corvina
