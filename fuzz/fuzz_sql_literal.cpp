// Values of a file turned into SQL literals: whatever the text, a text value comes back from its
// literal unchanged, stays inside it (never touching the other field's placeholder), and a number
// is either NULL, a plain number or a quoted literal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "load/SqlCreator.h"
#include "load/SqlText.h"
#include "tables/TableStruct.h"

namespace {

// Reads one backslash-escaped literal at the start of text; npos when there is none.
std::size_t ReadLiteral(std::string_view text, std::string& value) {
  if (text.empty() || text.front() != '\'') return std::string_view::npos;
  value.clear();
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      if (i + 1 >= text.size()) return std::string_view::npos;
      value += text[++i];
    } else if (text[i] == '\'') {
      return i + 1;
    } else {
      value += text[i];
    }
  }
  return std::string_view::npos;
}

struct TSetup {
  corvina::TTableStruct Table;
  corvina::TSqlCreator Creator;
  TSetup() {
    Table.SetFieldNames({"a", "b", "n"});
    Table.FieldTypes().Set("a", corvina::TFieldType::ftString);
    Table.FieldTypes().Set("b", corvina::TFieldType::ftString);
    Table.FieldTypes().Set("n", corvina::TFieldType::ftBCD);
    Creator.SetTableStruct(&Table);
    Creator.Prepare();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TSetup setup;
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::string row = setup.Creator.FillLiteral("(:p_a_0,:p_b_0)", 0, text);
  row = setup.Creator.FillLiteral(row, 1, "x");
  if (text != "null" && text != "(null)") {
    std::string value;
    const std::size_t end = ReadLiteral(std::string_view(row).substr(1), value);
    if (end == std::string_view::npos || value != text) std::abort();
    if (row.substr(1 + end) != ",'x')") std::abort();
  }

  const std::string number = setup.Creator.Literal(2, text);
  if (number != "null" && !corvina::IsPlainNumberLiteral(number)) {
    std::string value;
    if (ReadLiteral(number, value) != number.size()) std::abort();
  }
  return 0;
}
