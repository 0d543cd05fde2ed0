#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvina {

class TConvertSession;

// ---- preview grid ----

inline constexpr int kPreviewNumberWidth = 20;   // column 0: the row numbers
inline constexpr int kPreviewDefaultWidth = 64;  // a new column's width
inline constexpr int kPreviewWidthLimit = 201;   // from this width on a column is set to 200
inline constexpr int kPreviewMaxWidth = 200;

// The header of each of the n source columns: the table field of the item that belongs to it
// (item i belongs to source column selected[i]); columns without an item get none.
std::vector<std::string> PreviewHeaders(std::size_t columnCount, const std::vector<std::int32_t>& selected,
                                        const std::vector<std::string>& fields);
// A column that is narrower than the limit widens to font size times text length when that is
// larger; one at or beyond the limit is set to 200.
int PreviewColumnWidth(int current, std::size_t textLength, int fontSize);

// What the preview grid shows: columns 1..n over the source columns, one row per sample row.
struct TPreviewGrid {
  std::vector<std::string> Headers;             // n
  std::vector<std::vector<std::string>> Cells;  // per sample row, n
  std::vector<std::string> Reasons;             // per sample row; empty: the row loads
  std::vector<int> Widths;                      // n + 1, column 0 first
  bool operator==(const TPreviewGrid&) const = default;
};

// Each selected column shows its converted value (converted[r][i] for the column of item i) when
// the row was checked and accepted, otherwise the sample text; unselected columns get the width 0.
TPreviewGrid BuildPreviewGrid(const std::vector<std::vector<std::string>>& sampleRows, std::size_t columnCount,
                              const std::vector<std::int32_t>& selected, const std::vector<std::string>& fields,
                              const std::vector<std::vector<std::string>>& converted,
                              const std::vector<std::string>& reasons, int fontSize);
// The hint of a rejected row's cells.
std::string RejectedRowText(const std::string& reason);
// One line per rejected row: "Sample row " + number + " would be rejected: " + reason; empty
// when every row loads.
std::string RejectedRowsText(const std::vector<std::string>& reasons);

// ---- row selection ----

inline constexpr const char* kConvertRowsAll = "All";
inline constexpr const char* kConvertRowsPart = "Part";

// "Part" in any letter case shows the row count, "Skip Rows" and its box.
bool RowsPartShown(const std::string& choice);
// The row count saved: the typed one for "Part", 0 otherwise.
std::int32_t SavedRowCount(const std::string& choice, std::int32_t typed);

// ---- log file ----

// The per-user data folder (ending with '/') + "yyyymmdd" + ".log".
std::string DefaultLogFileName(const std::string& dataFolder, int year, int month, int day);
// Opens the log file for appending (created with mode 0600), never emptying it; the message to
// show when it cannot be written.
std::optional<std::string> CheckLogFile(const std::string& fileName);
// "Can not create log file " + "\"name\"" + ": " + error + ", please select another file."
std::string LogFileErrorText(const std::string& fileName, const std::string& error);

// ---- summary ----

// The session's description, then every path the run writes or replaces.
std::string SessionSummaryText(const TConvertSession& session);

}  // namespace corvina
