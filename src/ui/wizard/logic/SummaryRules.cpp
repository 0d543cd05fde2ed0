/*
 * Holds the summary pages' rules: the preview grid's headers, cells and widths, the texts of
 * rejected sample rows, the saved row count, the default log file name and its open check, and the
 * list of files a run writes or replaces. Widths count UTF-8 characters, not bytes.
 */
#include "ui/wizard/logic/SummaryRules.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/TextUtil.h"
#include "model/ConvertOptions.h"
#include "model/ConvertSession.h"
#include "model/DestOptions.h"
#include "model/FolderChoiceOptions.h"
#include "model/SourceOptions.h"
#include "model/SourceSetOptions.h"
#include "model/TableDestOptions.h"

namespace corvina {

namespace {

// Characters, not bytes: a UTF-8 continuation byte adds none.
std::size_t TextLength(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// Item i's field heads source column selected[i]; items past the shorter list, and out-of-range
// columns such as -1, give nothing. With 3 columns, selected {2,0} and fields {"id","name"}, the
// headers are {"name","","id"}.
std::vector<std::string> PreviewHeaders(std::size_t columnCount, const std::vector<std::int32_t>& selected,
                                        const std::vector<std::string>& fields) {
  std::vector<std::string> headers(columnCount);
  const std::size_t items = std::min(selected.size(), fields.size());
  for (std::size_t i = 0; i < items; ++i) {
    const std::int32_t column = selected[i];
    if (column >= 0 && static_cast<std::size_t>(column) < columnCount) headers[static_cast<std::size_t>(column)] = fields[i];
  }
  return headers;
}

int PreviewColumnWidth(int current, std::size_t textLength, int fontSize) {
  // At or past the limit the width jumps to the maximum; below it, the width grows to font size
  // times characters, so size 8 and 20 characters ask for 160.
  if (current >= kPreviewWidthLimit) return kPreviewMaxWidth;
  return std::max(current, fontSize * static_cast<int>(textLength));
}

TPreviewGrid BuildPreviewGrid(const std::vector<std::vector<std::string>>& sampleRows, std::size_t columnCount,
                              const std::vector<std::int32_t>& selected, const std::vector<std::string>& fields,
                              const std::vector<std::vector<std::string>>& converted,
                              const std::vector<std::string>& reasons, int fontSize) {
  TPreviewGrid grid;
  grid.Headers = PreviewHeaders(columnCount, selected, fields);
  std::vector<bool> shown(columnCount, false);
  for (const std::int32_t column : selected) {
    if (column >= 0 && static_cast<std::size_t>(column) < columnCount) shown[static_cast<std::size_t>(column)] = true;
  }
  for (std::size_t r = 0; r < sampleRows.size(); ++r) {
    // Each row has exactly columnCount cells: a short sample row leaves empty cells, and extra
    // values are dropped.
    std::vector<std::string>& cells = grid.Cells.emplace_back(columnCount);
    for (std::size_t c = 0; c < columnCount && c < sampleRows[r].size(); ++c) cells[c] = sampleRows[r][c];
    // A rejected row shows what was read: its converted values hold the server's NULLs.
    const bool rejected = r < reasons.size() && !reasons[r].empty();
    if (r < converted.size() && !rejected) {
      // Converted values are per item, so each lands in the column its item reads; a column
      // selected twice takes the later item's value.
      for (std::size_t i = 0; i < selected.size() && i < converted[r].size(); ++i) {
        const std::int32_t column = selected[i];
        if (column >= 0 && static_cast<std::size_t>(column) < columnCount) {
          cells[static_cast<std::size_t>(column)] = converted[r][i];
        }
      }
    }
    // Reasons stays one per grid row, empty for accepted or unchecked rows.
    grid.Reasons.push_back(r < reasons.size() ? reasons[r] : std::string());
  }
  // Widths has columnCount + 1 entries: the number column, then one per source column, with 0
  // hiding those not selected.
  grid.Widths.push_back(kPreviewNumberWidth);
  for (std::size_t c = 0; c < columnCount; ++c) {
    if (!shown[c]) {
      grid.Widths.push_back(0);
      continue;
    }
    std::size_t longest = TextLength(grid.Headers[c]);
    for (const auto& cells : grid.Cells) longest = std::max(longest, TextLength(cells[c]));
    grid.Widths.push_back(PreviewColumnWidth(kPreviewDefaultWidth, longest, fontSize));
  }
  return grid;
}

std::string RejectedRowText(const std::string& reason) { return "Rejected: " + reason; }

std::string RejectedRowsText(const std::vector<std::string>& reasons) {
  std::string text;
  // Rows are numbered from 1 and accepted ones are skipped: {"", "bad"} gives "Sample row 2 would
  // be rejected: bad"; no rejections give empty text.
  for (std::size_t r = 0; r < reasons.size(); ++r) {
    if (reasons[r].empty()) continue;
    if (!text.empty()) text += "\n";
    text += "Sample row " + std::to_string(r + 1) + " would be rejected: " + reasons[r];
  }
  return text;
}

bool RowsPartShown(const std::string& choice) { return SameTextAscii(choice, kConvertRowsPart); }

std::int32_t SavedRowCount(const std::string& choice, std::int32_t typed) {
  return RowsPartShown(choice) ? typed : 0;
}

std::string DefaultLogFileName(const std::string& dataFolder, int year, int month, int day) {
  char date[16];
  // Year, month and day become eight zero-padded digits; the folder is prefixed as given, with no
  // separator added.
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
  return dataFolder + date + ".log";
}

std::string LogFileErrorText(const std::string& fileName, const std::string& error) {
  return "Can not create log file \"" + fileName + "\": " + error + ", please select another file.";
}

std::optional<std::string> CheckLogFile(const std::string& fileName) {
  // Append with create never truncates: a missing file is created empty with mode 0600 less the
  // umask, and an existing one keeps its content. The descriptor is closed at once; only the
  // open's errno text is reported.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return LogFileErrorText(fileName, std::strerror(errno));
  ::close(fd);
  return std::nullopt;
}

namespace {

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare name such as "data.csv" lies in ".".
  return folder.empty() ? "." : folder;
}

}  // namespace

std::string SessionSummaryText(const TConvertSession& session) {
  std::vector<std::string> paths;
  const TConvertMiscOptions& misc = session.MiscOptions();
  if (!Trimmed(misc.LogFile).empty()) paths.push_back("Log file (appended): " + misc.LogFile);
  const TSourceSetOptions& sourceSet = session.SourceSetOptions();
  const auto* set = dynamic_cast<const TNItemSourceSetOptions*>(&sourceSet);
  const auto* folder = set != nullptr ? dynamic_cast<const TFolderChoiceOptions*>(&set->ChoiceOptions()) : nullptr;
  const auto* file =
      sourceSet.HasSourceOptions() ? dynamic_cast<const TFileSourceOptions*>(&sourceSet.SourceOptions()) : nullptr;
  // A folder import's line takes precedence, so at most one bad-record line appears.
  if (folder != nullptr && !folder->DataFolder.empty()) {
    paths.push_back("Bad-record files (<name>_bad) in the folders of the files under: " + folder->DataFolder);
  } else if (file != nullptr && !file->GetFile().empty()) {
    paths.push_back("Bad-record file (<name>_bad) in: " + FolderOf(file->GetFile()));
  }
  // The download line needs both the source URL and the local file.
  if (file != nullptr && !file->SourceUrl.empty() && !file->GetFile().empty()) {
    paths.push_back("Download of " + file->SourceUrl + " replaces: " + file->GetFile());
  }
  const TDestSetOptions& destSet = session.DestSetOptions();
  const auto* table = destSet.HasDestOptions() ? dynamic_cast<const TTableDestOptions*>(&destSet.DestOptions()) : nullptr;
  if (table != nullptr && table->TableOptions().SaveToSql && !table->TableOptions().SaveToSqlFile.empty()) {
    paths.push_back("SQL file (replaced): " + table->TableOptions().SaveToSqlFile);
  }
  if (folder != nullptr && folder->MoveFiles && !folder->MoveToFolder.empty()) {
    paths.push_back("Loaded files are moved to: " + folder->MoveToFolder);
  }
  std::string text = session.Description();
  // With no paths the description stands alone; otherwise a CRLF heading and two-space indented
  // lines follow it.
  if (paths.empty()) return text;
  text += "\r\n\r\nFiles this run writes or replaces:";
  for (const std::string& path : paths) text += "\r\n  " + path;
  return text;
}

}  // namespace corvina
