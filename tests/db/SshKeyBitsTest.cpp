/*
 * Checks PublicKeyBits on the base64 part of keys freshly made by ssh-keygen, for several types
 * and sizes, and on text that is not a readable key, which must give 0.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "db/SshTunnel.h"
#include "support/TempDir.h"

namespace corvina {
namespace {

// The base64 part of a key made by ssh-keygen.
std::string GeneratedKey(const test::TempDir& dir, const std::string& type, int bits) {
  const std::string file = dir.File(type + std::to_string(bits));
  // -N '' makes the key without a passphrase so nothing is asked; -b is left out when bits is 0,
  // as for ed25519, whose size is fixed.
  const std::string command = "ssh-keygen -q -N '' -t " + type + (bits > 0 ? " -b " + std::to_string(bits) : "") +
                              " -f '" + file + "' >/dev/null 2>&1";
  // A failed ssh-keygen yields an empty string, which the caller asserts against.
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(file + ".pub");
  std::string kind, base64;
  in >> kind >> base64;
  return base64;
}

TEST(PublicKeyBits, NamesTheLengthOfEachKindOfKey) {
  test::TempDir dir;
  const struct {
    const char* type;
    int requested;
    int expected;
  } cases[] = {{"rsa", 2048, 2048}, {"rsa", 3072, 3072}, {"ecdsa", 256, 256}, {"ecdsa", 384, 384},
               {"ecdsa", 521, 521}, {"ed25519", 0, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.requested));
    const std::string key = GeneratedKey(dir, c.type, c.requested);
    ASSERT_FALSE(key.empty()) << "ssh-keygen could not make the key";
    EXPECT_EQ(PublicKeyBits(key), c.expected);
  }
}

TEST(PublicKeyBits, TextItCannotReadHasNoLength) {
  // Empty, too short, non-base64 and cut-off key text must all give 0 rather than throw.
  for (const char* text : {"", "AAAA", "not base64 at all", "AAAAB3NzaC1yc2EAAAADAQAB"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(PublicKeyBits(text), 0);
  }
}

}  // namespace
}  // namespace corvina
