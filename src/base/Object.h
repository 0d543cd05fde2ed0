#pragma once

#include <string>

namespace corvina {

// Common base of every class that can be created by name through the class registry, and of
// the polymorphic classes whose name appears in debug texts and messages.
class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  // The class's own name, e.g. "TTxtReader"; never typeid(...).name().
  virtual std::string ClassName() const { return "TObject"; }
};

}  // namespace corvina
