#include "app/Corvina.h"

#include <cstdio>

#include "app/AppSettings.h"
#include "app/ClassRegistration.h"
#include "app/Errors.h"
#include "app/Log.h"

namespace corvina {

TCorvina& TCorvina::Instance() {
  if (!HasInstance()) return CreateInstance<TCorvina>();
  auto* app = dynamic_cast<TCorvina*>(&TApp::Instance());
  if (app == nullptr) throw Error("TCorvina not create.");
  return *app;
}

int RunCorvina(int argc, char** argv) {
  try {
    TLog::GetGlobal();  // creates the debug memory log and attaches it
    TApp::SetCommandLine(argc, argv);
    TAppSettings::Current().Load();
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
