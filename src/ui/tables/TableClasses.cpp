/*
 * Registers TCreateTableDlg with TRttiUtil under the name TCreateTableDialog::kClassName.
 */
#include "ui/tables/TableClasses.h"

#include "base/RttiUtil.h"
#include "ui/tables/CreateTableDlg.h"

namespace corvina {

void RegisterTableUiClasses() { TRttiUtil::RegisterClass<TCreateTableDlg>(TCreateTableDialog::kClassName); }

}  // namespace corvina
