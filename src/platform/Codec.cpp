/*
 * Converts text bytes to UTF-8, and UTF-8 to UTF-16. A TCodec per code page decodes single-byte
 * text through a 256-entry table built once, from iconv or from the built-in high half for the
 * default code page. Multi-byte code pages use one iconv handle kept with its own mutex.
 * DecodeLine passes valid UTF-8 through untouched and otherwise chooses legacy or lenient UTF-8
 * decoding. Codecs are made on demand and cached by code page under a global mutex. Ansi returns
 * the current one, read from the config file on first use unless SetAnsiCodePage chose another.
 */
#include "platform/Codec.h"

#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "base/Log.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace corvina {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Windows-1252 bytes 80..9F; the five undefined ones map to the C1 control of the same value,
// as Windows itself decodes them.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Characters in these code pages can take more than one byte, so a per-byte table cannot decode
// them and they keep an iconv handle instead.
constexpr std::int32_t kMultiByteCodePages[] = {932, 936, 949, 950, 1361, 20932, 20936, 51932, 51936, 51949, 54936};

bool IsMultiByteCodePage(std::int32_t codePage) {
  return std::find(std::begin(kMultiByteCodePages), std::end(kMultiByteCodePages), codePage) !=
         std::end(kMultiByteCodePages);
}

// Code pages that iconv does not know as "CP<n>" get their iconv name here. Any other number
// becomes "CP" plus the number, for example "CP1250".
std::string IconvName(std::int32_t codePage) {
  switch (codePage) {
    case 20932: return "EUC-JP";
    case 51932: return "EUC-JP";
    case 51936: return "GB2312";
    case 20936: return "GB2312";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 1361: return "JOHAB";
    case 28591: return "ISO-8859-1";
    default: return "CP" + std::to_string(codePage);
  }
}

iconv_t OpenIconv(std::int32_t codePage) {
  iconv_t cd = iconv_open("UTF-8", IconvName(codePage).c_str());
  // When the CP name is unknown, "WINDOWS-<n>" is tried. The result is (iconv_t)-1 when both names
  // fail.
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", ("WINDOWS-" + std::to_string(codePage)).c_str());
  return cd;
}

// Length of the valid UTF-8 sequence at p, 0 when the bytes there are not one.
inline int SequenceLength(const unsigned char* p, const unsigned char* end) {
  // Examples: E2 82 AC gives 3; C0 80 gives 0 because its lead is below 0xC2; ED A0 80 gives 0
  // because it encodes a surrogate.
  const unsigned c = p[0];
  if (c < 0x80) return 1;
  const auto left = end - p;
  auto cont = [&](int i) { return (p[i] & 0xC0) == 0x80; };
  // 0x80..0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms.
  if (c < 0xC2) return 0;
  if (c < 0xE0) return left >= 2 && cont(1) ? 2 : 0;
  if (c < 0xF0) {
    if (left < 3 || !cont(1) || !cont(2)) return 0;
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0)) return 0;  // overlong, surrogate
    return 3;
  }
  if (c < 0xF5) {
    if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90)) return 0;  // overlong, > U+10FFFF
    return 4;
  }
  // No valid sequence starts with 0xF5 or above.
  return 0;
}

// Skips plain ASCII eight bytes at a time.
inline const unsigned char* SkipAscii(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
  // movemask collects the high bit of each of the 16 bytes, and the lowest set bit marks the first
  // non-ASCII byte, which is returned directly.
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int high = _mm_movemask_epi8(v);
    if (high != 0) return p + __builtin_ctz(static_cast<unsigned>(high));
    p += 16;
  }
#endif
  while (end - p >= 8) {
    std::uint64_t word;
    // memcpy reads the eight bytes without needing aligned access. On a high bit the loop only
    // breaks, and the byte loop below finds the exact position.
    std::memcpy(&word, p, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
    p += 8;
  }
  while (p < end && *p < 0x80) ++p;
  return p;
}

struct TScan {
  bool Valid = true;
  bool HasMultiByte = false;  // at least one valid sequence of two or more bytes
};

// Valid can only turn false and HasMultiByte only true, so once both have turned the result is
// final and the scan stops. An invalid byte is stepped over one at a time.
TScan ScanUtf8(std::string_view bytes) {
  TScan scan;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while ((p = SkipAscii(p, end)) < end) {
    const int n = SequenceLength(p, end);
    if (n == 0) {
      scan.Valid = false;
      ++p;
    } else {
      scan.HasMultiByte = true;
      p += n;
    }
    if (!scan.Valid && scan.HasMultiByte) break;
  }
  return scan;
}

// An entry holds up to three UTF-8 bytes, with the count in byte 3. Every code point passed here
// is below 0x10000, so three bytes always suffice.
void SetTableEntry(char (&entry)[4], char32_t codePoint) {
  std::string utf8;
  TCodec::AppendUtf8(codePoint, utf8);
  std::memcpy(entry, utf8.data(), utf8.size());
  entry[3] = static_cast<char>(utf8.size());
}

std::mutex& CodecMutex() {
  static std::mutex mutex;
  return mutex;
}

