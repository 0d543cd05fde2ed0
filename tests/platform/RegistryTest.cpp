/*
 * Checks TRegistry, which keeps HKEY_CURRENT_USER keys in a text file in the Windows registry
 * editor format. Separate objects and processes see each other's writes, and key and value names
 * match without regard to case. The file has mode 0600 in a 0700 folder, and a write replaces a
 * symbolic link rather than following it. A file that does not parse makes both reads and writes
 * throw an Error naming the file and line, and the file stays as it was.
 */
#include "platform/Registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Errors.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr const char* kKey = "Software\\Velmoran\\Corvina";

TEST(TRegistry, WritesAndReadsBackInRegeditSyntax) {
  test::TempDir dir;
  TRegistry reg;
  // The default file lies under HOME's config folder, which TempDir redirects.
  EXPECT_EQ(reg.FilePath(), dir.Path() + "/home/.config/Velmoran/registry.reg");
  reg.WriteString(kKey, "NotShowLaunch", "-1");
  reg.WriteString("Software\\Velmoran\\Corvina\\FileSessionList", "File1", "C:\\data\\a \"b\".ldr");
  reg.WriteString(kKey, "Multi", "one\r\ntwo \xE2\x82\xAC");
  reg.WriteString(kKey, "", "default");
  // Names match without regard to case, so this replaces the value but keeps the first spelling.
  reg.WriteString(kKey, "notshowlaunch", "0");  // same value, other case
  // Plain text is quoted, with backslash and quote escaped. Text holding a line break is stored as
  // hex(1) UTF-16LE bytes ending in a two-byte zero. The empty name is written as @, and each key
  // block ends with a blank line.
  EXPECT_EQ(test::TempDir::Read(reg.FilePath()),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software\\Velmoran\\Corvina]\n"
            "\"NotShowLaunch\"=\"0\"\n"
            "\"Multi\"=hex(1):6f,00,6e,00,65,00,0d,00,0a,00,74,00,77,00,6f,00,20,00,ac,20,00,00\n"
            "@=\"default\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Velmoran\\Corvina\\FileSessionList]\n"
            "\"File1\"=\"C:\\\\data\\\\a \\\"b\\\".ldr\"\n\n");
  TRegistry again(reg.FilePath());
  EXPECT_EQ(again.ReadString("software\\velmoran\\corvina", "NOTSHOWLAUNCH"), "0");
  EXPECT_EQ(again.ReadString(kKey, "Multi"), "one\r\ntwo \xE2\x82\xAC");
  EXPECT_EQ(again.ReadString(kKey, ""), "default");
  EXPECT_EQ(again.ReadString(std::string(kKey) + "\\FileSessionList", "File1"), "C:\\data\\a \"b\".ldr");
  EXPECT_THAT(again.ValueNames(kKey), ElementsAre("NotShowLaunch", "Multi", ""));
  // The parent key has no block of its own, yet it is listed as holding one subkey.
  EXPECT_THAT(again.SubKeyNames("Software\\Velmoran"), ElementsAre("Corvina"));
  EXPECT_THAT(again.SubKeyNames(kKey), ElementsAre("FileSessionList"));
}

TEST(TRegistry, FileIsPrivate) {
  test::TempDir dir;
  TRegistry reg;
  reg.WriteString(kKey, "Password", "secret");
  struct stat st {};
  ASSERT_EQ(stat(reg.FilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir.Path() + "/home/.config/Velmoran").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TRegistry, ReadCreatesMissingKeyAndEmptyValue) {
  test::TempDir dir;
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists(kKey));
  // Reading a missing value creates the key, its parents and an empty value, and saves them to the
  // file.
  EXPECT_EQ(reg.ReadString(kKey, "NotShowLaunch"), "");
  EXPECT_TRUE(reg.KeyExists(kKey));
  EXPECT_TRUE(reg.KeyExists("Software\\Velmoran"));
  EXPECT_TRUE(reg.ValueExists(kKey, "NotShowLaunch"));
  EXPECT_FALSE(reg.ValueExists(kKey, "Other"));
  EXPECT_THAT(test::TempDir::Read(reg.FilePath()),
              testing::HasSubstr("[HKEY_CURRENT_USER\\Software\\Velmoran\\Corvina]\n\"NotShowLaunch\"=\"\"\n"));
}

