/*
 * Checks TPasswordScrambler, which is built from a five-digit key constant, and the free
 * EncryptPassword and DecryptPassword, which read the constant from config.ini. Encrypt yields
 * uppercase hex in 16-digit blocks, each one eight-byte DES block, and Decrypt inverts it. Known
 * answers pin the byte layout, including how characters up to and above U+00FF become bytes. Round
 * trips cover other kinds of text, and error tests pin the exact messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "db/PasswordScrambler.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Shared by the direct tests; the no-config case at the end expects the same ciphertext for
// "secret", so this equals the built-in default.
constexpr const char* kKey = "27183";

// Expected values computed independently (MD5 and single DES in ECB mode from another library).
TEST(TPasswordScrambler, DerivesTheDesKeyFromTheMd5OfFiveUtf16Bytes) {
  EXPECT_EQ(TPasswordScrambler(kKey).DesKey(), "503CCB49");
}

struct KnownAnswer {
  const char* name;
  std::string plain;
  std::string hex;
};

// Each row is checked in both directions, so a right encryption cannot hide a wrong decryption;
// the empty password maps to the empty string.
TEST(TPasswordScrambler, MatchesKnownAnswers) {
  const KnownAnswer rows[] = {
      {"empty", "", ""},
      {"ascii_padded", "secret", "C230F834679D69E9"},
      {"one_full_block", "12345678", "836995A814D40A9F"},
      // U+00E4 is scrambled as the single byte E4, as older files hold it.
      {"latin1_one_byte_per_char", "p\xC3\xA4sswort", "0A4F7804574DBA53"},
      // Above U+00FF the UTF-8 bytes are scrambled.
      {"cyrillic_as_utf8", "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", "BDE019FC7278080966688F4F74201E6E"},
  };
  const TPasswordScrambler scrambler(kKey);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(scrambler.Encrypt(row.plain), row.hex);
    EXPECT_EQ(scrambler.Decrypt(row.hex), row.plain);
  }
}

// Lengths 1, 7 and 9 cover a short block, one byte short of a full block and one byte past it; the
// inner NUL row shows that only a trailing NUL is refused.
TEST(TPasswordScrambler, RoundTripsPasswordsOfEveryKind) {
  const std::string rows[] = {"a",
                              "1234567",
                              "123456789",
                              "with blank and \"quotes\"",
                              "caf\xC3\xA9 \xC3\xBF",
                              "\xE5\xAF\x86\xE7\xA0\x81",
                              "mixed \xC3\xA9 and \xE2\x82\xAC",
                              "emoji \xF0\x9F\x94\x91",
                              std::string("inner\0nul", 9)};
  const TPasswordScrambler scrambler(kKey);
  for (const auto& row : rows) {
    SCOPED_TRACE(row);
    EXPECT_EQ(scrambler.Decrypt(scrambler.Encrypt(row)), row);
  }
}

// Decrypt reads only whole 16-digit blocks and drops one trailing digit or four extra digits;
// lower-case digits read as upper-case ones.
TEST(TPasswordScrambler, DecryptAcceptsLowerCaseAndIgnoresAnOddLastDigitAndAPartialBlock) {
  const TPasswordScrambler scrambler(kKey);
  EXPECT_EQ(scrambler.Decrypt("c2e641f6db693788"), "secret");
  EXPECT_EQ(scrambler.Decrypt("C2AB92D8E0090465A"), "secret");
  EXPECT_EQ(scrambler.Decrypt("C29CBCB31BCBFE70B9C0"), "secret");
}

TEST(TPasswordScrambler, DecryptReadsBytesThatAreNotUtf8AsLatin1) {
  // A file written elsewhere may hold a password that is not valid UTF-8 once descrambled.
  const TPasswordScrambler scrambler(kKey);
  // Encrypt takes these bytes as given; descrambled they are not valid UTF-8, so Decrypt widens
  // each byte as Latin-1 and returns UTF-8.
  EXPECT_EQ(scrambler.Decrypt(scrambler.Encrypt("\xE9t\xE9")), "\xC3\xA9t\xC3\xA9");
}

TEST(TPasswordScrambler, RejectsWhatTheStoredFormatCannotHold) {
  const TPasswordScrambler scrambler(kKey);
  // Only a final NUL is refused; the inner NUL above round-trips.
  EXPECT_THAT([&] { scrambler.Encrypt(std::string("abc\0", 4)); },
              ThrowsMessage<Error>(StrEq("Error: the last char is NULL char.")));
  // A non-hex digit inside an otherwise valid block, or a blank, raises the same message.
  EXPECT_THAT([&] { scrambler.Decrypt("C2CA2257B21633G3"); }, ThrowsMessage<Error>(StrEq("Error: not a Hex String")));
  EXPECT_THAT([&] { scrambler.Decrypt("C2 A"); }, ThrowsMessage<Error>(StrEq("Error: not a Hex String")));
}

TEST(TPasswordScrambler, KeyConstantMustBeFiveDigits) {
  // Empty, four digits, six digits, a letter and a leading blank are each refused; only exactly
  // five decimal digits pass.
  for (const char* bad : {"", "1234", "123456", "12a45", " 1234"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TPasswordScrambler{bad}, Error);
  }
}

TEST(TPasswordScrambler, ReadsTheConstantFromConfigIni) {
  test::TempDir dir;
  EXPECT_EQ(EncryptPassword("secret"), "C230F834679D69E9");  // no config.ini: the default

  dir.Write("home/.local/share/Corvina/config.ini", "[Logon]\r\nPasswordKey=12345\r\n");
  // The constant is read anew on each call: this call sees the file written after the first call.
  const std::string other = EncryptPassword("secret");
  EXPECT_NE(other, "C230F834679D69E9");
  // The configured constant replaces the default and gives the same text as a scrambler built from
  // it.
  EXPECT_EQ(other, TPasswordScrambler("12345").Encrypt("secret"));
  EXPECT_EQ(DecryptPassword(other), "secret");
}

TEST(TPasswordScrambler, ABadConfiguredConstantNamesTheFile) {
  test::TempDir dir;
  dir.Write("home/.local/share/Corvina/config.ini", "[Logon]\r\nPasswordKey=abc\r\n");
  // The message names the file in double quotes, then the section and the key.
  EXPECT_THAT([] { EncryptPassword("secret"); },
              ThrowsMessage<Error>(HasSubstr("\"" + TPaths::ConfigIniFile() + "\", section [Logon], key PasswordKey")));
}

}  // namespace
}  // namespace corvina
