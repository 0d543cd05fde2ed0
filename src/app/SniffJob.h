#pragma once

#include <cstdio>
#include <string>

#include "model/FileProposal.h"

namespace corvina {

class TCmdLineParams;

// "sniff=FILE": the proposals for a text file, rendered for a person or a script.
class TSniffJob {
 public:
  // Raises "sniff file: <path> not exists." for a missing file, the reader's errors otherwise.
  static TFileProposal Sniff(const std::string& fileName);

  static std::string PlainText(const TFileProposal& report);
  static std::string Json(const TFileProposal& report);
  // "," / "TAB" / "WHITESPACE" / "" for none, as session files write it.
  static std::string DelimiterText(char16_t delimiter);
  static std::string NotationText(const std::string& notationName);
};

// Runs the job of the arguments "sniff" and "format" ("json", else plain text) and writes the
// report to out. Errors go to the "cmdline" logger; false when there was one.
bool RunSniffJob(const TCmdLineParams& params, std::FILE* out);

}  // namespace corvina
