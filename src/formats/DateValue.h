#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Value-level date routines used by the date parser and the statement creator.
namespace corvina {

// True for the texts that stand for "no date": empty, "-", "--", "null", "N/A", the day zero
// of the spreadsheet calendars and the zero dates some exports write (any case).
bool IsBlankDate(std::string_view value);

// A spreadsheet serial number (days since 30 December 1899, the time as the fraction) as MySQL
// text: below 1 the time "hh:mm:ss", else with a "." in the text "yyyy-mm-dd hh:mm:ss", else
// "yyyy-mm-dd". The number is read with "." whatever the locale; unreadable text counts as 0.
// Throws Error "'<value>' is not a valid date and time" outside the years 1 to 9999.
void SerialNumberToText(std::string_view value, std::string& out);
std::string SerialNumberToText(std::string_view value);

// Where the time-zone offset that ends a value starts, or npos; same matches as
// kTrailingZonePattern (DateFormatDetector.h), found without the pattern engine.
struct TZoneSpan {
  std::size_t Offset = std::string_view::npos;
  std::size_t Length = 0;
};
TZoneSpan FindTrailingZone(std::string_view value);

}  // namespace corvina
