#pragma once

#include <string>

namespace corvina::test {

// Connection settings of the test server, from the environment that
// scripts/services/mariadb.sh prints. Without them a db test fails with a message saying how
// to start the server; nothing is skipped silently.
struct TestDbSettings {
  std::string Host;
  int Port = 0;
  std::string User;
  std::string Password;
  std::string Schema;
};

// Fails the current test (ADD_FAILURE) and returns false when the variables are missing.
bool LoadTestDbSettings(TestDbSettings& settings);
// Name unique to this process and call, for tables a test creates and drops.
std::string UniqueName(const std::string& prefix);

}  // namespace corvina::test
