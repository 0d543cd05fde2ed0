/*
 * Holds the table of captions and hints, the rule that turns the window's state into each
 * command's enabled flag, and the two session file kinds. All three are looked up by TMainCommand.
 * The table is indexed by the command's numeric value, so its rows must stay in the enum's order.
 */
#include "ui/workspace/logic/MainFormCommands.h"

#include <array>

namespace corvina {

namespace {

// One row per enumerator, in declaration order, sized by kMainCommandCount; a new command needs
// its row at the same position as its enumerator.
constexpr std::array<TMainCommandInfo, kMainCommandCount> kInfos{{
    {"Logon", ""},
    {"Logoff", ""},
    {"Database Information", ""},
    {"Import From File", "Wizard - Import From File"},
    {"Import From Folder", "Wizard - Import From Folder"},
    {"Sql Query", ""},
    {"Open Sql File", ""},
    {"Load Session - Import From File", "Load File Session"},
    {"Load Session - Import From Folder", "Load Folder Session"},
    {"Create Batch File", ""},
    {"Scheduled Tasks", ""},
    {"Select Task", ""},
    {"Import Data", ""},
    {"Open Session File", ""},
    {"Settings", ""},
    {"Content", ""},
    {"Show Log", ""},
    {"Open Exception File", ""},
    {"Homepage", ""},
    {"Support Email", ""},
    {"Check Update", ""},
    {"About Corvina", ""},
    {"Exit", ""},
    {"&Arrange", ""},
    {"&Cascade", ""},
    {"C&lose", ""},
    {"&Minimize All", ""},
    {"Tile &Horizontally", ""},
    {"&Tile Vertically", ""},
}};

}  // namespace

const TMainCommandInfo& TMainFormCommands::Info(TMainCommand command) {
  // The enumerator's value is its row: Logoff is 1, so it gets the second row, caption "Logoff".
  return kInfos[static_cast<std::size_t>(command)];
}

bool TMainFormCommands::IsEnabled(TMainCommand command, const TMainFormState& state) {
  switch (command) {
    case TMainCommand::Logon:
      // Logon is the only command enabled just while logged off.
      return !state.LoggedOn;
    case TMainCommand::Logoff:
    case TMainCommand::ImportFromFile:
    case TMainCommand::ImportFromFolder:
    case TMainCommand::SqlQuery:
    case TMainCommand::OpenSqlFile:
    case TMainCommand::LoadFileSession:
    case TMainCommand::LoadFolderSession:
    case TMainCommand::CreateBatchFile:
    case TMainCommand::SelectTask:
    case TMainCommand::ImportData:
    case TMainCommand::OpenSessionFile:
      // These commands need an open destination connection.
      return state.LoggedOn;
    case TMainCommand::Homepage:
      return state.HasHomepage;
    case TMainCommand::SupportEmail:
      return state.HasSupportMail;
    case TMainCommand::WindowArrange:
    case TMainCommand::WindowCascade:
    case TMainCommand::WindowClose:
    case TMainCommand::WindowMinimizeAll:
    case TMainCommand::WindowTileHorizontally:
    case TMainCommand::WindowTileVertically:
      // A ChildCount of 0 or below disables every window command.
      return state.ChildCount > 0;
    case TMainCommand::DatabaseInformation:
    case TMainCommand::ScheduledTasks:
    case TMainCommand::Settings:
    case TMainCommand::Content:
    case TMainCommand::ShowLog:
    case TMainCommand::OpenExceptionFile:
    case TMainCommand::CheckUpdate:
    case TMainCommand::About:
    case TMainCommand::Exit:
      // Available whether logged on or not.
      return true;
  }
  // Every enumerator has its case above, so only a value cast from outside the enum gets here.
  return false;
}

const TSessionFileKind& SessionFileKindOf(TMainCommand command) {
  // Function-local statics are built once, on the first call, and returned by reference, so their
  // pointers stay valid for the program's lifetime.
  static const TSessionFileKind kFile{"Load File Session", "Load File Session(*.ldr)|*.ldr", "ldr", "TxtToTable",
                                      "FileSessionList"};
  static const TSessionFileKind kFolder{"Load Folder Session", "Load Folder Session(*.ldm)|*.ldm", "ldm",
                                        "TxtSetToTable", "FolderSessionList"};
  // Any command other than LoadFolderSession, even an unrelated one, gets the file kind.
  return command == TMainCommand::LoadFolderSession ? kFolder : kFile;
}

}  // namespace corvina
