#pragma once

#include <string>

namespace corvina {

class TDBLogonOption;

// The three files of one batch file dialog and the text of the last failed check.
class TBatchOptions {
 public:
  static constexpr const char* kSessionKey = "session";

  TBatchOptions() = default;
  virtual ~TBatchOptions() = default;
  TBatchOptions(const TBatchOptions&) = delete;
  TBatchOptions& operator=(const TBatchOptions&) = delete;

  std::string Key = kSessionKey;
  std::string SessionFile;
  std::string LogFile;
  std::string BatchFile;
  std::string Message;

  // First failure wins; its text goes into Message.
  virtual bool CheckOptions();
  // Writes the script that runs the session with `program`.
  virtual void WriteBatch(const std::string& program);
};

// Adds the logon settings, which go into the session file before the script is written.
class TLogonBatchOptions final : public TBatchOptions {
 public:
  TLogonBatchOptions(TDBLogonOption* sourceLogonOption, TDBLogonOption* destLogonOption)
      : FSourceLogonOption(sourceLogonOption), FDestLogonOption(destLogonOption) {}

  // A scheduled script must not spread the password: by default the session file gets none and
  // the run takes it from MYSQL_PWD.
  bool SavePassword = false;

  bool CheckOptions() override;
  void WriteBatch(const std::string& program) override;

  TDBLogonOption* SourceLogonOption() const { return FSourceLogonOption; }
  TDBLogonOption* DestLogonOption() const { return FDestLogonOption; }

 private:
  TDBLogonOption* FSourceLogonOption;  // borrowed
  TDBLogonOption* FDestLogonOption;    // borrowed
};

}  // namespace corvina
