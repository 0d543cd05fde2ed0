/*
 * Works out the database kind of each side from the product code, builds one database factory per
 * side (or one shared by both) and a database-convert factory per side bound to that side's
 * connection, and publishes all four through process-wide accessors. CreateDBFactories must run
 * before RunCommandLine, GetSystemInfo or the info getters can find any factory. FreeDBFactories,
 * which the destructor also runs, drops the factories and withdraws the published pointers.
 */
#include "app/DBConvertApp.h"

#include <array>
#include <utility>

#include "app/CmdLineConsole.h"
#include "app/CmdLineProcessor.h"
#include "base/Errors.h"
#include "db/DBObjectFactory.h"
#include "db/LogonOption.h"
#include "db/UniConnection.h"
#include "load/DBConvertObjectFactory.h"

namespace corvina {

namespace {

// Non-owning copies of the app's factories for the accessors below; only CreateDBFactories sets
// them and only FreeDBFactories clears them.
TDBObjectFactory* GPublishedSourceDBFactory = nullptr;
TDBObjectFactory* GPublishedDestDBFactory = nullptr;
TDBConvertObjectFactory* GPublishedSourceConvertFactory = nullptr;
TDBConvertObjectFactory* GPublishedDestConvertFactory = nullptr;

// True only when the factory exists, its logon driver gives a connection, and that connection
// reports itself connected; the info getters check this before asking for a server version.
bool IsConnected(const TDBObjectFactory* factory) {
  return factory != nullptr && factory->Connection() != nullptr && factory->Connection()->Connected();
}

}  // namespace

TDBObjectFactory* GSourceDBFactory() { return GPublishedSourceDBFactory; }
TDBObjectFactory* GDestDBFactory() { return GPublishedDestDBFactory; }
TDBConvertObjectFactory* GSourceConvertFactory() { return GPublishedSourceConvertFactory; }
TDBConvertObjectFactory* GDestConvertFactory() { return GPublishedDestConvertFactory; }

TDBConvertApp::TDBConvertApp() = default;

TDBConvertApp::~TDBConvertApp() {
  // Called from the destructor, FreeDBFactories resolves to this class's own version, so the
  // factories and the published pointers go away here.
  ReleaseSessionObjectFactory();
  FreeDBFactories();
}

TDBConvertApp& TDBConvertApp::DBConvertApp() {
  // HasInstance is checked first so Instance is never asked for a missing singleton; the cast
  // gives null when the singleton is a different application class, and both cases raise the same
  // error.
  auto* app = HasInstance() ? dynamic_cast<TDBConvertApp*>(&Instance()) : nullptr;
  if (app == nullptr) throw Error("TDBConvertApp not create.");
  return *app;
}

std::string TDBConvertApp::KindOfProductPart(const std::string& part) {
  static constexpr std::array<std::pair<const char*, const char*>, 8> kKinds{{
      {"TX", ""},
      {"MY", "Mysql"},
      {"OR", "Oracle"},
      {"PG", "Postgres"},
      {"MS", "MsSql"},
      {"AC", "Access"},
      {"SL", "Sqlite"},
      {"DF", "DBF"},
  }};
  // Exact, case-sensitive match of the two letters; "TX" and any unknown code both give an empty
  // kind, which CreateDBFactories treats as no database on that side.
  for (const auto& [code, kind] : kKinds) {
    if (part == code) return kind;
  }
  return {};
}

void TDBConvertApp::InitSourceDBKind() { FSourceDBKind = KindOfProductPart(ProductCode().substr(0, 2)); }

void TDBConvertApp::InitDestDBKind() {
  const std::string code = ProductCode();
  // Letters three and four of the code: "MYPG" gives source "Mysql" and destination "Postgres",
  // while a code shorter than four letters gives no destination kind.
  FDestDBKind = KindOfProductPart(code.size() >= 4 ? code.substr(2, 2) : std::string());
}

void TDBConvertApp::CreateDBFactories() {
  InitSourceDBKind();
  InitDestDBKind();
  if (!FSourceDBKind.empty()) FSourceDBFactory = std::make_unique<TDBObjectFactory>(FSourceDBKind);
  // When shared, the destination pointer aliases the source factory and FOwnedDestDBFactory stays
  // empty, so the one factory is freed once.
  if (SourceAndDestShareDatabase()) {
    FDestDBFactory = FSourceDBFactory.get();
  } else if (!FDestDBKind.empty()) {
    FOwnedDestDBFactory = std::make_unique<TDBObjectFactory>(FDestDBKind);
    FDestDBFactory = FOwnedDestDBFactory.get();
  }
  // Both convert factories are always made; one whose side has no database factory keeps a null
  // connection.
  FSourceConvertFactory = std::make_unique<TDBConvertObjectFactory>();
  if (FSourceDBFactory) FSourceConvertFactory->SetConnection(FSourceDBFactory->Connection());
  FDestConvertFactory = std::make_unique<TDBConvertObjectFactory>();
  if (FDestDBFactory != nullptr) FDestConvertFactory->SetConnection(FDestDBFactory->Connection());
  GPublishedSourceDBFactory = FSourceDBFactory.get();
  GPublishedDestDBFactory = FDestDBFactory;
  GPublishedSourceConvertFactory = FSourceConvertFactory.get();
  GPublishedDestConvertFactory = FDestConvertFactory.get();
}

void TDBConvertApp::FreeDBFactories() {
  // The published pointers are cleared only when they match this app's source factory;
  // FDestDBFactory is nulled before the resets because it may alias the source factory.
  if (GPublishedSourceDBFactory == FSourceDBFactory.get()) {
    GPublishedSourceDBFactory = nullptr;
    GPublishedDestDBFactory = nullptr;
    GPublishedSourceConvertFactory = nullptr;
    GPublishedDestConvertFactory = nullptr;
  }
  FDestDBFactory = nullptr;
  FSourceDBFactory.reset();
  FOwnedDestDBFactory.reset();
  FSourceConvertFactory.reset();
  FDestConvertFactory.reset();
}

TDBLogonOption* TDBConvertApp::GetSourceLogonOption() const {
  return FSourceDBFactory ? FSourceDBFactory->LogonOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetDestLogonOption() const {
  return FDestDBFactory != nullptr ? FDestDBFactory->LogonOption() : nullptr;
}

int TDBConvertApp::RunCommandLine() {
  TDBConvertCmdLineProcessor processor(CommandLineArgs());
  processor.SetConsoleOptions({TCmdLineConsole::StderrIsTerminal()});
  // The factories are lent, not handed over; the processor works on the same objects the accessors
  // publish.
  processor.SetSourceDBFactory(FSourceDBFactory.get());
  processor.SetDestDBFactory(FDestDBFactory);
  processor.SetSourceConvertFactory(FSourceConvertFactory.get());
  processor.SetDestConvertFactory(FDestConvertFactory.get());
  processor.SetSessionObjectFactory(SessionObjectFactory());
  processor.Process();
  return processor.ExitStatus();
}

std::string TDBConvertApp::GetSystemInfo() const {
  std::string info = TConvertApp::GetSystemInfo();
  if (IsConnected(FSourceDBFactory.get())) {
    info += "\r\nSource DB Version: " + FSourceDBFactory->Connection()->ServerVersionFull();
  }
  if (IsConnected(FDestDBFactory)) info += "\r\nDest DB Version: " + FDestDBFactory->Connection()->ServerVersionFull();
  return info;
}

std::string TDBConvertApp::DBInfo(const TDBObjectFactory* factory) {
  if (!IsConnected(factory)) return {};
  return "DB Type: " + factory->KindText() + "\r\n" + "Version: " + factory->Connection()->ServerVersionFull();
}

std::string TDBConvertApp::GetSourceDBInfo() const { return DBInfo(FSourceDBFactory.get()); }

std::string TDBConvertApp::GetDestDBInfo() const { return DBInfo(FDestDBFactory); }

}  // namespace corvina