// Codecs are never freed, so that a reference handed out stays valid when the setting changes.
std::map<std::int32_t, std::unique_ptr<TCodec>>& Codecs() {
  static std::map<std::int32_t, std::unique_ptr<TCodec>> codecs;
  return codecs;
}

// Null until the first Ansi or SetAnsiCodePage call. It is read and written only under CodecMutex.
const TCodec*& CurrentCodec() {
  static const TCodec* current = nullptr;
  return current;
}

// operator[] inserts an empty slot on first use, which is then filled. Callers hold CodecMutex.
const TCodec& CodecFor(std::int32_t codePage) {
  auto& slot = Codecs()[codePage];
  if (!slot) slot = std::make_unique<TCodec>(codePage);
  return *slot;
}

}  // namespace

struct TCodec::TIconv {
  iconv_t Handle = reinterpret_cast<iconv_t>(-1);
  std::mutex Mutex;  // an iconv handle keeps state between calls
  ~TIconv() {
    if (Handle != reinterpret_cast<iconv_t>(-1)) iconv_close(Handle);
  }
};

// The ASCII entries are filled first so that every path has them.
TCodec::TCodec(std::int32_t codePage) : FCodePage(codePage) {
  for (int b = 0; b < 0x80; ++b) SetTableEntry(FTable[b], static_cast<char32_t>(b));
  // For this code page DecodeLegacy always takes the lenient UTF-8 path, so no table beyond ASCII
  // is built.
  if (codePage == 65001) return;  // UTF-8 as the legacy code page: lenient UTF-8
  if (codePage != kDefaultAnsiCodePage) {
    const iconv_t cd = OpenIconv(codePage);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      if (IsMultiByteCodePage(codePage)) {
        FMultiByte = true;
        FIconv = std::make_unique<TIconv>();
        FIconv->Handle = cd;
        return;
      }
      // The state is reset before each byte so that no shift state carries over. A byte that
      // fails, yields nothing or yields more than three bytes gets U+FFFD. This loop also rewrites
      // the ASCII entries with what iconv gives.
      for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char buffer[8];
        char* inPtr = &in;
        std::size_t inLeft = 1;
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || outPtr == buffer ||
            outPtr - buffer > 3) {
          std::memcpy(FTable[b], kReplacement, 3);
          FTable[b][3] = 3;
        } else {
          std::memcpy(FTable[b], buffer, static_cast<std::size_t>(outPtr - buffer));
          FTable[b][3] = static_cast<char>(outPtr - buffer);
        }
      }
      iconv_close(cd);
      return;
    }
    // The codec cached under the requested number then decodes with the default code page, and
    // FCodePage reports the default.
    TLog::GetGlobal().Error("Code page " + std::to_string(codePage) + " is not supported; code page " +
                            std::to_string(kDefaultAnsiCodePage) + " is used instead");
    FCodePage = kDefaultAnsiCodePage;
  }
  // Bytes 0x80..0x9F come from the table, and 0xA0..0xFF map to the same code point. Example: 0xE9
  // gives U+00E9, stored as C3 A9 with length 2.
  for (int b = 0x80; b < 0x100; ++b)
    SetTableEntry(FTable[b], b < 0xA0 ? static_cast<char32_t>(k1252High[b - 0x80]) : static_cast<char32_t>(b));
}

TCodec::~TCodec() = default;

// The config file is read only on the first call, while the lock is held.
const TCodec& TCodec::Ansi() {
  std::scoped_lock lock(CodecMutex());
  const TCodec*& current = CurrentCodec();
  if (current == nullptr) current = &CodecFor(ConfiguredAnsiCodePage());
  return *current;
}

// Later Ansi calls return the new codec, while references from earlier calls keep the codec they
// got.
void TCodec::SetAnsiCodePage(std::int32_t codePage) {
  std::scoped_lock lock(CodecMutex());
  CurrentCodec() = &CodecFor(codePage);
}

std::int32_t TCodec::ConfiguredAnsiCodePage() {
  // The data folder is not created just to look for the file.
  const TIniFile ini(TPaths::AppDataFolder() + "/Corvina/config.ini");
  // When the file or the key is absent, the result is kDefaultAnsiCodePage.
  return ini.ReadInteger("Platform", "AnsiCodePage", kDefaultAnsiCodePage);
}

