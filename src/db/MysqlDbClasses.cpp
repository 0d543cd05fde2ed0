/*
 * Registers the MySQL helper and dictionary classes with the RTTI registry under their qualified
 * names, so both can be created by name.
 */
#include "db/MysqlDbClasses.h"

#include <memory>
#include <utility>

#include "base/RttiUtil.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"

namespace corvina {

void RegisterMysqlDbClasses() {
  TRttiUtil::RegisterClass<TMysqlDBHelper>("UMysqlDBHelper.TMysqlDBHelper");
  TRttiUtil::RegisterClass<TMysqlDBDictionary>("UMysqlDBDictionary.TMysqlDBDictionary");
}

}  // namespace corvina
