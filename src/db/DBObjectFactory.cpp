/*
 * Normalises database kind words and provider names to one kind word, builds the
 * "U<Kind><Role>.T<Kind><Role>" class names from it, and creates the database-specific objects by
 * those names through the RTTI registry. The factory constructor builds the logon driver first,
 * then picks the dictionary class from that connection's provider name. The dictionary and the SQL
 * executor are both given the connection the logon owns, and the destructor releases them before
 * the logon.
 */
#include "db/DBObjectFactory.h"

#include <array>
#include <utility>

#include "base/RttiUtil.h"
#include "base/TextUtil.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/SqlExecutor.h"
#include "db/UniConnection.h"

namespace corvina {

std::string TDBKinds::Normalize(const std::string& kindOrProvider) {
  // Matching is case-insensitive by substring, and the first entry in array order wins: "Microsoft
  // SQL Server" lowers to "microsoft sql server", contains "sql server", and gives "MsSql".
  static constexpr std::array<std::pair<const char*, const char*>, 5> kContains{{
      {"postgres", "Postgres"},
      {"sql server", "MsSql"},
      {"mysql", "Mysql"},
      {"sqlite", "Sqlite"},
      {"dbf", "DBF"},
  }};
  const std::string lower = LowerAscii(kindOrProvider);
  for (const auto& [part, kind] : kContains) {
    if (lower.find(part) != std::string::npos) return kind;
  }
  // An unmatched text comes back with its original case: "Oracle" stays "Oracle", and "MsSql"
  // ("mssql" contains no "sql server") also stays as it is.
  return kindOrProvider;
}

std::string TDBKinds::ProviderName(const std::string& kind) {
  static constexpr std::array<std::pair<const char*, const char*>, 4> kProviders{{
      {"MsSql", "SQL Server"},
      {"Mysql", "MySQL"},
      {"Postgres", "PostgreSQL"},
      {"Sqlite", "SQLite"},
  }};
  // The comparison is exact and case-sensitive, so callers pass a normalised kind. "DBF" has no
  // entry and comes back unchanged.
  for (const auto& [word, provider] : kProviders) {
    if (kind == word) return provider;
  }
  return kind;
}

std::string TDBKinds::ClassName(const std::string& kind, const std::string& role) {
  // ClassName("MySQL", "DBHelper") normalises to "Mysql", giving "UMysqlDBHelper.TMysqlDBHelper".
  const std::string name = Normalize(kind) + role;
  return "U" + name + ".T" + name;
}

// ---- TDBObjectFactory ----

TDBObjectFactory::TDBObjectFactory(const std::string& kindText) : FKindText(kindText) {
  // The logon must exist first: the dictionary's class comes from the provider name its connection
  // already carries, such as "MySQL", which normalises back to "Mysql".
  FLogon = CreateLogon(kindText);
  TUniConnection& connection = FLogon->Connection();
  FDictionary = TRttiUtil::CreateAs<TDBDictionary>(
      TDBKinds::ClassName(connection.ProviderName(), TDBKinds::kDBDictionary), "TDBDictionary");
  FDictionary->SetConnection(&connection);
  FSqlExecutor = std::make_unique<TUniSqlExecutor>(&connection);
}

// The executor and the dictionary point at the connection the logon owns, so they are released
// before it.
TDBObjectFactory::~TDBObjectFactory() {
  FSqlExecutor.reset();
  FDictionary.reset();
  FLogon.reset();
}

TUniConnection* TDBObjectFactory::Connection() const { return FLogon ? &FLogon->Connection() : nullptr; }

TDBLogonOption* TDBObjectFactory::LogonOption() const { return FLogon ? &FLogon->LogonOption() : nullptr; }

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const std::string& kind) {
  // Connections of ours never prompt for a login.
  auto connection = std::make_unique<TUniConnection>();
  // The kind is normalised first because ProviderName matches exactly: "mysql" becomes "Mysql" and
  // then "MySQL".
  connection->SetProviderName(TDBKinds::ProviderName(TDBKinds::Normalize(kind)));
  return connection;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string& kind) {
  return TRttiUtil::CreateAs<TDBHelper>(TDBKinds::ClassName(kind, TDBKinds::kDBHelper), "TDBHelper");
}

std::unique_ptr<TDBLogonDialog> TDBObjectFactory::CreateLogonForm(const std::string& kind) {
  // The dialog has no owner: the logon driver holds it.
  return TRttiUtil::CreateAs<TDBLogonDialog>(TDBKinds::ClassName(kind, TDBKinds::kLogonForm), "TDBLogonDialog");
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::CreateLogonOption(const std::string& kind) {
  return TRttiUtil::CreateAs<TDBLogonOption>(TDBKinds::ClassName(kind, TDBKinds::kDBLogonOption), "TDBLogonOption");
}

std::unique_ptr<TDBLogon> TDBObjectFactory::CreateLogon(const std::string& kind) {
  return std::make_unique<TDBLogon>(kind);
}

std::unique_ptr<TObject> TDBObjectFactory::CreateTableCreator(const std::string& kind) {
  // This uses the plain registry lookup with no type check; the caller casts the result.
  return TRttiUtil::CreateObject(TDBKinds::ClassName(kind, TDBKinds::kTableCreator));
}

}  // namespace corvina
