/*
 * Holds the rules behind the source pages: the chosen-file check, how preview lines are cut, how
 * the folder filter is split, the folder and URL pages' problems with the control to focus, the
 * proposed download path and the download bar's steps.
 */
#include "ui/wizard/logic/SourcePageRules.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/TextUtil.h"
#include "text/BlockTextReader.h"
#include "text/TxtReader.h"

namespace corvina {

TFileCheck CheckChosenFile(const std::string& path, char decimalSeparator) {
  struct stat st {};
  // A failed stat and a directory both read as a missing file.
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {false, "File " + path + " not exists.", {}};
  if (st.st_size == 0) return {false, "File " + path + " is empty.", {}};
  return {true, {}, "File Size: " + TFileReader::SizeText(st.st_size, decimalSeparator)};
}

std::string PreviewLine(const std::string& line) {
  std::size_t end = line.size();
  while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= ' ') --end;
  // Bytes at or below space are trimmed from the end; a line within the limit in bytes is within
  // it in characters, so it is kept whole.
  if (end <= kPreviewLineChars) return line.substr(0, end);
  // Characters, not bytes: a cut never splits a UTF-8 sequence.
  std::size_t chars = 0;
  std::size_t i = 0;
  // Counts lead bytes and stops just past the last allowed one; the next loop takes that
  // character's continuation bytes, so 3-byte characters cut at 30000 bytes.
  for (; i < end && chars < kPreviewLineChars; ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++chars;
  }
  while (i < end && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
  return line.substr(0, i);
}

// Quotes are dropped and shield ';': "*.a;*.b";*.c gives *.a;*.b and *.c. Empty items between
// separators stay, a trailing one does not.
std::vector<std::string> FilterItems(const std::string& mask) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  for (const char c : mask) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

std::string PreviewHintText() { return "Click \"Preview\" button to see the chanage"; }
std::string FileCountText(std::int32_t count) { return "Files : " + std::to_string(count); }
std::string FirstFileText(const std::string& file) { return "First File : " + file; }
std::string NoFileText(const std::string& filter) { return "No " + filter + " file in this folder."; }

namespace {

// A lone "/" stays; "/data//" gives "/data".
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::optional<TPageProblem> CheckFolderChoice(const TFolderChoiceValues& values,
                                              const std::function<bool(const std::string&)>& folderExists) {
  if (TrimView(values.DataFolder).empty()) return TPageProblem{"Please select data folder.", "edtDataFolder"};
  // Move-to checks apply only when moving is on.
  if (!values.MoveFiles) return std::nullopt;
  if (TrimView(values.MoveToFolder).empty()) return TPageProblem{"Please select Move To Folder.", "edtMoveToFolder"};
  if (!folderExists(values.MoveToFolder)) {
    return TPageProblem{"The Move To Folder \"" + values.MoveToFolder + "\" not exists.", "edtMoveToFolder"};
  }
  // A text comparison, so "/d/" and "/d" count as one folder.
  if (WithoutTrailingSlash(values.MoveToFolder) == WithoutTrailingSlash(values.DataFolder)) {
    return TPageProblem{"The Move To Folder can not same to Data Folder.", "edtMoveToFolder"};
  }
  return std::nullopt;
}

std::string ProposedSaveToPath(const std::string& dataFolder, const std::string& url, const std::string& sourceType) {
  std::string name = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
  name = name.substr(0, name.find('?'));
  if (name.empty()) name = "a";
  name = TBlockTextReader::BaseName(name);
  if (name.empty()) name = "a";
  const std::string extension = sourceType == "Excel" ? "xls" : LowerAscii(sourceType);
  std::string folder = dataFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name + "." + extension;
}

std::optional<TPageProblem> CheckSaveFile(const std::string& url, const std::string& target) {
  if (TrimView(url).empty()) return TPageProblem{"Please enter URL.", "edtUrl"};
  if (TrimView(target).empty()) return TPageProblem{"Please enter \"Save To\" filename.", "edtSaveTo"};
  return std::nullopt;
}

void TDownloadBar::Update(std::int64_t received, std::int64_t total) {
  if (total > 0) {
    Maximum = total;
    Position = std::clamp<std::int64_t>(received, 0, total);
    return;
  }
  // Unknown length: the bar goes 5, 10, ... 90, then 95 falls back to 80, cycling until Finish.
  Maximum = 100;
  Position += 5;
  if (Position > 90) Position = 80;
}

}  // namespace corvina
