#pragma once

#include <memory>
#include <string>

#include "base/Object.h"

namespace corvina {

class TDBDictionary;
class TDBHelper;
class TDBLogon;
class TDBLogonDialog;
class TDBLogonOption;
class TUniConnection;
class TUniSqlExecutor;

// Database kind words and the names of the database-specific classes.
class TDBKinds {
 public:
  // Roles of database-specific classes.
  static constexpr const char* kDBDictionary = "DBDictionary";
  static constexpr const char* kDBHelper = "DBHelper";
  static constexpr const char* kLogonForm = "LogonForm";
  static constexpr const char* kDBLogonOption = "DBLogonOption";
  static constexpr const char* kTableCreator = "TableCreator";
  static constexpr const char* kReader = "Reader";
  static constexpr const char* kWriter = "Writer";
  static constexpr const char* kDateFormatParser = "DateFormatParser";

  // A kind word or provider name as its kind word ("MySQL" gives "Mysql"); others unchanged.
  static std::string Normalize(const std::string& kindOrProvider);
  // The provider name of the database access layer for a kind word ("Mysql" gives "MySQL").
  static std::string ProviderName(const std::string& kind);
  // "U" + K + R + "." + "T" + K + R with K the normalised kind.
  static std::string ClassName(const std::string& kind, const std::string& role);
};

// One per connected database: owns the logon driver (which owns the connection), the dictionary
// and the SQL executor, and creates the database-specific classes of its kind by name. Building
// one opens nothing: the connection stays closed until its logon connects.
class TDBObjectFactory : public TObject {
 public:
  explicit TDBObjectFactory(const std::string& kindText);
  ~TDBObjectFactory() override;

  virtual std::string KindText() const { return FKindText; }
  virtual TDBDictionary* Dictionary() const { return FDictionary.get(); }
  virtual TDBLogon* Logon() const { return FLogon.get(); }
  virtual TUniSqlExecutor* SqlExecutor() const { return FSqlExecutor.get(); }
  std::string ClassName() const override { return "TDBObjectFactory"; }

  TUniConnection* Connection() const;
  TDBLogonOption* LogonOption() const;

  static std::unique_ptr<TUniConnection> CreateConnection(const std::string& kind);
  // By the naming rule of TDBKinds; a class of another type raises the registry's cast error.
  static std::unique_ptr<TDBHelper> CreateDBHelper(const std::string& kind);
  static std::unique_ptr<TDBLogonDialog> CreateLogonForm(const std::string& kind);
  static std::unique_ptr<TDBLogonOption> CreateLogonOption(const std::string& kind);
  static std::unique_ptr<TDBLogon> CreateLogon(const std::string& kind);
  // The table creator's class lives above the database layer: the caller casts it.
  static std::unique_ptr<TObject> CreateTableCreator(const std::string& kind);

 private:
  std::string FKindText;
  std::unique_ptr<TDBLogon> FLogon;
  std::unique_ptr<TDBDictionary> FDictionary;
  std::unique_ptr<TUniSqlExecutor> FSqlExecutor;
};

}  // namespace corvina
