#pragma once

#include <string>

namespace corvina {

// The buttons and icon of a question.
enum class TConfirmKind { YesNo, OkCancel, Warning };

// Every question or message box of the core goes through this. The command-line job never
// blocks: it answers every question with the safe choice and writes messages to stderr.
// The desktop program's prompt is called on the main thread only.
class TUserPrompt {
 public:
  virtual ~TUserPrompt() = default;
  virtual void ShowMessage(const std::string& text) = 0;
  // An error box with its title ("Error" unless told otherwise).
  virtual void ShowError(const std::string& text, const std::string& title) = 0;
  void ShowError(const std::string& text) { ShowError(text, "Error"); }
  // A question; the safe answer is the given default. Warning asks Yes/No with a warning icon.
  virtual bool Confirm(const std::string& text, bool safeAnswer, TConfirmKind kind) = 0;
  bool Confirm(const std::string& text, bool safeAnswer) { return Confirm(text, safeAnswer, TConfirmKind::YesNo); }
  // One line of text; ok is false when the user cancelled (the default is returned then).
  virtual std::string AskText(const std::string& title, const std::string& prompt, const std::string& defaultText,
                              bool& ok) = 0;
  // An SSH server key not yet known (bits: its length, 0 when unknown): true to trust and store it.
  virtual bool AcceptUnknownHostKey(const std::string& host, int port, const std::string& fingerprint,
                                    int bits) = 0;
};

class TCmdLineUserPrompt final : public TUserPrompt {
 public:
  using TUserPrompt::Confirm;
  using TUserPrompt::ShowError;
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text, const std::string& title) override;
  bool Confirm(const std::string& text, bool safeAnswer, TConfirmKind kind) override;
  std::string AskText(const std::string& title, const std::string& prompt, const std::string& defaultText,
                      bool& ok) override;
  bool AcceptUnknownHostKey(const std::string& host, int port, const std::string& fingerprint, int bits) override;
};

TUserPrompt& CurrentUserPrompt();
void SetCurrentUserPrompt(TUserPrompt* prompt);  // borrowed; nullptr restores the command-line one

}  // namespace corvina
