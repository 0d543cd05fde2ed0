// The SQL text scanners on arbitrary input: the named-parameter scanner, the script splitter and
// the password masking of logged SQL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "base/SqlPasswordMask.h"
#include "db/UniQuery.h"
#include "db/UniScript.h"

namespace {

// Every form that carries a password, then what may stand between keyword and literal.
constexpr std::string_view kForms[] = {
    "IDENTIFIED BY",
    "IDENTIFIED BY PASSWORD",
    "IDENTIFIED WITH mysql_native_password BY",
    "IDENTIFIED WITH 'caching_sha2_password' AS",
    "IDENTIFIED VIA ed25519 USING PASSWORD(",
    "IDENTIFIED VIA unix_socket OR ed25519 USING",
    "IDENTIFIED BY 'x' REPLACE",
    "PASSWORD =",
    "PASSWORD(",
    "SET PASSWORD FOR 'u'@'h' =",
    "MASTER_PASSWORD=",
    "SOURCE_PASSWORD =",
    "OLD_PASSWORD(",
};
constexpr std::string_view kGaps[] = {" ", "\t", "\n", "/* c */", "-- c\n", "# c\n", "=", "("};
constexpr std::string_view kIntroducers[] = {"", "", "_utf8mb4", "_binary ", "_latin1/**/", "N"};
constexpr std::string_view kSecret = "S3CR3T";

// A statement with a secret in the literal after a password keyword, among arbitrary text: the
// masked text must not hold the secret.
void CheckMasking(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  const std::string_view form = kForms[data[0] % std::size(kForms)];
  const char quote = (data[1] & 1) != 0 ? '"' : '\'';
  const std::size_t gaps = (data[1] >> 1) % 4;
  std::string prefix;
  std::string content;
  std::string suffix;
  const std::size_t third = (size - 3) / 3;
  for (std::size_t i = 3; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == 'S') c = 's';  // only the literal may spell the secret
    std::string& part = i < 3 + third ? prefix : i < 3 + 2 * third ? content : suffix;
    if (&part == &content && (c == quote || c == '\\')) c = 'q';
    part += c;
  }
  std::string sql = prefix + " " + std::string(form);
  for (std::size_t g = 0; g < gaps; ++g) sql += kGaps[(data[2] >> (2 * g)) % std::size(kGaps)];
  sql += " ";
  const std::string_view introducer = kIntroducers[(data[1] >> 3) % std::size(kIntroducers)];
  if (introducer != "N" || quote == '\'') sql += introducer;
  sql += quote + content + std::string(kSecret) + content + quote + " " + suffix;
  if (corvina::MaskSqlPasswords(sql).find(kSecret) != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckMasking(data, size);
  (void)corvina::MaskSqlPasswords(std::string(text));

  const corvina::TParsedSql parsed = corvina::ParseNamedParams(text);
  if (parsed.Names.size() != parsed.Positions.size()) std::abort();
  for (const std::size_t position : parsed.Positions) {
    if (position >= parsed.Sql.size() || parsed.Sql[position] != '?') std::abort();
  }
  if (parsed.Sql.size() > text.size()) std::abort();

  for (const corvina::TSqlStatement& statement : corvina::SplitSqlScript(text)) {
    if (statement.Text.empty() || statement.Line < 1) std::abort();
    if (static_cast<unsigned char>(statement.Text.front()) <= ' ') std::abort();
    if (static_cast<unsigned char>(statement.Text.back()) <= ' ') std::abort();
  }
  return 0;
}
