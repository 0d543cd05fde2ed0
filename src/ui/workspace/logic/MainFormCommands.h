#pragma once

#include <cstdint>
#include <string>

namespace corvina {

// The commands of the main window, in the order of its menus.
enum class TMainCommand : std::uint8_t {
  Logon,
  Logoff,
  DatabaseInformation,
  ImportFromFile,
  ImportFromFolder,
  SqlQuery,
  OpenSqlFile,
  LoadFileSession,
  LoadFolderSession,
  CreateBatchFile,
  ScheduledTasks,
  SelectTask,
  ImportData,       // the tool bar's drop-down of the two import commands
  OpenSessionFile,  // the tool bar's drop-down of the two load commands
  Settings,
  Content,
  ShowLog,
  OpenExceptionFile,
  Homepage,
  SupportEmail,
  CheckUpdate,
  About,
  Exit,
  WindowArrange,
  WindowCascade,
  WindowClose,
  WindowMinimizeAll,
  WindowTileHorizontally,
  WindowTileVertically,
};
inline constexpr int kMainCommandCount = static_cast<int>(TMainCommand::WindowTileVertically) + 1;

// What a command's enabled state depends on.
struct TMainFormState {
  bool LoggedOn = false;
  std::int32_t ChildCount = 0;
  bool HasHomepage = false;     // an address is configured
  bool HasSupportMail = false;  // an address is configured
};

struct TMainCommandInfo {
  const char* Caption;
  const char* Hint;  // empty: the caption
};

// The session files a "Load Session" command opens: the dialog's title, filter and extension, and
// the convert type of the wizard that loads them; also the start dialog's recent list of the kind.
struct TSessionFileKind {
  const char* Title;
  const char* Filter;
  const char* Extension;
  const char* ConvertType;
  const char* RecentList;
};
// LoadFolderSession gives the folder kind, any other command the file kind.
const TSessionFileKind& SessionFileKindOf(TMainCommand command);

class TMainFormCommands {
 public:
  static constexpr const char* kCaptionLoggedOn = "Corvina";
  static constexpr const char* kCaptionLoggedOff = "Corvina -- Not Logged On";
  static constexpr const char* kNotAvailableYet = "Not available yet.";

  static const TMainCommandInfo& Info(TMainCommand command);
  static bool IsEnabled(TMainCommand command, const TMainFormState& state);
};

}  // namespace corvina
