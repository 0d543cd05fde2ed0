#pragma once

#include <memory>

#include "app/App.h"

namespace corvina {

class TDBLogonOption;
class TLogonBatchFileCreator;
class TSessionManager;
class TSessionObjectFactory;

// Adds the singleton rule, the session object factory, the session manager and the logon batch
// file creator it shares.
class TConvertApp : public TDataApp {
 public:
  ~TConvertApp() override;

  // Builds the session object factory and the database factories; an error is shown in the error
  // report and ends construction with a silent abort.
  void AfterConstruction() override;
  // The TApp run, then the singleton is destroyed.
  int Run() override;
  virtual void CreateDBFactories() = 0;
  virtual void FreeDBFactories() = 0;
  virtual std::unique_ptr<TSessionObjectFactory> CreateSessionObjectFactory() = 0;
  virtual bool FormatDBDateTimes() const { return false; }
  // The logon options (TDBLogonOption) of the two sides; null when a side has none.
  virtual TDBLogonOption* GetSourceLogonOption() const = 0;
  virtual TDBLogonOption* GetDestLogonOption() const = 0;

  // The singleton as TConvertApp; raises "TConvertApp not create." when there is none.
  static TConvertApp& ConvertApp();

  TSessionObjectFactory* SessionObjectFactory() const { return FSessionObjectFactory.get(); }
  TSessionManager* SessionManager() const { return FSessionManager.get(); }
  TLogonBatchFileCreator* LogonBatchFileCreator() const { return FLogonBatchFileCreator.get(); }

 protected:
  // A second application object is refused with a silent abort.
  TConvertApp();
  void ReleaseSessionObjectFactory();

 private:
  std::unique_ptr<TSessionObjectFactory> FSessionObjectFactory;
  std::unique_ptr<TSessionManager> FSessionManager;
  std::unique_ptr<TLogonBatchFileCreator> FLogonBatchFileCreator;
};

// Published process-wide while the application object lives (null otherwise).
TSessionObjectFactory* GSessionObjectFactory();
// Read only by database readers.
bool GFormatDBDateTimes();

}  // namespace corvina
