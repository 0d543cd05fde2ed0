/*
 * Maps database kind words and provider names to each other and to the unit-qualified names of
 * database-specific classes, which TRttiUtil then creates by name. A TDBObjectFactory gets its
 * logon driver, connection, logon option and SQL executor only through the shared hook table that
 * the database layer fills. It names its dictionary class after the connection's provider. A
 * TDBConvertObjectFactory borrows a connection and names its readers and writers after that
 * connection's provider.
 */
#include "app/DBObjectFactory.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/AppSettings.h"
#include "app/RttiUtil.h"
#include "db/UniConnection.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"

namespace corvina {

namespace {

// ASCII-only lowering: bytes outside A to Z, non-ASCII ones included, pass through unchanged.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; });
  return text;
}

}  // namespace

std::string TDBKinds::Normalize(const std::string& kindOrProvider) {
  static constexpr std::array<std::pair<const char*, const char*>, 5> kContains{{
      {"postgres", "Postgres"},
      {"sql server", "MsSql"},
      {"mysql", "Mysql"},
      {"sqlite", "Sqlite"},
      {"dbf", "DBF"},
  }};
  const std::string lower = Lower(kindOrProvider);
  // Substring search in table order, first hit wins: "PostgreSQL" lowers to "postgresql" and gives
  // "Postgres", and "SQL Server" gives "MsSql", while "MsSql" or "Oracle" match nothing and come
  // back as given.
  for (const auto& [part, kind] : kContains) {
    if (lower.find(part) != std::string::npos) return kind;
  }
  return kindOrProvider;
}

std::string TDBKinds::ProviderName(const std::string& kind) {
  static constexpr std::array<std::pair<const char*, const char*>, 4> kProviders{{
      {"MsSql", "SQL Server"},
      {"Mysql", "MySQL"},
      {"Postgres", "PostgreSQL"},
      {"Sqlite", "SQLite"},
  }};
  // Exact, case-sensitive match, so only the normalised kind words map; "Oracle" or "DBF" come
  // back unchanged.
  for (const auto& [word, provider] : kProviders) {
    if (kind == word) return provider;
  }
  return kind;
}

std::string TDBKinds::ClassName(const std::string& kind, const std::string& role) {
  // Kind "MySQL" with role "Writer" normalises to "Mysql" and gives "UMysqlWriter.TMysqlWriter".
  const std::string name = Normalize(kind) + role;
  return "U" + name + ".T" + name;
}

// ---- TDBObjectFactory ----

TDBLayerHooks& TDBObjectFactory::Hooks() {
  // One table for the whole process, built on the first call; every factory reads the same hooks.
  static TDBLayerHooks hooks;
  return hooks;
}

TDBObjectFactory::TDBObjectFactory(const std::string& kindText) : FKindText(kindText) {
  FLogon = CreateLogon(kindText);
  TUniConnection* connection = Connection();
  // Without a connection the factory keeps only its logon (which may be null) and has no
  // dictionary or executor.
  if (connection == nullptr) return;
  // The dictionary class follows the connection's provider name rather than kindText; provider
  // "MySQL" gives "UMysqlDBDictionary.TMysqlDBDictionary".
  FDictionary = TRttiUtil::CreateObject(TDBKinds::ClassName(connection->ProviderName(), TDBKinds::kDBDictionary));
  if (Hooks().SetConnection) Hooks().SetConnection(*FDictionary, connection);
  if (Hooks().NewSqlExecutor) FSqlExecutor = Hooks().NewSqlExecutor(*connection);
}

TDBObjectFactory::~TDBObjectFactory() {
  // The executor and the dictionary are released before the logon driver, which owns the
  // connection they were handed.
  FSqlExecutor.reset();
  FDictionary.reset();
  FLogon.reset();
}

TUniConnection* TDBObjectFactory::Connection() const {
  return (FLogon && Hooks().LogonConnection) ? Hooks().LogonConnection(*FLogon) : nullptr;
}

TObject* TDBObjectFactory::LogonOption() const {
  return (FLogon && Hooks().LogonOption) ? Hooks().LogonOption(*FLogon) : nullptr;
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const std::string& kind) {
  // Connections of ours never prompt for a login.
  auto connection = std::make_unique<TUniConnection>();
  // Kind "mysql" normalises to "Mysql" and becomes provider "MySQL"; an unknown kind is used
  // unchanged as the provider name.
  connection->SetProviderName(TDBKinds::ProviderName(TDBKinds::Normalize(kind)));
  return connection;
}

std::unique_ptr<TObject> TDBObjectFactory::CreateDBHelper(const std::string& kind) {
  return TRttiUtil::CreateObject(TDBKinds::ClassName(kind, TDBKinds::kDBHelper));
}

std::unique_ptr<TObject> TDBObjectFactory::CreateLogonForm(const std::string& kind) {
  return TRttiUtil::CreateComponent(TDBKinds::ClassName(kind, TDBKinds::kLogonForm), nullptr);
}

std::unique_ptr<TObject> TDBObjectFactory::CreateLogonOption(const std::string& kind) {
  return TRttiUtil::CreateObject(TDBKinds::ClassName(kind, TDBKinds::kDBLogonOption));
}

std::unique_ptr<TObject> TDBObjectFactory::CreateLogon(const std::string& kind) {
  // Null until the database layer has set NewLogon.
  return Hooks().NewLogon ? Hooks().NewLogon(kind) : nullptr;
}

std::unique_ptr<TObject> TDBObjectFactory::CreateTableCreator(const std::string& kind) {
  return TRttiUtil::CreateObject(TDBKinds::ClassName(kind, TDBKinds::kTableCreator));
}

// ---- TDBConvertObjectFactory ----

std::string TDBConvertObjectFactory::ProviderKind() const {
  // Without a connection the provider name is empty, and so is the kind.
  return TDBKinds::Normalize(FConnection != nullptr ? FConnection->ProviderName() : std::string());
}

std::unique_ptr<TDataWriter> TDBConvertObjectFactory::CreateWriter() const {
  auto writer = TRttiUtil::CreateAs<TDataWriter>(TDBKinds::ClassName(ProviderKind(), TDBKinds::kWriter), "TDataWriter");
  if (TDBObjectFactory::Hooks().SetConnection) TDBObjectFactory::Hooks().SetConnection(*writer, FConnection);
  return writer;
}

std::unique_ptr<TDataReader> TDBConvertObjectFactory::CreateReader() const {
  const std::string kind = ProviderKind();
  // "DB2" is no kind that Normalize knows, so it arrives here unchanged and goes to the generic
  // reader class instead of a kind-named one.
  const std::string name = kind == "DB2" ? "UDBDataReader.TDBDataReader" : TDBKinds::ClassName(kind, TDBKinds::kReader);
  auto reader = TRttiUtil::CreateAs<TDataReader>(name, "TDataReader");
  const auto& hooks = TDBObjectFactory::Hooks();
  if (hooks.SetConnection) hooks.SetConnection(*reader, FConnection);
  // The fetch size comes from the ReadBufferSize setting and is applied only when the database
  // layer has set the hook.
  if (hooks.SetFetchSize) hooks.SetFetchSize(*reader, TAppSettings::ReadBufferSize());
  return reader;
}

std::unique_ptr<TObject> TDBConvertObjectFactory::CreateDateFormatParser(const std::string& kind) const {
  return TRttiUtil::CreateObject(TDBKinds::ClassName(kind, TDBKinds::kDateFormatParser));
}

}  // namespace corvina
