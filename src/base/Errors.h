#pragma once

#include <stdexcept>
#include <string>

namespace corvina {

// The one error kind of the system: one message, shown to users and written to logs.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Silent abort: caught at the boundaries and shown nowhere.
class Abort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace corvina
