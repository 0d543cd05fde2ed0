#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/Object.h"

namespace corvina {

class TDataReader;
class TDataWriter;
class TUniConnection;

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

// The database layer's part in building the factories: the logon driver with its connection and
// logon option, the SQL executor, and handing a connection (and a fetch size) to objects created
// by name. The database layer fills these when it registers its classes; until then a factory
// holds no logon, dictionary or executor.
struct TDBLayerHooks {
  std::function<std::unique_ptr<TObject>(const std::string& kindText)> NewLogon;
  std::function<TUniConnection*(TObject& logon)> LogonConnection;
  std::function<TObject*(TObject& logon)> LogonOption;
  std::function<std::unique_ptr<TObject>(TUniConnection& connection)> NewSqlExecutor;
  std::function<void(TObject& object, TUniConnection* connection)> SetConnection;
  std::function<void(TDataReader& reader, std::int32_t fetchSize)> SetFetchSize;
};

// One per connected database: owns the logon driver (which owns the connection), the dictionary
// and the SQL executor, and creates the database-specific classes of its kind by name.
class TDBObjectFactory : public TObject {
 public:
  explicit TDBObjectFactory(const std::string& kindText);
  ~TDBObjectFactory() override;

  virtual std::string KindText() const { return FKindText; }
  virtual TObject* Dictionary() const { return FDictionary.get(); }    // a TDBDictionary
  virtual TObject* Logon() const { return FLogon.get(); }              // a TDBLogon
  virtual TObject* SqlExecutor() const { return FSqlExecutor.get(); }  // a TUniSqlExecutor
  std::string ClassName() const override { return "TDBObjectFactory"; }

  // The logon driver's connection; null without one.
  TUniConnection* Connection() const;
  // The logon driver's logon option (a TDBLogonOption); null without one.
  TObject* LogonOption() const;

  static std::unique_ptr<TUniConnection> CreateConnection(const std::string& kind);
  static std::unique_ptr<TObject> CreateDBHelper(const std::string& kind);
  static std::unique_ptr<TObject> CreateLogonForm(const std::string& kind);
  static std::unique_ptr<TObject> CreateLogonOption(const std::string& kind);
  static std::unique_ptr<TObject> CreateLogon(const std::string& kind);
  static std::unique_ptr<TObject> CreateTableCreator(const std::string& kind);

  static TDBLayerHooks& Hooks();

 private:
  std::string FKindText;
  std::unique_ptr<TObject> FLogon;
  std::unique_ptr<TObject> FDictionary;
  std::unique_ptr<TObject> FSqlExecutor;
};

// Creates the readers, writers and date format parsers that go with a connection.
class TDBConvertObjectFactory : public TObject {
 public:
  void SetConnection(TUniConnection* connection) { FConnection = connection; }  // borrowed
  TUniConnection* Connection() const { return FConnection; }
  std::string ClassName() const override { return "TDBConvertObjectFactory"; }

  // Role "Writer" for the connection's provider, given the connection.
  std::unique_ptr<TDataWriter> CreateWriter() const;
  // Role "Reader" for the connection's provider (the generic reader for "DB2"), given the
  // connection and the fetch size of the setting "ReadBuffer".
  std::unique_ptr<TDataReader> CreateReader() const;
  // Role "DateFormatParser" for the kind word (a TDateFormatParser).
  std::unique_ptr<TObject> CreateDateFormatParser(const std::string& kind) const;

 private:
  std::string ProviderKind() const;

  TUniConnection* FConnection = nullptr;  // borrowed
};

}  // namespace corvina
