#pragma once

#include <string>

#include "base/Object.h"

namespace corvina {

// The application's one maker of batch files that run a session with a logon. It holds the
// logon options of both sides (borrowed; either may be absent) for the batch file dialog, which
// the desktop program opens with it (see TSessionDialogs); the command-line job has no dialog.
class TLogonBatchFileCreator final : public TObject {
 public:
  TLogonBatchFileCreator(TObject* sourceLogonOption, TObject* destLogonOption)
      : FSourceLogonOption(sourceLogonOption), FDestLogonOption(destLogonOption) {}
  std::string ClassName() const override { return "TLogonBatchFileCreator"; }

  TObject* SourceLogonOption() const { return FSourceLogonOption; }
  TObject* DestLogonOption() const { return FDestLogonOption; }

 private:
  TObject* FSourceLogonOption;  // borrowed
  TObject* FDestLogonOption;    // borrowed
};

}  // namespace corvina
