#pragma once

#include "db/MysqlDbClasses.h"
#include "load/MysqlWriter.h"

namespace corvina::test {

// The classes the loading code creates by name (helper, dictionary, date parser, writer),
// registered once per test process as the application does at start-up.
inline void RegisterLoadClasses() {
  static const bool registered = [] {
    RegisterMysqlDbClasses();
    RegisterMysqlWriterClasses();
    return true;
  }();
  (void)registered;
}

}  // namespace corvina::test
