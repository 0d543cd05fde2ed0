#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace corvina::test {

// Settings of the private SSH server that scripts/services/sshd.sh prints. Without them an ssh
// test fails with a message saying how to start the server; nothing is skipped silently.
struct TestSshSettings {
  std::string Host;
  int Port = 0;
  std::string User;
  std::string Password;
  std::string KeyFile;
};

inline bool LoadTestSshSettings(TestSshSettings& settings) {
  const char* host = std::getenv("CORVINA_TEST_SSH_HOST");
  const char* port = std::getenv("CORVINA_TEST_SSH_PORT");
  const char* user = std::getenv("CORVINA_TEST_SSH_USER");
  const char* password = std::getenv("CORVINA_TEST_SSH_PASSWORD");
  const char* keyFile = std::getenv("CORVINA_TEST_SSH_KEY_FILE");
  if (!host || !port || !user || !password || !keyFile) {
    ADD_FAILURE() << "The test SSH server is not configured. Start it (as root) with\n"
                     "  eval \"$(bash scripts/services/sshd.sh start)\"\n"
                     "or run everything with scripts/test.sh.";
    return false;
  }
  settings = {host, std::atoi(port), user, password, keyFile};
  return true;
}

}  // namespace corvina::test
