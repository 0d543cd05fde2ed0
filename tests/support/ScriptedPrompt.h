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
  std::optional<std::string> TextAnswer;  // unset: cancelled
  bool AcceptHostKey = false;

  std::vector<std::string> Messages;
  std::vector<std::string> Errors;
  std::vector<std::string> ErrorTitles;
  std::vector<std::string> Questions;
  std::vector<TConfirmKind> QuestionKinds;
  int HostKeyQuestions = 0;
  std::string LastFingerprint;
  int LastKeyBits = 0;

  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  using TUserPrompt::ShowError;
  void ShowError(const std::string& text, const std::string& title) override {
    Errors.push_back(text);
    ErrorTitles.push_back(title);
  }
  using TUserPrompt::Confirm;
  bool Confirm(const std::string& text, bool safeAnswer, TConfirmKind kind) override {
    Questions.push_back(text);
    QuestionKinds.push_back(kind);
    return ConfirmAnswer.value_or(safeAnswer);
  }
  std::string AskText(const std::string&, const std::string& prompt, const std::string& defaultText,
                      bool& ok) override {
    Questions.push_back(prompt);
    ok = TextAnswer.has_value();
    return TextAnswer.value_or(defaultText);
  }
  bool AcceptUnknownHostKey(const std::string&, int, const std::string& fingerprint, int bits) override {
    ++HostKeyQuestions;
    LastFingerprint = fingerprint;
    LastKeyBits = bits;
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
