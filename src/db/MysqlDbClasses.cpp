#include "db/MysqlDbClasses.h"

#include <memory>
#include <utility>

#include "app/DBObjectFactory.h"
#include "app/RttiUtil.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/SqlExecutor.h"

namespace corvina {

void RegisterMysqlDbClasses() {
  TRttiUtil::RegisterClass<TMysqlDBHelper>("UMysqlDBHelper.TMysqlDBHelper");
  TRttiUtil::RegisterClass<TMysqlDBDictionary>("UMysqlDBDictionary.TMysqlDBDictionary");

  TDBLayerHooks& hooks = TDBObjectFactory::Hooks();
  hooks.NewSqlExecutor = [](TUniConnection& connection) -> std::unique_ptr<TObject> {
    return std::make_unique<TUniSqlExecutor>(&connection);
  };
  // Other layers may hand connections to their own objects: keep their hook behind ours.
  auto previous = std::move(hooks.SetConnection);
  hooks.SetConnection = [previous = std::move(previous)](TObject& object, TUniConnection* connection) {
    if (auto* dictionary = dynamic_cast<TDBDictionary*>(&object)) {
      dictionary->SetConnection(connection);
    } else if (auto* helper = dynamic_cast<TDBHelper*>(&object)) {
      helper->SetConnection(connection);
    } else if (previous) {
      previous(object, connection);
    }
  };
}

}  // namespace corvina
