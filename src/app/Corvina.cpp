#include "app/Corvina.h"

#include <cstdio>

#include "app/AppSettings.h"
#include "app/ClassRegistration.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "tables/TableStruct.h"

namespace corvina {

TCorvina& TCorvina::Instance() {
  if (!HasInstance()) {
    // Its database factories build their logon, dictionary and executor by name.
    RegisterStartupClasses();
    return CreateInstance<TCorvina>();
  }
  auto* app = dynamic_cast<TCorvina*>(&TApp::Instance());
  if (app == nullptr) throw Error("TCorvina not create.");
  return *app;
}

int RunCorvina(int argc, char** argv) {
  try {
    TLog::GetGlobal();  // creates the debug memory log and attaches it
    TApp::SetCommandLine(argc, argv);
    TAppSettings::Current().Load();
    TTableStruct::SetDefaultFieldType(TAppSettings::Current().DefaultFieldType);
    RegisterStartupClasses();
    return TCorvina::Instance().Run();
  } catch (const Abort&) {
    return kExitFailed;
  } catch (const std::exception& e) {
    TLog::GetGlobal().Error(e.what());
    std::fprintf(stderr, "%s\n", e.what());
    return kExitFailed;
  }
}

}  // namespace corvina
