#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvina {

class TTaskSession;

// Sections of a session file: the options of the session, and the optional logon sections
// of the source and destination connections.
constexpr const char* kSessionSectionName = "Load";
constexpr const char* kSourceDBSectionName = "SourceDB";
constexpr const char* kTargetDBSectionName = "TargetDB";

// A workspace list: one session file path per line, run in file order.
class TWorkspaceList {
 public:
  // Every line taken unchanged as a path, empty ones included (there are no comments). A line
  // break at the very end does not start another line. UTF-16 files with a byte-order mark are
  // decoded, a UTF-8 mark is dropped. Raises "Cannot read workspace file \"<path>\": <reason>".
  static std::vector<std::string> ReadFile(const std::string& fileName);
  static std::vector<std::string> SplitLines(std::string_view text);
};

// Outcome of checking a session file name chosen for saving.
struct TSessionNameCheck {
  bool Valid = false;
  std::string FileName;  // the name as completed (folder, blanks, extension)
  std::string Message;   // why it is not valid
};

// Saves a session under a name the user chose: the checks and completions of the name, without
// the dialog that asks for it.
class TSessionSaver {
 public:
  // The folder under the documents folder where bare names go.
  static constexpr const char* kSessionFolder = "Corvina";

  explicit TSessionSaver(TTaskSession& session) : FSession(session) {}

  // Empty name: "Please choose/enter Sessoin file."; a bare name (no folder) has its blanks turned
  // into "_" and goes to the "Corvina" folder under the documents folder (created when missing);
  // without an extension the session's default one is added; a new file is created with one
  // empty line to prove it can be written, else "Can not create Session file \"<name>\": <reason>,
  // please select another file.".
  TSessionNameCheck CheckName(const std::string& name) const;
  // Checks the name and writes the session to it; the check's result.
  TSessionNameCheck Save(const std::string& name);
  // "Save Session (" + the session's display name with its line breaks as two blanks + ")".
  std::string DescriptionText() const;

  bool MakeBatch() const { return FMakeBatch; }
  void SetMakeBatch(bool value) { FMakeBatch = value; }

 private:
  TTaskSession& FSession;  // borrowed
  bool FMakeBatch = false;
};

}  // namespace corvina
