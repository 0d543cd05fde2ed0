#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Outputer.h"

namespace corvina {

class TCmdLineConsole;

// Wraps the job's log outputer: every line still goes to the job log through it, while the run's
// failure lines, stop messages, the first row errors and the rejected-row count of each item are
// echoed to the console, and the console's progress display follows the converter's status. The
// wrapped outputer's event handlers stay in place; the console's are chained after them.
class TCmdLineOutputer final : public TConvertOutputer {
 public:
  // Row errors of one item echoed to the console; the log has all of them.
  static constexpr std::int32_t kEchoedRowErrors = 5;

  TCmdLineOutputer(std::unique_ptr<TOutputer> inner, TCmdLineConsole& console);
  ~TCmdLineOutputer() override;

  void Attach() override;
  void Reset() override;
  void WriteLine(const std::string& text) override;
  void OnError() override;
  void OnStopMessage() override;
  void OnStart() override;
  void OnEnd() override;
  void OnProgress() override;

  // The last line written; after a run that ended in an error it holds the error's message.
  const std::string& LastLine() const { return FLastLine; }
  TOutputer& Inner() const { return *FInner; }

 private:
  void Echo(const std::string& text);

  std::unique_ptr<TOutputer> FInner;
  TConvertOutputer* FInnerConvert = nullptr;  // FInner when it listens to the status
  TCmdLineConsole& FConsole;
  std::string FLastLine;
  std::int32_t FFailureLinesLeft = 0;
  std::int32_t FRowErrorsEchoed = 0;
};

}  // namespace corvina
