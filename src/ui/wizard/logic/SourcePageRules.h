#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/wizard/logic/SourceViews.h"

namespace corvina {

inline constexpr const char* kTextFileFilter =
    "Text files (*.txt;*.csv;*.tsv)|*.txt;*.csv;*.tsv|Txt files (*.txt)|*.txt|Csv files (*.csv)|*.csv|Tsv files "
    "(*.tsv)|*.tsv|All files (*.*)|*.*";
inline constexpr std::array<const char*, 5> kEncodingItems{"Auto Detect", "Ansi", "UTF-8", "Unicode",
                                                          "Unicode Big Endian"};
inline constexpr std::array<const char*, 5> kDelimiterItems{",", "|", "#", "TAB", "WHITESPACE"};
inline constexpr std::array<const char*, 2> kQuoteItems{"\"", "'"};
inline constexpr std::int32_t kPreviewLines = 100;
// A longer line is cut in the preview; detection still sees it whole.
inline constexpr std::size_t kPreviewLineChars = 10000;
inline constexpr int kPreviewHintMs = 5000;

// What choosing a file shows: a message for a missing or empty file, else the size text.
struct TFileCheck {
  bool Ok = false;
  std::string Message;
  std::string SizeText;  // "File Size: ..."
};
TFileCheck CheckChosenFile(const std::string& path, char decimalSeparator);

// A preview line: trailing blanks removed, at most kPreviewLineChars characters.
std::string PreviewLine(const std::string& line);

// The filter items of the folder page from the factory's mask, split at ";" with '"' as quote.
std::vector<std::string> FilterItems(const std::string& mask);

// "Click "Preview" button to see the chanage".
std::string PreviewHintText();
// The labels of the folder page.
std::string FileCountText(std::int32_t count);
std::string FirstFileText(const std::string& file);
std::string NoFileText(const std::string& filter);

// A problem of the folder page's "Next", with the control to focus.
struct TPageProblem {
  std::string Message;
  std::string Control;
};
std::optional<TPageProblem> CheckFolderChoice(const TFolderChoiceValues& values,
                                              const std::function<bool(const std::string&)>& folderExists);

// The "Save To: " path proposed for a URL: data folder + the part after the last "/", cut before
// "?", "a" when nothing is left, through BaseName, + "." + the lower-case source type.
std::string ProposedSaveToPath(const std::string& dataFolder, const std::string& url, const std::string& sourceType);
// "Save File": a blank URL or target.
std::optional<TPageProblem> CheckSaveFile(const std::string& url, const std::string& target);

// The URL page's bar: the announced length, or steps of 5 out of 100 falling back to 80.
struct TDownloadBar {
  std::int64_t Maximum = 100;
  std::int64_t Position = 0;
  void Update(std::int64_t received, std::int64_t total);
  void Finish() { Position = Maximum; }
  bool Complete() const { return Position >= Maximum && Maximum > 0; }
};

}  // namespace corvina