// There are three paths: lenient UTF-8 for 65001, the shared iconv handle for multi-byte code
// pages, and the byte table for everything else.
void TCodec::DecodeLegacy(std::string_view bytes, std::string& out) const {
  out.clear();
  if (FCodePage == 65001) {
    DecodeUtf8Lenient(bytes, out);
    return;
  }
  if (FIconv) {
    std::scoped_lock lock(FIconv->Mutex);
    // The shared handle may hold shift state from an earlier call, so it is reset before this
    // input is decoded.
    iconv(FIconv->Handle, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());  // iconv's interface is not const-correct
    std::size_t inLeft = bytes.size();
    // This is a first guess at the output size. On E2BIG iconv has already advanced in and inLeft,
    // so doubling the buffer and looping resumes where it stopped. outPtr is rebuilt from used
    // because resizing may move the buffer.
    out.resize(bytes.size() * 2 + 16);
    std::size_t used = 0;
    while (inLeft > 0) {
      char* outPtr = out.data() + used;
      std::size_t outLeft = out.size() - used;
      const std::size_t rc = iconv(FIconv->Handle, &in, &inLeft, &outPtr, &outLeft);
      used = static_cast<std::size_t>(outPtr - out.data());
      // A return other than -1 means all input was converted.
      if (rc != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // A byte that does not decode (or an incomplete pair at the end): one replacement, go on.
      if (out.size() - used < 3) out.resize(out.size() * 2);
      std::memcpy(out.data() + used, kReplacement, 3);
      used += 3;
      ++in;
      --inLeft;
      iconv(FIconv->Handle, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return;
  }
  // Three bytes per input byte is the most a table entry yields. Each step writes all three entry
  // bytes but advances only by the entry's length, so the spare bytes are overwritten by the next
  // entry or cut off by the final resize.
  out.resize(bytes.size() * 3);
  char* dst = out.data();
  for (const char ch : bytes) {
    const char (&entry)[4] = FTable[static_cast<unsigned char>(ch)];
    dst[0] = entry[0];
    dst[1] = entry[1];
    dst[2] = entry[2];
    dst += entry[3];
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
}

// Valid UTF-8 returns the input view and leaves out untouched. Otherwise the result views out and
// is valid only until out changes. Examples: "caf\xE9" has no multi-byte sequence and goes to the
// legacy decoder. "caf\xC3\xA9\xFF" has one and, unless this is a multi-byte code page and the
// text was not declared UTF-8, is decoded leniently with 0xFF replaced.
std::string_view TCodec::DecodeLine(std::string_view bytes, std::string& out, bool declaredUtf8) const {
  const TScan scan = ScanUtf8(bytes);
  if (scan.Valid) return bytes;
  if (!scan.HasMultiByte || (FMultiByte && !declaredUtf8)) {
    DecodeLegacy(bytes, out);
  } else {
    DecodeUtf8Lenient(bytes, out);
  }
  return out;
}

bool TCodec::IsValidUtf8(std::string_view bytes) { return ScanUtf8(bytes).Valid; }

// Returns the length of the longest valid prefix: "ab\xC3" gives 2, because a sequence cut off at
// the end is not valid.
std::size_t TCodec::ValidUtf8Prefix(std::string_view bytes) {
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = begin + bytes.size();
  const auto* p = begin;
  while ((p = SkipAscii(p, end)) < end) {
    const int n = SequenceLength(p, end);
    if (n == 0) break;
    p += n;
  }
  return static_cast<std::size_t>(p - begin);
}

// Valid runs are copied in bulk, and each byte that starts no valid sequence becomes one U+FFFD.
// Example: "a\xE2\x82b" gives 'a', U+FFFD for E2 (its third byte is not a continuation), U+FFFD
// for 82, then 'b'.
void TCodec::DecodeUtf8Lenient(std::string_view bytes, std::string& out) {
  out.clear();
  out.reserve(bytes.size() + 16);
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = begin + bytes.size();
  const auto* p = begin;
  const auto* run = begin;  // start of the bytes not yet copied
  while ((p = SkipAscii(p, end)) < end) {
    const int n = SequenceLength(p, end);
    if (n > 0) {
      p += n;
      continue;
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    out.append(kReplacement, 3);
    run = ++p;
  }
  out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(end - run));
}

// Example: 0x20AC gives E0|2 = E2, 80|((0x20AC >> 6) & 0x3F) = 82 and 80|0x2C = AC.
void TCodec::AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A high surrogate followed by a low one forms a pair: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600. A surrogate left unpaired, and a trailing odd byte, each become U+FFFD.
void TCodec::DecodeUtf16(std::string_view bytes, bool bigEndian, std::string& out) {
  out.clear();
  // Two input bytes of a 16-bit character yield at most three UTF-8 bytes, hence one and a half
  // times the size.
  out.reserve(bytes.size() + bytes.size() / 2);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> char32_t {
    const unsigned a = p[2 * i];
    const unsigned b = p[2 * i + 1];
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00), out);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.append(kReplacement, 3);
    } else {
      AppendUtf8(u, out);
    }
  }
  if (bytes.size() % 2 != 0) out.append(kReplacement, 3);
}

// Appends to out without clearing it. Each byte that starts no valid UTF-8 sequence becomes U+FFFD
// and advances by one byte.
void TCodec::AppendUtf16(std::string_view utf8, bool bigEndian, std::string& out) {
  auto put = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  };
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const int n = SequenceLength(p, end);
    char32_t cp = 0xFFFD;
    if (n == 1) {
      cp = p[0];
    } else if (n == 2) {
      cp = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    } else if (n == 3) {
      cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    } else if (n == 4) {
      cp = (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    }
    p += n > 0 ? n : 1;
    // Characters above U+FFFF are split into a surrogate pair: 0x1F600 - 0x10000 = 0xF600 gives
    // D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
}

}  // namespace corvina
