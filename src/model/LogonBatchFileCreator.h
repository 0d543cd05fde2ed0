#pragma once

#include <string>

#include "base/Object.h"

namespace corvina {

class TDBLogonOption;

// The application's one maker of batch files that run a session with a logon. It holds the
// logon options of both sides (borrowed; either may be absent) for the batch file dialog, which
// the desktop program opens with it (see TSessionDialogs); the command-line job has no dialog.
class TLogonBatchFileCreator final : public TObject {
 public:
  TLogonBatchFileCreator(TDBLogonOption* sourceLogonOption, TDBLogonOption* destLogonOption)
      : FSourceLogonOption(sourceLogonOption), FDestLogonOption(destLogonOption) {}
  std::string ClassName() const override { return "TLogonBatchFileCreator"; }

  TDBLogonOption* SourceLogonOption() const { return FSourceLogonOption; }
  TDBLogonOption* DestLogonOption() const { return FDestLogonOption; }

 private:
  TDBLogonOption* FSourceLogonOption;  // borrowed
  TDBLogonOption* FDestLogonOption;    // borrowed
};

}  // namespace corvina
