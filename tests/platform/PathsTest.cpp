/*
 * Checks TPaths, which builds the per-user folders from HOME and the XDG variables that TempDir
 * points into its own folder. Relative or unset XDG values fall back to the HOME defaults. The
 * user data folder is created with mode 0700, and its paths end in a slash. The documents folder
 * comes from user-dirs.dirs.
 */
#include "platform/Paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/Errors.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Returns the permission bits, or 0 when the path cannot be stat'ed.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
}

TEST(TPaths, FoldersFollowTheXdgVariables) {
  test::TempDir dir;
  const std::string home = dir.Path() + "/home";
  EXPECT_EQ(TPaths::AppDataFolder(), home + "/.local/share");
  EXPECT_EQ(TPaths::ConfigFolder(), home + "/.config");
  EXPECT_EQ(TPaths::RegistryFile(), home + "/.config/Velmoran/registry.reg");
  // An unset data variable and a relative config variable both lead back to the HOME defaults.
  unsetenv("XDG_DATA_HOME");
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(TPaths::AppDataFolder(), home + "/.local/share");
  EXPECT_EQ(TPaths::ConfigFolder(), home + "/.config");
}

TEST(TPaths, UserDataFolderIsCreatedPrivate) {
  test::TempDir dir;
  const std::string expected = dir.Path() + "/home/.local/share/Corvina/";
  EXPECT_EQ(TPaths::UserDataFolder(), expected);
  EXPECT_EQ(ModeOf(expected), 0700u);
  EXPECT_EQ(TPaths::ConfigIniFile(), expected + "config.ini");
  EXPECT_EQ(TPaths::ExceptionLogFile(), expected + "exception.log");
  EXPECT_EQ(TPaths::AppDataSubFolder("other"), dir.Path() + "/home/.local/share/other/");
}

TEST(TPaths, FolderThatCannotBeCreatedNamesIt) {
  test::TempDir dir;
  dir.Write("file", "x");
  // A file at the data path makes folder creation fail, and the error names the folder.
  setenv("XDG_DATA_HOME", dir.File("file").c_str(), 1);  // a file where a folder should be
  EXPECT_THAT([] { TPaths::UserDataFolder(); },
              ThrowsMessage<Error>(StrEq("Cannot create \"" + dir.File("file") + "/Corvina\"")));
}

TEST(TPaths, DocumentsFolderFromUserDirs) {
  struct Case {
    const char* name;
    const char* userDirs;  // nullptr: no file
    const char* expected;  // relative to HOME
  };
  // $HOME is expanded, escaped quotes are unescaped and a trailing slash is dropped. An unquoted
  // value is malformed and gives the default.
  const Case cases[] = {
      {"NoFile", nullptr, "/Documents"},
      {"HomeRelative", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       "/Dokumente"},
      {"Escaped", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"/\"\n", "/My \"Docs\""},
      {"Malformed", "XDG_DOCUMENTS_DIR=$HOME/x\n", "/Documents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    if (c.userDirs != nullptr) dir.Write("home/.config/user-dirs.dirs", c.userDirs);
    EXPECT_EQ(TPaths::DocumentsFolder(), dir.Path() + "/home" + c.expected);
  }
  test::TempDir dir;
  dir.Write("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  // An absolute path is used as written.
  EXPECT_EQ(TPaths::DocumentsFolder(), "/srv/docs");
}

}  // namespace
}  // namespace corvina
