/*
 * Checks TCodec, which turns legacy code-page bytes and UTF-16 into UTF-8, and UTF-8 back into
 * UTF-16. A codec is built for one code page and falls back to 1252 when the page is unknown.
 * DecodeLine chooses between keeping a line as UTF-8 and decoding it through the code page. Static
 * helpers validate UTF-8 and convert UTF-16 in both directions, and the process-wide ANSI codec
 * comes from config.ini or SetAnsiCodePage.
 */
#include "platform/Codec.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"

namespace corvina {
namespace {

std::string Legacy(std::int32_t codePage, std::string_view bytes) {
  const TCodec codec(codePage);
  std::string out;
  codec.DecodeLegacy(bytes, out);
  return out;
}

// Each 1252 byte maps to one code point. A byte the table leaves undefined, such as 0x81, becomes
// the control code point of the same value, and NUL passes through.
TEST(TCodec, Windows1252Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"\x80", "\xE2\x82\xAC"},          // euro sign
      {"\x9F", "\xC5\xB8"},              // Y with diaeresis
      {"\x81", "\xC2\x81"},              // undefined: the C1 control of the same value
      {"\xE9", "\xC3\xA9"},              // e acute
      {"\xFF", "\xC3\xBF"},
      {std::string("\0", 1), std::string("\0", 1)},
  };
  for (const auto& [bytes, utf8] : cases) EXPECT_EQ(Legacy(1252, bytes), utf8) << bytes;
}

TEST(TCodec, OtherCodePagesThroughIconv) {
  struct TCase {
    std::int32_t codePage;
    std::string bytes;
    std::string utf8;
    bool multiByte;
  };
  // multiByte marks the pages that can use two bytes per character. A byte the page cannot decode
  // becomes U+FFFD (EF BF BD), and the rest of the line still decodes.
  const TCase cases[] = {
      {1251, "\xC0\xFF", "\xD0\x90\xD1\x8F", false},           // Cyrillic A, ya
      {1250, "\x8A", "\xC5\xA0", false},                       // S caron
      {936, "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87", true},  // "zhong wen"
      {936, "a\xFF" "b", "a\xEF\xBF\xBD" "b", true},              // a byte that does not decode
      {932, "\x82\xA0", "\xE3\x81\x82", true},                  // hiragana a
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.codePage);
    const TCodec codec(c.codePage);
    EXPECT_EQ(codec.CodePage(), c.codePage);
    EXPECT_EQ(codec.IsMultiByte(), c.multiByte);
    std::string out;
    codec.DecodeLegacy(c.bytes, out);
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(TCodec, UnknownCodePageFallsBackTo1252) {
  const TCodec codec(98765);
  EXPECT_EQ(codec.CodePage(), 1252);
  std::string out;
  codec.DecodeLegacy("\x80", out);
  EXPECT_EQ(out, "\xE2\x82\xAC");
}

// Rejects overlong forms, surrogates, code points above U+10FFFF and sequences cut short. The last
// case puts the bad byte after eight ASCII bytes.
TEST(TCodec, IsValidUtf8) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"\xC0\x80", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xC3", false},              // cut short
      {"abcdefgh\xE9", false},      // after an ASCII run
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(TCodec::IsValidUtf8(bytes), valid) << bytes;
}

