/*
 * Implements the command-line prompt, which never waits for input, and holds the process-wide
 * prompt that CurrentUserPrompt returns.
 */
#include "platform/UserPrompt.h"

#include <cstdio>

namespace corvina {

void TCmdLineUserPrompt::ShowMessage(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void TCmdLineUserPrompt::ShowError(const std::string& text, const std::string& title) {
  (void)title;
  std::fprintf(stderr, "%s\n", text.c_str());
}

// The caller's safe answer comes back unchanged, so a question never blocks a job.
bool TCmdLineUserPrompt::Confirm(const std::string& text, bool safeAnswer, TConfirmKind kind) {
  (void)text;
  (void)kind;
  return safeAnswer;
}

std::string TCmdLineUserPrompt::AskText(const std::string& title, const std::string& prompt,
                                        const std::string& defaultText, bool& ok) {
  (void)title;
  (void)prompt;
  // This reports a cancel, so callers fall back to the default text.
  ok = false;
  return defaultText;
}

bool TCmdLineUserPrompt::AcceptUnknownHostKey(const std::string& host, int port, const std::string& fingerprint,
                                              int bits) {
  std::fprintf(stderr,
               "The SSH server %s:%d is not known (key %s, %d bits). Connect once from the desktop program to trust "
               "it.\n",
               host.c_str(), port, fingerprint.c_str(), bits);
  // An unknown key is never trusted here. The message says where it can be accepted.
  return false;
}

namespace {
TCmdLineUserPrompt gCmdLinePrompt;
TUserPrompt* gPrompt = &gCmdLinePrompt;
}  // namespace

TUserPrompt& CurrentUserPrompt() { return *gPrompt; }

// A nullptr falls back to the static command-line prompt, so there is always a prompt to return.
void SetCurrentUserPrompt(TUserPrompt* prompt) { gPrompt = prompt ? prompt : &gCmdLinePrompt; }

}  // namespace corvina
