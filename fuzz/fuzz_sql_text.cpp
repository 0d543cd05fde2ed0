// The SQL text scanners on arbitrary input: the named-parameter scanner and the script splitter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "db/UniQuery.h"
#include "db/UniScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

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