TEST(TRegistry, TwoObjectsOnOneFileSeeEachOthersWrites) {
  test::TempDir dir;
  TRegistry first, second;
  // Neither object works from a stale copy: each read sees the other's latest write.
  first.WriteString(kKey, "A", "1");
  EXPECT_EQ(second.ReadString(kKey, "A"), "1");
  second.WriteString(kKey, "B", "2");
  first.WriteString(kKey, "A", "3");
  EXPECT_EQ(second.ReadString(kKey, "A"), "3");
  EXPECT_EQ(first.ReadString(kKey, "B"), "2");
}

TEST(TRegistry, ConcurrentProcessesLoseNoWrite) {
  test::TempDir dir;
  TRegistry reg;
  constexpr int kProcesses = 3, kWrites = 20;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // Each child writes through its own object and leaves with _exit, which skips the exit
    // handlers it shares with the parent. 3 children of 20 writes each must leave 60 distinct
    // names.
    if (pid == 0) {
      try {
        TRegistry mine;
        for (int i = 0; i < kWrites; ++i) mine.WriteString(kKey, "P" + std::to_string(p) + "_" + std::to_string(i), "x");
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(reg.ValueNames(kKey).size(), static_cast<std::size_t>(kProcesses * kWrites));
}

TEST(TRegistry, DeletesValuesAndKeysWithSubkeys) {
  test::TempDir dir;
  TRegistry reg;
  reg.WriteString(kKey, "A", "1");
  reg.WriteString(kKey, "B", "2");
  reg.WriteString(std::string(kKey) + "\\SqlFileList", "F1", "x.sql");
  reg.WriteString("Software\\Velmoran\\CorvinaOther", "C", "3");
  // Value names match without regard to case.
  reg.DeleteValue(kKey, "a");
  EXPECT_THAT(reg.ValueNames(kKey), ElementsAre("B"));
  // Deleting a key takes its subkeys, but not a sibling whose name merely starts the same.
  reg.DeleteKey(kKey);
  EXPECT_FALSE(reg.KeyExists(kKey));
  EXPECT_FALSE(reg.KeyExists(std::string(kKey) + "\\SqlFileList"));
  EXPECT_EQ(reg.ReadString("Software\\Velmoran\\CorvinaOther", "C"), "3");
}

TEST(TRegistry, ReadsOtherValueTypesAndKeepsThem) {
  test::TempDir dir;
  const std::string text =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
      "; comment\r\n"
      "[HKEY_CURRENT_USER\\Software\\X]\r\n"
      "\"D\"=dword:0000002a\r\n"
      "\"E\"=hex(2):25,00,41,00,\\\r\n"
      "  25,00,00,00\r\n"
      "\"B\"=hex:01,02\r\n";
  // A dword reads as its decimal text (0x2a gives 42). hex(2) reads as its UTF-16LE text with no
  // expansion, and plain hex reads as empty.
  TRegistry reg(dir.Write("r.reg", text));
  EXPECT_EQ(reg.ReadString("Software\\X", "D"), "42");
  EXPECT_EQ(reg.ReadString("Software\\X", "E"), "%A%");
  EXPECT_EQ(reg.ReadString("Software\\X", "B"), "");
  // Rewriting drops the mark, the comment and the CRLF line ends and joins the continued hex line,
  // while keeping each value's type.
  reg.WriteString("Software\\X", "S", "s");
  EXPECT_EQ(test::TempDir::Read(reg.FilePath()),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software\\X]\n"
            "\"D\"=dword:0000002a\n"
            "\"E\"=hex(2):25,00,41,00,25,00,00,00\n"
            "\"B\"=hex:01,02\n"
            "\"S\"=\"s\"\n\n");
}

TEST(TRegistry, CorruptFileNamesFileAndLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // after the file name
  };
  const std::string head = "Windows Registry Editor Version 5.00\n\n";
  const Case cases[] = {
      {"NotRegistry", "hello\n", "line 1: not a registry file (first line is not \"Windows Registry Editor Version 5.00\")"},
      {"TruncatedString", head + "[HKEY_CURRENT_USER\\S]\n\"A\"=\"abc", "line 4: text without closing quote"},
      {"TruncatedHex", head + "[HKEY_CURRENT_USER\\S]\n\"A\"=hex(1):41,00,\\\n", "line 4: value cut off at the end of the file"},
      {"NotUtf8", head + "[HKEY_CURRENT_USER\\S]\n\"A\"=\"\xE4\"\n", "line 4: not UTF-8 text"},
      {"ValueOutsideKey", head + "\"A\"=\"1\"\n", "line 3: value outside a key"},
      {"OpenKeyName", head + "[HKEY_CURRENT_USER\\S\n", "line 3: key name without closing ']'"},
      {"OtherHive", head + "[HKEY_LOCAL_MACHINE\\S]\n", "line 3: key outside HKEY_CURRENT_USER"},
      {"UnknownType", head + "[HKEY_CURRENT_USER\\S]\n\"A\"=qword:1\n", "line 4: unknown value type"},
      {"NoEquals", head + "[HKEY_CURRENT_USER\\S]\n\"A\" \"1\"\n", "line 4: '=' missing after the value name"},
      {"Binary", std::string("\0\x01\x02", 3), "line 1: not a registry file (first line is not \"Windows Registry Editor Version 5.00\")"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("bad.reg", c.text);
    TRegistry reg(path);
    const std::string expected = "Cannot read registry file \"" + path + "\", " + c.message;
    // A write fails with the same read message, so the bad file is reported before anything could
    // be written.
    EXPECT_THAT([&] { reg.ReadString("S", "A"); }, ThrowsMessage<Error>(StrEq(expected)));
    EXPECT_THAT([&] { reg.WriteString("S", "A", "x"); }, ThrowsMessage<Error>(StrEq(expected)));
    EXPECT_EQ(test::TempDir::Read(path), c.text);  // never overwritten
  }
}

TEST(TRegistry, EmptyFileReadsAsEmptyRegistry) {
  test::TempDir dir;
  // An empty file is an empty registry, not a parse error, and the read still creates the value.
  TRegistry reg(dir.Write("empty.reg", ""));
  EXPECT_FALSE(reg.KeyExists(kKey));
  EXPECT_EQ(reg.ReadString(kKey, "A"), "");
  EXPECT_TRUE(reg.ValueExists(kKey, "A"));
}

TEST(TRegistry, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  test::TempDir dir;
  const std::string target = dir.Write("elsewhere.txt", "keep me");
  const std::string link = dir.File("link.reg");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // Reading follows the link to a file that is not a registry file. A write through a dangling
  // link puts a regular file in the link's place and neither touches the old target nor creates
  // the missing one.
  TRegistry reg(link);
  EXPECT_THROW(reg.ReadString(kKey, "A"), Error);  // the link's target is not a registry file
  unlink(link.c_str());
  ASSERT_EQ(symlink(dir.File("missing.reg").c_str(), link.c_str()), 0);
  reg.WriteString(kKey, "A", "1");
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(test::TempDir::Read(target), "keep me");
  EXPECT_NE(access(dir.File("missing.reg").c_str(), F_OK), 0);
}

TEST(TRegistry, NonUtf8TextIsRefused) {
  test::TempDir dir;
  TRegistry reg;
  // Text that is not UTF-8 is refused with an error naming the value.
  EXPECT_THAT([&] { reg.WriteString(kKey, "A", "\xE4"); },
              ThrowsMessage<Error>(StrEq("Cannot write registry file \"" + reg.FilePath() +
                                         "\": the value of \"A\" is not UTF-8 text")));
}

}  // namespace
}  // namespace corvina
