/*
 * Registers the MySQL logon form with the RTTI registry under its qualified name.
 */
#include "ui/logon/LogonClasses.h"

#include "base/RttiUtil.h"
#include "ui/logon/MysqlLogonForm.h"

namespace corvina {

void RegisterLogonUiClasses() { TRttiUtil::RegisterClass<TMysqlLogonForm>("UMysqlLogonForm.TMysqlLogonForm"); }

}  // namespace corvina
