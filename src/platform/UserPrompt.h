#pragma once

#include <string>

namespace corvina {

// Every question or message box of the core goes through this. The command-line job never
// blocks: it answers every question with the safe choice and writes messages to stderr.
class TUserPrompt {
 public:
  virtual ~TUserPrompt() = default;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  // Yes/no question; the safe answer is the given default.
  virtual bool Confirm(const std::string& text, bool safeAnswer) = 0;
  // An SSH server key not yet known: true to trust and store it.
  virtual bool AcceptUnknownHostKey(const std::string& host, int port, const std::string& fingerprint) = 0;
};

class TCmdLineUserPrompt final : public TUserPrompt {
 public:
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool Confirm(const std::string& text, bool safeAnswer) override;
  bool AcceptUnknownHostKey(const std::string& host, int port, const std::string& fingerprint) override;
};

TUserPrompt& CurrentUserPrompt();
void SetCurrentUserPrompt(TUserPrompt* prompt);  // borrowed; nullptr restores the command-line one

}  // namespace corvina
