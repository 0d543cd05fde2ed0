#pragma once

#include <string>

namespace corvina::test {

// The local HTTP and HTTPS servers of scripts/services/http.sh, from the environment it prints:
// their base URLs, the CA that signed the HTTPS certificate and the folder both serve.
struct THttpServers {
  std::string Http, Https, Ca, Root;
};

// Fails the current test (ADD_FAILURE) and returns false when the variables are missing.
bool LoadHttpServers(THttpServers& servers);

}  // namespace corvina::test
