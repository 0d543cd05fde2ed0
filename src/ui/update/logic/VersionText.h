#pragma once

#include <string>

namespace corvina {

// The program's version as its windows and the update service show it.
struct TVersionText {
  // The build's version ("0.1.0"); "x.x.x.x" when the build names none.
  static std::string Full();
  // The first two dot-separated parts of a version joined by "." ("3.1" from "3.1.0.12"); an
  // empty part reads "x".
  static std::string Short(const std::string& full);
  // The processor architecture the program was built for ("x86_64", "aarch64", ...).
  static std::string Architecture();
  // "Version %s.%s (Release %s Build %s)" from the four parts of a version; a missing part reads 0.
  static std::string AboutLine(const std::string& full);
};

}  // namespace corvina
