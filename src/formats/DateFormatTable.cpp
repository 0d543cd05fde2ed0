/*
 * Builds the detector's 90-row format table. Each row pairs a format name with a pattern written
 * with {NAME} placeholders, and Expand replaces each placeholder with its regular-expression
 * fragment. DateFormatTable does this once, on first call, into a function-local static that lasts
 * for the rest of the process. Row order is part of the contract: the detector reports the first
 * row whose pattern matches, and the parser indexes its per-row formats by the same position.
 */
#include <iterator>
#include <string>
#include <string_view>

#include "formats/DateFormatDetector.h"

namespace corvina {
namespace {

// The named fragments the patterns are written with; "{NAME}" in a row stands for the fragment.
struct TFragment {
  // The placeholder name that appears between the braces, without them.
  std::string_view Name;
  // Regular-expression text pasted in as it stands; any braces inside it, such as quantifiers, are
  // not expanded again.
  std::string_view Text;
};

// Each fragment except ZONE is a single capture group. MONTH_W_REG takes any run, possibly empty,
// of characters other than digits, white space, hyphens and backslashes, so month names need no
// list. AMPM likewise takes any run without digits or white space. ZONE has an optional sign, an
// hour and optional minutes, the same shape as kTrailingZonePattern.
constexpr TFragment kFragments[] = {
    {"YEAR_4_REG", R"((\d{4}))"},
    {"YEAR_2_REG", R"((\d{2}))"},
    {"MONTH_D_REG", R"((1[0-2]|0?[0-9]))"},
    {"MONTH_D_2_REG", R"((1[0-2]|0[0-9]))"},
    {"MONTH_W_REG", R"(([^\d\s\-\\]*))"},
    {"DAY_REG", R"(([1|2][0-9]|3[0-1]|0?[0-9]))"},
    {"DAY_2_REG", R"(([1|2][0-9]|3[0-1]|0[0-9]))"},
    {"HOUR_REG", R"((2[0-4]|1[0-9]|0?[0-9]))"},
    {"MINUTE_REG", R"(([0-5]?[0-9]))"},
    {"SECOND_REG", R"((0?[0-9]|[1-5][0-9]))"},
    {"F3_REG", R"((\d{3}))"},
    {"F6_REG", R"((\d{6}))"},
    {"F7_REG", R"((\d{7}))"},
    {"F9_REG", R"((\d{9}))"},
    {"ZONE", R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?)"},
    {"AMPM", R"(([^\d\s]*))"},
};

// Order settles ambiguous values. "05/20/2020" matches mm/dd/yyyy, the third row, while
// "20/05/2020" fails that row's month group and falls to dd/mm/yyyy. "200105" splits into 20, 01,
// 05 and matches yymmdd, but "202001" fails there because 20 is no month, so it reaches yyyymm.
// Excel Date takes one to five digits only, which leaves "20200105" to yyyymmdd, whose pattern
// requires 19 or 20 at the start.
struct TRow {
  std::string_view Name;
  // Pattern text that may still hold {NAME} placeholders. The ISODate pattern is anchored only at
  // its start, so any value beginning with that text matches.
  std::string_view Pattern;
};

// Order matters: earlier rows win, so the frequent and the stricter layouts come first.
constexpr TRow kRows[] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR",
     R"(^{DAY_REG}/{MONTH_W_REG}/{YEAR_4_REG}:{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{ZONE}$)"},
    {"mon dd yyyy hh:miAM", R"(^{MONTH_W_REG}\s+{DAY_REG}\s+{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}{AMPM}$)"},
    {"mm/dd/yyyy", R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_4_REG}$)"},
    {"yyyy.mm.dd", R"(^{YEAR_4_REG}\.{MONTH_D_REG}\.{DAY_REG}$)"},
    {"dd/mm/yyyy", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}$)"},
    {"dd.mm.yyyy", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}$)"},
    {"dd-mm-yyyy", R"(^{DAY_REG}-{MONTH_D_REG}-{YEAR_4_REG}$)"},
    {"dd mon yyyy", R"(^{DAY_REG}\s+{MONTH_W_REG}\s+{YEAR_4_REG}$)"},
    {"mon dd, yyyy", R"(^{MONTH_W_REG}\s+{DAY_REG},\s+{YEAR_4_REG}$)"},
    {"hh24:mi:ss", R"(^{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mon dd yyyy hh:mi:ss:fffAM",
     R"(^{MONTH_W_REG}\s+{DAY_REG}\s+{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}:{F3_REG}{AMPM}$)"},
    {"mm-dd-yyyy", R"(^{MONTH_D_REG}-{DAY_REG}-{YEAR_4_REG}$)"},
    {"yyyy/mm/dd", R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}$)"},
    {"yyyymmdd", R"(^(19|20){YEAR_2_REG}{MONTH_D_2_REG}{DAY_2_REG}$)"},
    {"yyyymmddhh24miss", R"(^{YEAR_4_REG}{MONTH_D_2_REG}{DAY_2_REG}{HOUR_REG}{MINUTE_REG}{SECOND_REG}$)"},
    {"dd mon yyyy hh24:mi:ss:fff",
     R"(^{DAY_REG}\s+{MONTH_W_REG}\s+{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}:{F3_REG}$)"},
    {"hh24:mi:ss:fff", R"(^{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}:{F3_REG}$)"},
    {"hh24:mi:ss AM", R"(^{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{AMPM}$)"},
    {"yyyy-mm-dd hh24:mi:ss", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd hh24:mi", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}$)"},
    {"yyyymmdd hh24:mi:ss", R"(^{YEAR_4_REG}{MONTH_D_2_REG}{DAY_2_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.f",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.(\d)$)"},
    {"yyyy-mm-dd hh24:mi:ss.ff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.(\d{2})$)"},
    {"yyyy-mm-dd hh24:mi:ss.fff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}$)"},
    {"yyyy-mm-ddThh24:mi:ss.fff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}$)"},
    {"yyyy.mm.dd hh24:mi:ss.fff",
     R"(^{YEAR_4_REG}.{MONTH_D_REG}.{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}$)"},
    {"yyyy mm dd hh24:mi:ss", R"(^{YEAR_4_REG}\s+{MONTH_D_REG}\s+{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mm/dd/yy", R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}$)"},
    {"yy.mm.dd", R"(^{YEAR_2_REG}\.{MONTH_D_REG}\.{DAY_REG}$)"},
    {"dd/mm/yy", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_2_REG}$)"},
    {"dd.mm.yy", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_2_REG}$)"},
    {"dd-mm-yy", R"(^{DAY_REG}-{MONTH_D_REG}-{YEAR_2_REG}$)"},
    {"dd mon yy", R"(^{DAY_REG}\s+{MONTH_W_REG}\s+{YEAR_2_REG}$)"},
    {"mon dd, yy", R"(^{MONTH_W_REG}\s+{DAY_REG},\s+{YEAR_2_REG}$)"},
    {"mm-dd-yy", R"(^{MONTH_D_REG}-{DAY_REG}-{YEAR_2_REG}$)"},
    {"yy/mm/dd", R"(^{YEAR_2_REG}/{MONTH_D_REG}/{DAY_REG}$)"},
    {"yymmdd", R"(^{YEAR_2_REG}{MONTH_D_2_REG}{DAY_2_REG}$)"},
    {"yyyymm", R"(^{YEAR_4_REG}{MONTH_D_2_REG}$)"},
    {"yyyy-mm", R"(^{YEAR_4_REG}-{MONTH_D_2_REG}$)"},
    {"mm/dd/yy hh:mi:ss AM",
     R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{AMPM}$)"},
    {"yyyy-mm-dd", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}$)"},
    {"dd/mm/yyyy hh24:mi:ss", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mm.dd.yyyy hh24.mi.ss", R"(^{MONTH_D_REG}\.{DAY_REG}\.{YEAR_4_REG}\s+{HOUR_REG}\.{MINUTE_REG}\.{SECOND_REG}$)"},
    {"yyyy/mm/dd hh24:mi", R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}$)"},
    {"dd/mm/yyyy hh24:mi", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}$)"},
    {"dd-mon-yy", R"(^{DAY_REG}-{MONTH_W_REG}-{YEAR_2_REG}$)"},
    {"yyyy/mm/dd AM hh:mi:ss",
     R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}\s+{AMPM}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd AM hh:mi:ss",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{AMPM}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}-{HOUR_REG}\.{MINUTE_REG}\.{SECOND_REG}\.{F6_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F7_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F9_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F7_REG}\s+{ZONE}$)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}{ZONE}$)"},
    {"dy, dd mon yyyy", R"(^\w{3},\s+{DAY_REG}\s+{MONTH_W_REG}\s+{YEAR_4_REG}$)"},
    {"dy, dd mon yyyy hh24:mi:ss TZR",
     R"(^\w{3},\s+{DAY_REG}\s+{MONTH_W_REG}\s+{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{ZONE}$)"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR",
     R"(^\w{3}\s+{MONTH_W_REG}\s+{DAY_REG}\s+{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+(GMT){ZONE}$)"},
    {"dy mon dd hh24:mi:ss TZR yyyy",
     R"(^\w{3}\s+{MONTH_W_REG}\s+{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{ZONE}\s+{YEAR_4_REG}$)"},
    {"ISODate", R"(^ISODATE)"},
    {"yyyy-mm-dd hh24:mi:ssTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{ZONE}$)"},
    {"yyyy-mm-dd hh24:mi:ssZ", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ssZ", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}$)"},
    {"yyyy-mm-ddThh24:mi:ss", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-ddThh24:mi:ssTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{ZONE}$)"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}{ZONE}$)"},
    {"dd.mm.yyyy.", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}\.$)"},
    {"dd.mm.yyyy. hh24:mi:ss", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}\.\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"dd.mm.yyyy hh24:mi:ss", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy/mm/dd hh24:mi:ss", R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mm/dd/yy hh24:mi:ss", R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    // The groups of this row read two digits, month, day, although the name reads day first.
    {"dd-mm-yy hh24:mi", R"(^{YEAR_2_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}$)"},
    {"mm/dd/yyyy hh:mi:ss AM",
     R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{AMPM}$)"},
    {"dd/mm/yyyy hh:mi:ss AM",
     R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+{AMPM}$)"},
    {"mm/dd/yy hh:mi AM", R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}\s+{HOUR_REG}:{MINUTE_REG}\s+{AMPM}$)"},
    {"dd/mm/yyyy hh24.mi", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}\s+{HOUR_REG}\.{MINUTE_REG}$)"},
    {"yyyy_mm_dd_hh24:mi:ss", R"(^{YEAR_4_REG}_{MONTH_D_REG}_{DAY_REG}_{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy_mm_dd hh24:mi:ss", R"(^{YEAR_4_REG}_{MONTH_D_REG}_{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy_mm_dd hh24_mi_ss", R"(^{YEAR_4_REG}_{MONTH_D_REG}_{DAY_REG}\s+{HOUR_REG}_{MINUTE_REG}_{SECOND_REG}$)"},
    {"yyyy:mm:dd", R"(^{YEAR_4_REG}:{MONTH_D_REG}:{DAY_REG}$)"},
    {"yyyy:mm:dd hh24:mi:ss", R"(^{YEAR_4_REG}:{MONTH_D_REG}:{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy:mm:dd hh24:mi:ssTZR",
     R"(^{YEAR_4_REG}:{MONTH_D_REG}:{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{ZONE}$)"},
    {"yyyy-mm-dd hh24:mi:ss UTC",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}\s+{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\s+(UTC)$)"},
    {"Excel Time", R"(^0\.(\d*)$)"},
    {"Excel Date", R"(^(\d{1,5})$)"},
    {"Excel DateTime", R"(^(\d{1,5})\.(\d*)$)"},
    // Month names before the day without a comma; after every other row, so that no value
    // changes its format.
    {"mon dd yyyy", R"(^{MONTH_W_REG}\s+{DAY_REG}\s+{YEAR_4_REG}$)"},
    {"mon-dd-yyyy", R"(^{MONTH_W_REG}-{DAY_REG}-{YEAR_4_REG}$)"},
};

