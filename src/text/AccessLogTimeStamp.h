#pragma once

#include <string_view>

namespace corvina {

// The format name that marks the bracketed time stamp of a web-server access log.
inline constexpr const char* kAccessLogTimeStampFormat = "dd/mon/yyyy:hh24:mi:ss TZR";

// Whether the date-format detection names the text an access-log time stamp.
bool IsAccessLogTimeStamp(std::string_view text);

}  // namespace corvina
