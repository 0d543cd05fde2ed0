/*
 * Scrambles and unscrambles stored passwords. The constructor turns a five-digit constant into an
 * eight-character DES key. Encrypt narrows the text to one byte per character when it can, pads it
 * with NULs to whole blocks, enciphers it and writes hex. Decrypt reverses each step, strips the
 * NUL padding and widens a result that is not UTF-8 from Latin-1. Each call builds its own cipher
 * context from the key string, which is the only state a scrambler holds.
 */
#include "db/PasswordScrambler.h"

#include <nettle/des.h>
#include <nettle/md5.h>

#include <cstdint>

#include "base/Errors.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace corvina {

namespace {

constexpr std::size_t kBlockSize = DES_BLOCK_SIZE;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not a valid one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i, char32_t& codePoint) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t minimum = 0;
  // For C3 A9 this gives length 2 and code point (0x03 << 6) | 0x29 = 0xE9; a lead of F8 or above,
  // or a lone continuation byte 80..BF, matches no branch and yields 0.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms are refused (C0 80 decodes to 0, below its minimum 0x80), as are values past
  // U+10FFFF and surrogate halves.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t codePoint = 0;
    const std::size_t length = Utf8SequenceLength(text, i, codePoint);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// The bytes that get scrambled: one per character when every character fits in a byte (the
// stored format of older files), else the UTF-8 bytes. Text that is not UTF-8 is taken as bytes.
std::string PlainBytes(std::string_view text) {
  std::string latin1;
  latin1.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t codePoint = 0;
    const std::size_t length = Utf8SequenceLength(text, i, codePoint);
    // One invalid sequence or one character above U+00FF keeps the whole text as it came; the
    // result is never part narrowed.
    if (length == 0) return std::string(text);
    if (codePoint > 0xFF) return std::string(text);
    latin1 += static_cast<char>(codePoint);
    i += length;
  }
  return latin1;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      text += c;
    } else {
      // 0xE9 becomes 0xC0|3 and 0x80|0x29, that is C3 A9; each byte 80..FF grows to two bytes.
      text += static_cast<char>(0xC0 | (b >> 6));
      text += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

des_ctx MakeCipher(const std::string& key) {
  des_ctx cipher{};
  // Parity bits are ignored; a key made of hex digit characters is never a weak key.
  if (!des_set_key(&cipher, reinterpret_cast<const std::uint8_t*>(key.data())))
    throw Error("The password key gives a weak DES key.");
  return cipher;
}

}  // namespace

TPasswordScrambler::TPasswordScrambler(std::string_view keyConstant) {
  bool valid = keyConstant.size() == 5;
  for (const char c : keyConstant) valid = valid && c >= '0' && c <= '9';
  if (!valid) throw Error("The password key must be five decimal digits, not \"" + std::string(keyConstant) + "\".");

  // MD5 over the first five bytes of the constant's UTF-16LE form, as the stored format demands.
  std::string utf16;
  // Each digit is followed by a zero byte. The MD5 below reads keyConstant.size() bytes of this
  // ten-byte string, so it covers the first three digits and the zero bytes between them.
  for (const char c : keyConstant) utf16 += {c, '\0'};
  md5_ctx md5{};
  md5_init(&md5);
  md5_update(&md5, keyConstant.size(), reinterpret_cast<const std::uint8_t*>(utf16.data()));
  std::uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&md5, sizeof digest, digest);
  // DES_KEY_SIZE / 2 digest bytes, each written as two upper-case hex characters, make the
  // DES_KEY_SIZE key bytes; the key is these ASCII characters, not the raw digest.
  for (std::size_t i = 0; i < DES_KEY_SIZE / 2; ++i) {
    FDesKey += kHexDigits[digest[i] >> 4];
    FDesKey += kHexDigits[digest[i] & 0x0F];
  }
}

TPasswordScrambler TPasswordScrambler::FromConfig() {
  const std::string file = TPaths::ConfigIniFile();
  const std::string value = TIniFile(file).ReadString(kConfigSection, kConfigKey, kDefaultKeyConstant);
  try {
    return TPasswordScrambler(value);
  } catch (const Error& e) {
    throw Error(std::string(e.what()) + " See \"" + file + "\", section [" + kConfigSection + "], key " + kConfigKey +
                ".");
  }
}

std::string TPasswordScrambler::Encrypt(std::string_view text) const {
  std::string plain = PlainBytes(text);
  // Decrypt strips trailing NULs as padding, so a final NUL could not come back and is refused
  // here instead.
  if (!plain.empty() && plain.back() == '\0') throw Error("Error: the last char is NULL char.");
  // Rounds up to whole blocks: 5 bytes become 8, 8 stay 8 and 9 become 16; an empty text stays
  // empty and gives an empty hex string.
  plain.resize((plain.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');

  des_ctx cipher = MakeCipher(FDesKey);
  std::string scrambled(plain.size(), '\0');
  des_encrypt(&cipher, plain.size(), reinterpret_cast<std::uint8_t*>(scrambled.data()),
              reinterpret_cast<const std::uint8_t*>(plain.data()));
  std::string hex;
  hex.reserve(scrambled.size() * 2);
  for (const char c : scrambled) {
    const auto b = static_cast<unsigned char>(c);
    hex += kHexDigits[b >> 4];
    hex += kHexDigits[b & 0x0F];
  }
  return hex;
}

std::string TPasswordScrambler::Decrypt(std::string_view hexText) const {
  std::string scrambled;
  scrambled.reserve(hexText.size() / 2);
  // Reads pairs of hex digits in either case; an odd last character is ignored.
  for (std::size_t i = 0; i + 1 < hexText.size(); i += 2) {
    const int high = HexValue(hexText[i]);
    const int low = HexValue(hexText[i + 1]);
    if (high < 0 || low < 0) throw Error("Error: not a Hex String");
    scrambled += static_cast<char>(high * 16 + low);
  }
  // Bytes past the last whole block are dropped, because des_decrypt takes only whole blocks.
  scrambled.resize(scrambled.size() / kBlockSize * kBlockSize);

  des_ctx cipher = MakeCipher(FDesKey);
  std::string plain(scrambled.size(), '\0');
  des_decrypt(&cipher, scrambled.size(), reinterpret_cast<std::uint8_t*>(plain.data()),
              reinterpret_cast<const std::uint8_t*>(scrambled.data()));
  while (!plain.empty() && plain.back() == '\0') plain.pop_back();
  // A result that is valid UTF-8 was scrambled as UTF-8 bytes. Any other result is widened from
  // Latin-1, so 'é' stored as the single byte E9 comes back as C3 A9.
  return IsValidUtf8(plain) ? plain : Latin1ToUtf8(plain);
}

// Both functions read the configuration again on every call.
std::string EncryptPassword(std::string_view text) { return TPasswordScrambler::FromConfig().Encrypt(text); }

std::string DecryptPassword(std::string_view hexText) { return TPasswordScrambler::FromConfig().Decrypt(hexText); }

}  // namespace corvina
