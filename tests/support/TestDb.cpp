/*
 * Reads the test MariaDB connection settings from the CORVINA_TEST_DB_* variables, and makes table
 * names that differ per process and per call.
 */
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace corvina::test {

bool LoadTestDbSettings(TestDbSettings& settings) {
  const char* host = std::getenv("CORVINA_TEST_DB_HOST");
  const char* port = std::getenv("CORVINA_TEST_DB_PORT");
  const char* user = std::getenv("CORVINA_TEST_DB_USER");
  const char* password = std::getenv("CORVINA_TEST_DB_PASSWORD");
  const char* schema = std::getenv("CORVINA_TEST_DB_SCHEMA");
  // All five must be set; one missing fails the test rather than connecting with partial settings.
  if (!host || !port || !user || !password || !schema) {
    ADD_FAILURE() << "The test MariaDB server is not configured. Start it with\n"
                     "  eval \"$(bash scripts/services/mariadb.sh start)\"\n"
                     "or run everything with scripts/test.sh.";
    return false;
  }
  // atoi gives 0 for a port that is not a number, without any error.
  settings = {host, std::atoi(port), user, password, schema};
  return true;
}

std::string UniqueName(const std::string& prefix) {
  static std::atomic<int> counter{0};
  // The first call UniqueName("t") in process 4321 gives "t_4321_0" and the next "t_4321_1"; the
  // pid separates parallel test processes.
  return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

}  // namespace corvina::test
