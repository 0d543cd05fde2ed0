#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvina {

// Text decoding of the system. Core text is UTF-8; "Ansi" input is decided line by line: a line
// of valid UTF-8 reads as UTF-8, any other line through the legacy code page named by config.ini
// (section "Platform", key "AnsiCodePage", a Windows code page number, default 1252). Single-byte
// code pages decode through a table (1252 built in, others filled once from iconv), multi-byte
// ones through iconv. Bytes that do not decode become U+FFFD.
class TCodec {
 public:
  static constexpr std::int32_t kDefaultAnsiCodePage = 1252;

  // An unknown code page falls back to 1252 (logged).
  explicit TCodec(std::int32_t codePage);
  ~TCodec();
  TCodec(const TCodec&) = delete;
  TCodec& operator=(const TCodec&) = delete;

  // The process-wide codec of the configured code page, read from config.ini on first use.
  // The reference stays valid for the life of the process.
  static const TCodec& Ansi();
  // Replaces the process-wide code page (settings dialog, tests); earlier references stay valid.
  static void SetAnsiCodePage(std::int32_t codePage);
  static std::int32_t ConfiguredAnsiCodePage();

  std::int32_t CodePage() const { return FCodePage; }
  // Lead and trail bytes (932, 936, 949, 950, ...): such text often holds byte pairs that happen
  // to be valid UTF-8, so it is never read as UTF-8 with bad bytes.
  bool IsMultiByte() const { return FMultiByte; }

  // Legacy code-page bytes to UTF-8 (out is replaced).
  void DecodeLegacy(std::string_view bytes, std::string& out) const;
  // One line of "Ansi" or "UTF-8" text: valid UTF-8 is returned as it is (no copy); otherwise a
  // line that holds no valid multi-byte UTF-8 sequence goes through the legacy code page, and
  // any other line keeps its UTF-8 with only the bad bytes replaced. "Ansi" text under a
  // multi-byte code page always takes the code page when it is not valid UTF-8. The result is
  // bytes itself or out.
  std::string_view DecodeLine(std::string_view bytes, std::string& out, bool declaredUtf8 = false) const;

  static bool IsValidUtf8(std::string_view bytes);
  // Length of the longest prefix that is valid UTF-8 (a sequence cut by the end is not).
  static std::size_t ValidUtf8Prefix(std::string_view bytes);
  // Bad bytes become U+FFFD, everything else stays (out is replaced).
  static void DecodeUtf8Lenient(std::string_view bytes, std::string& out);
  // UTF-16 to UTF-8 by hand: surrogate pairs joined, a lone surrogate or an odd last byte as
  // U+FFFD (out is replaced).
  static void DecodeUtf16(std::string_view bytes, bool bigEndian, std::string& out);
  // UTF-8 to UTF-16 (bad bytes as U+FFFD), appended to out.
  static void AppendUtf16(std::string_view utf8, bool bigEndian, std::string& out);
  static void AppendUtf8(char32_t codePoint, std::string& out);

 private:
  struct TIconv;

  std::int32_t FCodePage;
  bool FMultiByte = false;
  // Single-byte code pages: the UTF-8 form of each byte (up to 3 bytes, length in [3]).
  char FTable[256][4] = {};
  std::unique_ptr<TIconv> FIconv;  // multi-byte code pages
};

}  // namespace corvina
