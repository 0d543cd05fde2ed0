/*
 * Wraps another outputer so every log line still reaches it, and echoes selected events to the
 * console as "[error]"-tagged lines. Attach first hooks the wrapped outputer to the status, when
 * it is a convert outputer. It then chains this object's handlers after whatever each status event
 * already holds, so both run. WriteLine watches for the executor's "Convert Failed" report and
 * echoes its message. The start, progress and end events drive the console's progress display.
 */
#include "app/CmdLineOutputer.h"

#include <utility>

#include "app/CmdLineConsole.h"
#include "engine/ConvertStatus.h"

namespace corvina {

namespace {

constexpr const char* kErrorTag = "[error]\t";
// The executor's failure report: this line, a line naming where, then the error's message.
constexpr const char* kConvertFailed = "Convert Failed";
// Counting down from 2 skips the line naming where and lands on the message line.
constexpr std::int32_t kLinesAfterConvertFailed = 2;

std::string OneLinePerBreak(std::string text) {
  // Erases only the "\r" of each "\r\n", so "a\r\nb" becomes "a\nb"; the search resumes at the
  // same index, where the "\n" now sits.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return text;
}

void Chain(TConvertStatus::TEvent& slot, std::function<void()> own) {
  // The old handler is moved out first so the new lambda can call it before own; an empty one is
  // skipped.
  TConvertStatus::TEvent previous = std::move(slot);
  slot = [previous = std::move(previous), own = std::move(own)](TConvertStatus& status) {
    if (previous) previous(status);
    own();
  };
}

}  // namespace

TCmdLineOutputer::TCmdLineOutputer(std::unique_ptr<TOutputer> inner, TCmdLineConsole& console)
    : FInner(std::move(inner)), FConsole(console) {
  // Null when the wrapped outputer is not a convert outputer, and Attach then skips it.
  FInnerConvert = dynamic_cast<TConvertOutputer*>(FInner.get());
  SetLogFileName(FInner->LogFileName());
}

TCmdLineOutputer::~TCmdLineOutputer() = default;

void TCmdLineOutputer::Attach() {
  TConvertStatus* status = Status();
  // Without a status there are no events to chain into.
  if (status == nullptr) return;
  if (FInnerConvert != nullptr) {
    FInnerConvert->SetStatus(status);
    FInnerConvert->Attach();
  }
  Chain(status->OnError, [this] { OnError(); });
  Chain(status->OnStopMessage, [this] { OnStopMessage(); });
  Chain(status->OnStart, [this] { OnStart(); });
  Chain(status->OnEnd, [this] { OnEnd(); });
  Chain(status->OnProgress, [this] { OnProgress(); });
}

void TCmdLineOutputer::Reset() { FInner->Reset(); }

void TCmdLineOutputer::WriteLine(const std::string& text) {
  FInner->WriteLine(text);
  FLastLine = text;
  if (text == kConvertFailed) {
    FFailureLinesLeft = kLinesAfterConvertFailed;
  } else if (FFailureLinesLeft > 0 && --FFailureLinesLeft == 0) {
    Echo(std::string(kConvertFailed) + ": " + text);
  }
}

void TCmdLineOutputer::OnError() {
  // Only the first kEchoedRowErrors (5) row errors per run are echoed; OnStart resets the count.
  if (FRowErrorsEchoed >= kEchoedRowErrors) return;
  ++FRowErrorsEchoed;
  Echo(Status()->LastError);
}

void TCmdLineOutputer::OnStopMessage() { Echo(Status()->StopMessage); }

void TCmdLineOutputer::OnStart() {
  FRowErrorsEchoed = 0;
  FConsole.StartProgress(Status()->TotalRows);
}

void TCmdLineOutputer::OnEnd() {
  FConsole.EndProgress();
  const TConvertStatus& status = *Status();
  if (status.ErrorRows <= 0) return;
  std::string line = std::to_string(status.ErrorRows) + " rows can not convert.";
  if (!status.SourceDescription.empty()) line = status.SourceDescription + ": " + line;
  Echo(line);
}

void TCmdLineOutputer::OnProgress() {
  const TConvertStatus& status = *Status();
  // Rejected rows advance the display as well as converted ones.
  FConsole.Progress(status.ConvertedRows + status.ErrorRows);
}

void TCmdLineOutputer::Echo(const std::string& text) { FConsole.ErrorLine(kErrorTag + OneLinePerBreak(text)); }

}  // namespace corvina
