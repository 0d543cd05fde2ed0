#pragma once

#include <string>
#include <string_view>

namespace corvina {

// The routine that scrambles every stored password (registry and logon sections): DES in ECB
// mode under a key derived by MD5 from a five-digit constant, written as upper-case hex. It hides
// a password from a casual look, nothing more; the files that hold one are kept mode 0600.
//
// Passwords are UTF-8 in memory. One whose characters all lie in U+0000..U+00FF is scrambled one
// byte per character, so stored texts stay exchangeable with older files; any other password is
// scrambled as its UTF-8 bytes. Decrypting reads valid multi-byte UTF-8 back as UTF-8 and every
// other byte as the character of that code.
class TPasswordScrambler {
 public:
  // config.ini, section and key of the five-digit constant, and the value used when it is absent.
  static constexpr const char* kConfigSection = "Logon";
  static constexpr const char* kConfigKey = "PasswordKey";
  static constexpr const char* kDefaultKeyConstant = "27183";

  // The constant must be five decimal digits; raises otherwise.
  explicit TPasswordScrambler(std::string_view keyConstant);
  // The constant from config.ini in the per-user data folder, else the default.
  static TPasswordScrambler FromConfig();

  std::string Encrypt(std::string_view text) const;
  std::string Decrypt(std::string_view hexText) const;

  // The eight DES key bytes (for tests of the key derivation).
  const std::string& DesKey() const { return FDesKey; }

 private:
  std::string FDesKey;
};

// EncryptPassword / DecryptPassword with the configured constant.
std::string EncryptPassword(std::string_view text);
std::string DecryptPassword(std::string_view hexText);

}  // namespace corvina
