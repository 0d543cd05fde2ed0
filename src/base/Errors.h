#pragma once

#include <stdexcept>
#include <string>

namespace corvina {

// The one error kind of the system: one message, shown to users and written to logs.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ends the item being converted at once, whatever row was being written: a destination that can
// no longer be written is not a fault of that row, so the row loop never counts it as one.
class ItemError : public Error {
 public:
  using Error::Error;
};

// Silent abort: caught at the boundaries and shown nowhere.
class Abort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace corvina
