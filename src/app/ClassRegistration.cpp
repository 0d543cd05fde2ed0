#include "app/ClassRegistration.h"

#include "db/DBLogon.h"
#include "db/MysqlDbClasses.h"
#include "load/MysqlWriter.h"
#include "model/ModelClasses.h"

namespace corvina {

void RegisterStartupClasses() {
  // The database layer chains its hooks on registration, so it must run once only.
  static const bool registered = [] {
    RegisterMysqlClasses();
    RegisterPelloraClasses();
    return true;
  }();
  (void)registered;
}

// Logon option first, then helper and dictionary, then the writer and the date format parser.
void RegisterMysqlClasses() {
  RegisterDBLogonClasses();
  RegisterMysqlDbClasses();
  RegisterMysqlWriterClasses();
}

// The session classes add their TRttiUtil::RegisterClass calls here as they are built.
void RegisterPelloraClasses() { RegisterModelClasses(); }

}  // namespace corvina
