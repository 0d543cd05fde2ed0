#include "app/ClassRegistration.h"

namespace corvina {

void RegisterStartupClasses() {
  RegisterMysqlClasses();
  RegisterPelloraClasses();
}

// Each module adds its TRttiUtil::RegisterClass calls here as its classes are built, in the
// order the start-up requires (provider and logon classes first, the writer last).
void RegisterMysqlClasses() {}

void RegisterPelloraClasses() {}

}  // namespace corvina
