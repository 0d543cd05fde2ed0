#pragma once

#include <memory>
#include <string>

#include "app/ConvertApp.h"

namespace corvina {

class TDBConvertObjectFactory;
class TDBObjectFactory;

// Adds the database kinds of the two sides, their database factories and database-convert
// factories, and the command-line run.
class TDBConvertApp : public TConvertApp {
 public:
  ~TDBConvertApp() override;

  int RunCommandLine() override;
  std::string GetSystemInfo() const override;
  void CreateDBFactories() override;
  void FreeDBFactories() override;
  TDBLogonOption* GetSourceLogonOption() const override;
  TDBLogonOption* GetDestLogonOption() const override;
  virtual void InitSourceDBKind();
  virtual void InitDestDBKind();
  virtual bool SourceAndDestShareDatabase() const { return false; }

  // "DB Type: " + kind + CR LF + "Version: " + server version when connected; otherwise empty.
  std::string GetSourceDBInfo() const;
  std::string GetDestDBInfo() const;

  // The singleton as TDBConvertApp; raises "TDBConvertApp not create." when there is none.
  static TDBConvertApp& DBConvertApp();
  // The kind word of a part of the product code ("MY" gives "Mysql", "TX" a text file: empty).
  static std::string KindOfProductPart(const std::string& part);

  const std::string& SourceDBKind() const { return FSourceDBKind; }
  const std::string& DestDBKind() const { return FDestDBKind; }
  TDBObjectFactory* SourceDBFactory() const { return FSourceDBFactory.get(); }
  TDBObjectFactory* DestDBFactory() const { return FDestDBFactory; }
  TDBConvertObjectFactory* SourceConvertFactory() const { return FSourceConvertFactory.get(); }
  TDBConvertObjectFactory* DestConvertFactory() const { return FDestConvertFactory.get(); }

 protected:
  TDBConvertApp();
  // Two parts of two letters: the source kind, then the destination kind.
  virtual std::string ProductCode() const = 0;
  void SetSourceDBKind(std::string kind) { FSourceDBKind = std::move(kind); }
  void SetDestDBKind(std::string kind) { FDestDBKind = std::move(kind); }

 private:
  static std::string DBInfo(const TDBObjectFactory* factory);

  std::string FSourceDBKind;
  std::string FDestDBKind;
  std::unique_ptr<TDBObjectFactory> FSourceDBFactory;
  std::unique_ptr<TDBObjectFactory> FOwnedDestDBFactory;
  TDBObjectFactory* FDestDBFactory = nullptr;  // FOwnedDestDBFactory, or the source one when shared
  std::unique_ptr<TDBConvertObjectFactory> FSourceConvertFactory;
  std::unique_ptr<TDBConvertObjectFactory> FDestConvertFactory;
};

// Published process-wide while the application object lives (null otherwise).
TDBObjectFactory* GSourceDBFactory();
TDBObjectFactory* GDestDBFactory();
TDBConvertObjectFactory* GSourceConvertFactory();
TDBConvertObjectFactory* GDestConvertFactory();

}  // namespace corvina
