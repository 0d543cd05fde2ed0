#include "platform/UserPrompt.h"

#include <cstdio>

namespace corvina {

void TCmdLineUserPrompt::ShowMessage(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void TCmdLineUserPrompt::ShowError(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

bool TCmdLineUserPrompt::Confirm(const std::string& text, bool safeAnswer) {
  (void)text;
  return safeAnswer;
}

bool TCmdLineUserPrompt::AcceptUnknownHostKey(const std::string& host, int port, const std::string& fingerprint) {
  std::fprintf(stderr,
               "The SSH server %s:%d is not known (key %s). Connect once from the desktop program to trust it.\n",
               host.c_str(), port, fingerprint.c_str());
  return false;
}

namespace {
TCmdLineUserPrompt gCmdLinePrompt;
TUserPrompt* gPrompt = &gCmdLinePrompt;
}  // namespace

TUserPrompt& CurrentUserPrompt() { return *gPrompt; }

void SetCurrentUserPrompt(TUserPrompt* prompt) { gPrompt = prompt ? prompt : &gCmdLinePrompt; }

}  // namespace corvina
