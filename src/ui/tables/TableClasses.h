#pragma once

namespace corvina {

// Registers the create-table dialog under TCreateTableDialog::kClassName, where the table
// creation command looks for it.
void RegisterTableUiClasses();

}  // namespace corvina
