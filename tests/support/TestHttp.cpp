/*
 * Reads the base URLs, CA file and served folder of the local test HTTP servers from four
 * CORVINA_TEST_* variables, and fails the current test when any of them is missing.
 */
#include "support/TestHttp.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvina::test {

bool LoadHttpServers(THttpServers& servers) {
  const char* http = std::getenv("CORVINA_TEST_HTTP_URL");
  const char* https = std::getenv("CORVINA_TEST_HTTPS_URL");
  const char* ca = std::getenv("CORVINA_TEST_HTTPS_CA");
  const char* root = std::getenv("CORVINA_TEST_HTTP_ROOT");
  if (!http || !https || !ca || !root) {
    ADD_FAILURE() << "The test HTTP servers are not configured. Start them with\n"
                     "  eval \"$(bash scripts/services/http.sh start)\"\n"
                     "or run everything with scripts/test.sh.";
    return false;
  }
  // The brace order follows THttpServers: Http, Https, Ca, Root.
  servers = {http, https, ca, root};
  return true;
}

}  // namespace corvina::test
