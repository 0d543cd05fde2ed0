#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/UserPrompt.h"

namespace corvina::test {

// A user prompt that records what it is shown and asked, and answers as the test sets it:
// questions get ConfirmAnswer (the safe answer when unset), unknown server keys AcceptHostKey.
class TScriptedPrompt final : public TUserPrompt {
 public:
  std::optional<bool> ConfirmAnswer;
  bool AcceptHostKey = false;

  std::vector<std::string> Messages;
  std::vector<std::string> Errors;
  std::vector<std::string> Questions;
  int HostKeyQuestions = 0;
  std::string LastFingerprint;

  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  void ShowError(const std::string& text) override { Errors.push_back(text); }
  bool Confirm(const std::string& text, bool safeAnswer) override {
    Questions.push_back(text);
    return ConfirmAnswer.value_or(safeAnswer);
  }
  bool AcceptUnknownHostKey(const std::string&, int, const std::string& fingerprint) override {
    ++HostKeyQuestions;
    LastFingerprint = fingerprint;
    return AcceptHostKey;
  }
};

// Makes the prompt the current one for the scope's life.
class TPromptScope {
 public:
  explicit TPromptScope(TUserPrompt& prompt) { SetCurrentUserPrompt(&prompt); }
  ~TPromptScope() { SetCurrentUserPrompt(nullptr); }
  TPromptScope(const TPromptScope&) = delete;
  TPromptScope& operator=(const TPromptScope&) = delete;
};

}  // namespace corvina::test