// Keeps the header's kDateFormatCount equal to the number of rows; adding or removing a row
// without changing it stops the build.
static_assert(std::size(kRows) == kDateFormatCount);

// Copies the pattern and replaces each {NAME} that names a fragment with that fragment's text;
// braces that name none are copied unchanged. For example, "^{YEAR_4_REG}-{MONTH_D_2_REG}$"
// becomes "^(\d{4})-((1[0-2]|0[0-9]))$".
std::string Expand(std::string_view pattern) {
  std::string out;
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t open = pattern.find('{', at);
    // When no '{' remains, close is npos as well, which sends the rest of the pattern through the
    // copy branch below.
    const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    const TFragment* fragment = nullptr;
    if (close != std::string_view::npos) {
      const std::string_view name = pattern.substr(open + 1, close - open - 1);
      for (const TFragment& f : kFragments) {
        // Compares the whole name, so the "2" of a quantifier such as {2} finds no fragment.
        if (f.Name == name) fragment = &f;
      }
    }
    if (fragment == nullptr) {  // a quantifier such as \d{4}, or the end
      // Everything up to and including the unmatched '}' is copied. In "\.(\d{2})$" the text
      // through "}" is kept and scanning resumes after it, leaving the quantifier intact.
      const std::size_t stop = close == std::string_view::npos ? pattern.size() : close + 1;
      out.append(pattern.substr(at, stop - at));
      at = stop;
      continue;
    }
    // Text before the placeholder is copied first, then the fragment; the braces themselves are
    // dropped.
    out.append(pattern.substr(at, open - at));
    out.append(fragment->Text);
    at = close + 1;
  }
  return out;
}

}  // namespace

// C++ initialises a function-local static once even when threads race, so concurrent first calls
// all receive the same fully built table.
const std::vector<TDateFormatEntry>& DateFormatTable() {
  static const std::vector<TDateFormatEntry> table = [] {
    std::vector<TDateFormatEntry> rows;
    rows.reserve(std::size(kRows));
    // Names are copied unchanged and only patterns are expanded, so rows keep their kRows order.
    for (const TRow& row : kRows) rows.push_back({std::string(row.Name), Expand(row.Pattern)});
    return rows;
  }();
  return table;
}

}  // namespace corvina
