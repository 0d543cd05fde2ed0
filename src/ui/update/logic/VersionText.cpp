/*
 * Builds the program's version texts from the CORVINA_VERSION build definition and from a dotted
 * version string.
 */
#include "ui/update/logic/VersionText.h"

#include <vector>

#include "base/TextUtil.h"

namespace corvina {

std::string TVersionText::Full() {
#ifdef CORVINA_VERSION
  const std::string version = CORVINA_VERSION;
  if (!version.empty()) return version;
#endif
  return "x.x.x.x";
}

std::string TVersionText::Short(const std::string& full) {
  std::vector<std::string> parts = SplitText(full, '.');
  parts.resize(2);
  for (std::string& part : parts) {
    if (part.empty()) part = "x";
  }
  return parts[0] + "." + parts[1];
}

std::string TVersionText::Architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

std::string TVersionText::AboutLine(const std::string& full) {
  std::vector<std::string> parts = SplitText(full, '.');
  // Padding to four parts: "1.2" gives "Version 1.2 (Release 0 Build 0)"; parts past the fourth
  // are dropped.
  parts.resize(4);
  for (std::string& part : parts) {
    if (part.empty()) part = "0";
  }
  return "Version " + parts[0] + "." + parts[1] + " (Release " + parts[2] + " Build " + parts[3] + ")";
}

}  // namespace corvina
