/*
 * Checks that ReadScriptFile turns file bytes into UTF-8 text. A byte-order mark is honoured and
 * stripped first, and valid UTF-8 is kept as is. Other bytes are converted from the code page,
 * with CRLF line ends kept. A missing file throws an Error whose message starts with the quoted
 * path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "platform/ScriptFile.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

TEST(ScriptFileTest, MarksThenUtf8ThenTheCodePage) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // The UTF-16LE row is built with an explicit length of 12 because its bytes contain NULs, and a
  // plain string literal would end at the first one.
  const Case cases[] = {
      {"Utf8", "select 'caf\xC3\xA9 \xF0\x9F\x98\x80';", "select 'caf\xC3\xA9 \xF0\x9F\x98\x80';"},
      {"Utf8Mark", "\xEF\xBB\xBFselect 1;", "select 1;"},
      {"Utf16LeMark", std::string("\xFF\xFEs\0e\0l\0 \0\xE9\0", 12), "sel \xC3\xA9"},
      {"Windows1252", "select 'caf\xE9';\r\nselect 2;", "select 'caf\xC3\xA9';\r\nselect 2;"},
  };
  test::TempDir dir;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Every case writes to the same s.sql, so each row overwrites the previous file before it is
    // read.
    EXPECT_EQ(ReadScriptFile(dir.Write("s.sql", row.bytes)), row.text);
  }
  EXPECT_THAT(
      [&] { ReadScriptFile(dir.File("missing.sql")); },
      ::testing::ThrowsMessage<Error>(::testing::StartsWith("Cannot open SQL file \"" + dir.File("missing.sql"))));
}

}  // namespace
}  // namespace corvina
