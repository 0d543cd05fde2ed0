/*
 * Tests the main form's plain rules: which command is enabled in each state, the command texts,
 * which tab to activate after a close, tab renaming, when to show the start dialog, and turning
 * the program's file filters into Qt filters. Each rule is a pure function, checked against tables
 * of cases.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/workspace/logic/FileChooser.h"
#include "ui/workspace/logic/MainFormCommands.h"
#include "ui/workspace/logic/PagerRules.h"

namespace corvina {
namespace {

TEST(TMainFormCommands, EnabledByState) {
  const TMainFormState off{};
  // The three states are logged off, logged on with no children, and logged on with two children
  // and the last two flags set.
  const TMainFormState on{true, 0, false, false};
  const TMainFormState withChild{true, 2, true, true};
  const struct {
    TMainCommand command;
    bool loggedOff, loggedOn, withChildAndAddresses;
  } rows[] = {
      {TMainCommand::Logon, true, false, false},
      {TMainCommand::Logoff, false, true, true},
      {TMainCommand::ImportFromFile, false, true, true},
      {TMainCommand::ImportFromFolder, false, true, true},
      {TMainCommand::SqlQuery, false, true, true},
      {TMainCommand::OpenSqlFile, false, true, true},
      {TMainCommand::LoadFileSession, false, true, true},
      {TMainCommand::LoadFolderSession, false, true, true},
      {TMainCommand::CreateBatchFile, false, true, true},
      {TMainCommand::SelectTask, false, true, true},
      {TMainCommand::ImportData, false, true, true},
      {TMainCommand::OpenSessionFile, false, true, true},
      {TMainCommand::DatabaseInformation, true, true, true},
      {TMainCommand::ScheduledTasks, true, true, true},
      {TMainCommand::Settings, true, true, true},
      {TMainCommand::ShowLog, true, true, true},
      {TMainCommand::About, true, true, true},
      {TMainCommand::Exit, true, true, true},
      {TMainCommand::Homepage, false, false, true},
      {TMainCommand::SupportEmail, false, false, true},
      {TMainCommand::WindowCascade, false, false, true},
      {TMainCommand::WindowTileVertically, false, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(TMainFormCommands::Info(row.command).Caption);
    EXPECT_EQ(TMainFormCommands::IsEnabled(row.command, off), row.loggedOff);
    EXPECT_EQ(TMainFormCommands::IsEnabled(row.command, on), row.loggedOn);
    EXPECT_EQ(TMainFormCommands::IsEnabled(row.command, withChild), row.withChildAndAddresses);
  }
  EXPECT_STREQ(TMainFormCommands::Info(TMainCommand::ImportFromFile).Hint, "Wizard - Import From File");
  EXPECT_STREQ(TMainFormCommands::Info(TMainCommand::LoadFolderSession).Hint, "Load Folder Session");
  EXPECT_STREQ(TMainFormCommands::Info(TMainCommand::About).Caption, "About Corvina");
}

// Arguments are the removed index and the number of tabs left. With no tabs left there is no
// index. Removing index 0 picks the last tab (remaining - 1); any other removal picks the tab
// before it (removed - 1).
TEST(TPagerRules, TabAfterClose) {
  const struct {
    const char* name;
    int removed, remaining;
    std::optional<int> expected;
  } rows[] = {
      {"the only child", 0, 0, std::nullopt},
      {"the first of three: the last one", 0, 2, 1},
      {"the second of three: the one before", 1, 2, 0},
      {"the last of three: the one before", 2, 2, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TPagerRules::TabAfterClose(row.removed, row.remaining), row.expected);
  }
}

// Blank or empty text gives nothing, so the caption stays; any other text is kept with its spaces.
TEST(TPagerRules, RenameKeepsTheNameAsTypedUnlessBlank) {
  EXPECT_EQ(TPagerRules::RenamedCaption("   "), std::nullopt);
  EXPECT_EQ(TPagerRules::RenamedCaption(""), std::nullopt);
  EXPECT_EQ(TPagerRules::RenamedCaption(" a "), " a ");
}

// The dialog shows only when all three hold: connected, wanted and not yet shown.
TEST(ShouldShowStartDialog, OnlyConnectedWantedAndNotYetShown) {
  EXPECT_TRUE(ShouldShowStartDialog(true, true, false));
  EXPECT_FALSE(ShouldShowStartDialog(false, true, false));
  EXPECT_FALSE(ShouldShowStartDialog(true, false, false));
  EXPECT_FALSE(ShouldShowStartDialog(true, true, true));
}

// The program's filters are name|pattern pairs. Patterns split by ';' are joined by spaces and
// added after the name, unless the name already ends with them. The pairs are then joined by ";;",
// and an empty filter stays empty.
TEST(TFileChooser, FiltersOfTheProgramBecomeQtFilters) {
  const struct {
    const char* given;
    const char* expected;
  } rows[] = {
      {"Sql File (*.sql)|*.sql", "Sql File (*.sql)"},
      {"Load File Session(*.ldr)|*.ldr", "Load File Session(*.ldr)"},
      {"Text|*.txt;*.csv|All|*.*", "Text (*.txt *.csv);;All (*.*)"},
      {"", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.given);
    EXPECT_EQ(TFileChooser::QtFilter(row.given), row.expected);
  }
}

}  // namespace
}  // namespace corvina
