#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/TextUtil.h"

// Text routines of the date and number code beyond base/TextUtil.h. Values are UTF-8.
namespace corvina::formats {

// Replaces the first occurrence; an empty search text is never found.
bool ReplaceFirst(std::string& s, std::string_view from, std::string_view to);
void ReplaceAll(std::string& s, std::string_view from, std::string_view to);

// One level of quoting: a value that begins and ends with the quote loses both, and doubled
// quotes inside are halved; any other value stays as it is.
void DequoteInPlace(std::string& s, char quote);

// Counts code points (bytes that do not continue a sequence).
std::size_t CharCount(std::string_view s);
// Byte offset at which the last `chars` code points begin, or npos when the text is shorter.
std::size_t OffsetOfLastChars(std::string_view s, std::size_t chars);

}  // namespace corvina::formats
