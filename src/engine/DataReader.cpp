/*
 * Shared TDataReader code that appends a row's column texts to one buffer, with one end offset per
 * value.
 */
#include "engine/DataReader.h"

namespace corvina {

void TDataReader::AppendColumnValues(std::int32_t count, std::string& texts, std::vector<std::size_t>& ends) const {
  AppendColumnValuesFrom(0, count, texts, ends);
}

void TDataReader::AppendColumnValuesFrom(std::int32_t first, std::int32_t count, std::string& texts,
                                         std::vector<std::size_t>& ends) const {
  std::string value;
  for (std::int32_t i = first; i < count; ++i) {
    ColumnValueInto(i, value);
    texts += value;
    // The ends are offsets into the whole buffer, so "ab", "c" added to 5 earlier bytes give 7 and
    // 8.
    ends.push_back(texts.size());
  }
}

std::string TDataReader::DebugText() const {
  return "DataReader class " + ClassName() + "\r\n" + " Desc: " + Description();
}

}  // namespace corvina
