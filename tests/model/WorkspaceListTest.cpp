/*
 * Checks TWorkspaceList. SplitLines turns text into one entry per line, with no trimming and no
 * comment handling. ReadFile picks the text encoding from a leading byte-order mark, or else falls
 * back to a legacy code page, and then splits the text. A missing file raises Error naming the
 * path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Errors.h"
#include "model/SessionFiles.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using TLines = std::vector<std::string>;

// CRLF, LF and a lone CR each end a line. A break at the very end adds no empty entry, so "a\n\n"
// gives two entries, not three.
TEST(TWorkspaceList, EveryLineIsAPathAsItStands) {
  struct Row {
    const char* name;
    std::string text;
    TLines expected;
  } rows[] = {
      {"empty file", "", {}},
      {"one line without break", "/s/a.ldr", {"/s/a.ldr"}},
      {"break at the end adds no line", "/s/a.ldr\r\n", {"/s/a.ldr"}},
      {"blank lines kept", "/s/a.ldr\r\n\r\n/s/b.ldm\r\n", {"/s/a.ldr", "", "/s/b.ldm"}},
      {"a blank line at the end", "/s/a.ldr\n\n", {"/s/a.ldr", ""}},
      {"only a break", "\n", {""}},
      {"line feeds and lone returns", "a\nb\rc", {"a", "b", "c"}},
      {"blanks and quotes stay", " /s/my file.ldr \t\r\n\"/s/q.ldr\"", {" /s/my file.ldr \t", "\"/s/q.ldr\""}},
      {"no comments", "# /s/a.ldr\r\n; x", {"# /s/a.ldr", "; x"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TWorkspaceList::SplitLines(row.text), row.expected);
  }
}

TEST(TWorkspaceList, ReadsMarkedFiles) {
  test::TempDir dir;
  EXPECT_EQ(TWorkspaceList::ReadFile(dir.Write("u8.txt", "\xEF\xBB\xBF/s/ä.ldr\r\n/s/b.ldr")),
            (TLines{"/s/ä.ldr", "/s/b.ldr"}));
  std::string utf16 = "\xFF\xFE";
  // Builds UTF-16LE after the FF FE mark by following each ASCII byte with a zero byte.
  for (const char c : std::string("/s/a.ldr\r\n\r\n/s/b.ldm\r\n")) utf16 += std::string{c, '\0'};
  EXPECT_EQ(TWorkspaceList::ReadFile(dir.Write("u16.txt", utf16)), (TLines{"/s/a.ldr", "", "/s/b.ldm"}));
  // Windows-1252 text (no valid UTF-8) through the legacy code page.
  EXPECT_EQ(TWorkspaceList::ReadFile(dir.Write("ansi.txt", "/s/M\xFCller.ldr\r\n")), (TLines{"/s/Müller.ldr"}));
}

TEST(TWorkspaceList, MissingFileNamesItself) {
  test::TempDir dir;
  const std::string path = dir.File("none.txt");
  EXPECT_THAT([&] { TWorkspaceList::ReadFile(path); },
              ThrowsMessage<Error>(StrEq("Cannot read workspace file \"" + path + "\": No such file or directory")));
}

}  // namespace
}  // namespace corvina
