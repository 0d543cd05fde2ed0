/*
 * Builds the conversion program's singleton app. It publishes the app's session object factory and
 * its FormatDBDateTimes setting through two free accessors for code without an app reference. The
 * constructor only registers the instance. AfterConstruction then builds the factories, the logon
 * batch file creator and the session manager, showing a report and turning any error into Abort.
 * The destructor clears what was published, and Run destroys the singleton when the run ends,
 * whether normally or by an exception.
 */
#include "app/ConvertApp.h"

#include "app/SessionObjectFactory.h"
#include "base/Errors.h"
#include "db/UniConnection.h"
#include "model/LogonBatchFileCreator.h"
#include "model/SessionManager.h"

namespace corvina {

namespace {

// Null until AfterConstruction gets past CreateDBFactories, and again after the release.
TSessionObjectFactory* GPublishedSessionObjectFactory = nullptr;
bool GPublishedFormatDBDateTimes = false;

}  // namespace

TSessionObjectFactory* GSessionObjectFactory() { return GPublishedSessionObjectFactory; }

bool GFormatDBDateTimes() { return GPublishedFormatDBDateTimes; }

TConvertApp::TConvertApp() {
  // A second app aborts, and the first stays registered.
  if (HasInstance()) throw Abort();
  // The singleton is set before anything else is built, so that the parts may use the accessors.
  SetInstance(this);
}

void TConvertApp::AfterConstruction() {
  try {
    FSessionObjectFactory = CreateSessionObjectFactory();
    CreateDBFactories();
    // Published only after CreateDBFactories returns, so a failure there leaves the accessor null.
    GPublishedSessionObjectFactory = FSessionObjectFactory.get();
    GPublishedFormatDBDateTimes = FormatDBDateTimes();
    FLogonBatchFileCreator = std::make_unique<TLogonBatchFileCreator>(GetSourceLogonOption(), GetDestLogonOption());
    FSessionManager = std::make_unique<TSessionManager>();
    FSessionManager->SetLogonBatchFileCreator(FLogonBatchFileCreator.get());
  } catch (const Abort&) {
    throw;
  } catch (const TDBError& e) {
    ShowErrorReport(e.what(), true);
    throw Abort();
  } catch (const std::exception& e) {
    ShowErrorReport(e.what());
    throw Abort();
  }
}

void TConvertApp::ReleaseSessionObjectFactory() {
  // Clears the global only while it still points at this app's factory.
  if (GPublishedSessionObjectFactory == FSessionObjectFactory.get()) GPublishedSessionObjectFactory = nullptr;
  FSessionObjectFactory.reset();
}

TConvertApp::~TConvertApp() {
  ReleaseSessionObjectFactory();
  GPublishedFormatDBDateTimes = false;
  // The manager borrows the creator, so it is freed first.
  FSessionManager.reset();
  FLogonBatchFileCreator.reset();
  // Unregisters only when the registered instance is this object.
  if (HasInstance() && &Instance() == this) SetInstance(nullptr);
}

int TConvertApp::Run() {
  // The singleton is destroyed after the run, also when an error ends it.
  struct TDestroyer {
    // A local's destructor also runs during stack unwinding, so an exception from the run still
    // destroys the singleton.
    ~TDestroyer() { DestroyInstance(&Instance()); }
  } destroyer;
  return TDataApp::Run();
}

TConvertApp& TConvertApp::ConvertApp() {
  auto* app = HasInstance() ? dynamic_cast<TConvertApp*>(&Instance()) : nullptr;
  // Thrown when there is no instance or it is not a TConvertApp.
  if (app == nullptr) throw Error("TConvertApp not create.");
  return *app;
}

}  // namespace corvina