TEST(TCodec, DecodeLine) {
  struct TCase {
    const char* name;
    std::int32_t codePage;
    bool declaredUtf8;
    std::string bytes;
    std::string utf8;
  };
  // Valid UTF-8 is kept as it is. Invalid text with no valid multi-byte sequence goes through the
  // code page, even when declared UTF-8. Invalid text that holds such a sequence stays UTF-8, with
  // the bad byte replaced by U+FFFD. Under a multi-byte page, only the declared flag picks UTF-8.
  const TCase cases[] = {
      {"ValidUtf8AsIs", 1252, false, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"NoMultiByteSequenceIsLegacy", 1252, false, "caf\xE9", "caf\xC3\xA9"},
      {"MultiByteSequenceKeepsUtf8", 1252, false, "\xC3\xA9\x80", "\xC3\xA9\xEF\xBF\xBD"},
      {"DeclaredUtf8NoMultiByteIsLegacy", 1252, true, "caf\xE9", "caf\xC3\xA9"},
      // GBK pairs often look like UTF-8 pairs: "Ansi" under 936 takes the code page.
      {"MultiByteCodePageAnsi", 936, false, "\xC3\xA9\xC4\xE3", "\xE8\x8C\x85\xE4\xBD\xA0"},
      {"MultiByteCodePageDeclaredUtf8", 936, true, "\xC3\xA9\xFF", "\xC3\xA9\xEF\xBF\xBD"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TCodec codec(c.codePage);
    std::string out;
    EXPECT_EQ(codec.DecodeLine(c.bytes, out, c.declaredUtf8), c.utf8);
  }
}

// For a valid UTF-8 line, DecodeLine returns a view into the input itself rather than into out.
TEST(TCodec, ValidLineIsNotCopied) {
  const std::string line = "h\xC3\xA9llo";
  std::string out;
  EXPECT_EQ(TCodec(1252).DecodeLine(line, out).data(), line.data());
}

TEST(TCodec, Utf16) {
  struct TCase {
    const char* name;
    std::string le;
    std::string utf8;
  };
  const TCase cases[] = {
      {"Ascii", std::string("a\0b\0", 4), "ab"},
      {"TwoAndThreeBytes", std::string("\xE9\0\xAC\x20", 4), "\xC3\xA9\xE2\x82\xAC"},
      {"SurrogatePair", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
      {"LoneHighSurrogate", std::string("\x3D\xD8" "a\0", 4), "\xEF\xBF\xBD" "a"},
      {"LoneLowSurrogate", std::string("\x00\xDE", 2), "\xEF\xBF\xBD"},
      {"OddLastByte", std::string("a\0b", 3), "a\xEF\xBF\xBD"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string be;
    // Builds the big-endian form by swapping each byte pair, keeping an odd last byte last, so
    // both byte orders must yield the same text.
    for (std::size_t i = 0; i + 1 < c.le.size(); i += 2) be += std::string{c.le[i + 1], c.le[i]};
    if (c.le.size() % 2 != 0) be += c.le.back();
    std::string out;
    TCodec::DecodeUtf16(c.le, false, out);
    EXPECT_EQ(out, c.utf8);
    TCodec::DecodeUtf16(be, true, out);
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(TCodec, AppendUtf16RoundTrip) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  for (const bool big : {false, true}) {
    std::string bytes;
    TCodec::AppendUtf16(text, big, bytes);
    // a, e acute and the euro sign take one UTF-16 unit each and the four-byte character takes
    // two, so 5 units make 10 bytes.
    EXPECT_EQ(bytes.size(), 10U);
    std::string back;
    TCodec::DecodeUtf16(bytes, big, back);
    EXPECT_EQ(back, text);
  }
  std::string bad;
  // An invalid UTF-8 byte is written as U+FFFD, low byte first.
  TCodec::AppendUtf16("\xFF", false, bad);
  EXPECT_EQ(bad, "\xFD\xFF");
}

TEST(TCodec, CodePageFromConfigIni) {
  const test::TempDir dir;  // HOME and XDG folders point into it
  // Without config.ini the page is 1252. The setting is read again on each call, so writing the
  // file changes the next result.
  EXPECT_EQ(TCodec::ConfiguredAnsiCodePage(), 1252);
  dir.Write("home/.local/share/Corvina/config.ini", "[Platform]\r\nAnsiCodePage=1251\r\n");
  EXPECT_EQ(TCodec::ConfiguredAnsiCodePage(), 1251);
}

TEST(TCodec, SetAnsiCodePageKeepsEarlierReferencesValid) {
  // Replacing the ANSI codec keeps the earlier object alive, so a reference taken before still
  // reports its own page.
  TCodec::SetAnsiCodePage(1251);
  const TCodec& first = TCodec::Ansi();
  TCodec::SetAnsiCodePage(1252);
  EXPECT_EQ(first.CodePage(), 1251);
  EXPECT_EQ(TCodec::Ansi().CodePage(), 1252);
}

}  // namespace
}  // namespace corvina
