/*
 * Saves, loads and compares a source's column selection, reads a sample of its rows, and gives the
 * convert a reader limited to the chosen columns. The file source adds its file, URL and file-name
 * column options, and it downloads on load. In memory a selection is kept as 0-based index texts;
 * in the session file it is kept as 1-based numbers joined by "|". ReadSample fills SourceColumns,
 * which SelectAllColumns, SyncSelectedColumns and AllColumnsSelected compare against, so it must
 * run before them. The reader is made once by CreateReader and then reused.
 */
#include "model/SourceOptions.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "base/Errors.h"
#include "base/Log.h"
#include "base/TextUtil.h"
#include "engine/DataReader.h"
#include "model/UrlDownload.h"
#include "platform/IniFile.h"
#include "text/TxtReader.h"

namespace corvina {

namespace {

constexpr const char* kColumnsKey = "Columns";
constexpr const char* kSelectedColumnNamesKey = "SelectedColumnNames";
constexpr const char* kMapColumnsKey = "MapColumns";
constexpr const char* kSourceFileKey = "SourceFile";
constexpr const char* kDataFileKey = "DataFile";
constexpr const char* kSourceUrlKey = "SourceUrl";
constexpr const char* kFileNameAsColumnKey = "FileNameAsColumn";
constexpr const char* kWithoutFileExtKey = "WithoutFileExt";
// Separates the items of both saved lists, so a column name that holds it cannot be saved (see
// CheckSavable).
constexpr char kListSeparator = '|';

bool ParseInt(const std::string& text, std::int32_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only a text that is wholly a decimal integer within int32 range passes; "3x" and an empty text
  // fail.
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// A saved column number (1-based) as the 0-based index text.
std::string ColumnIndexOf(const std::string& number) {
  std::int32_t n = 0;
  if (!ParseInt(Trimmed(number), n)) {
    throw Error("The column list of key \"Columns\" holds \"" + number + "\", which is not a column number");
  }
  // "3" gives "2", and "0" gives "-1", the index used for a column the source lacks.
  return std::to_string(n - 1);
}

// The 1-based number saved for a 0-based index text ("-1", a column the source lacks, gives 0).
std::string ColumnNumberOf(const std::string& index) {
  std::int32_t n = -1;
  // An index text that does not parse is treated as -1 and so is saved as 0.
  if (!ParseInt(index, n)) n = -1;
  return std::to_string(n + 1);
}

// Closes the reader whatever happens while the sample is read.
class TReaderCloser {
 public:
  explicit TReaderCloser(TDataReader& reader) : FReader(reader) {}
  // Close errors are logged instead of thrown, because a destructor that throws while an exception
  // from the read is unwinding would end the program.
  ~TReaderCloser() {
    try {
      FReader.Close();
    } catch (const std::exception& e) {
      TLog::GetGlobal().Error(std::string("Closing the source after its sample failed: ") + e.what());
    }
  }
  TReaderCloser(const TReaderCloser&) = delete;
  TReaderCloser& operator=(const TReaderCloser&) = delete;

 private:
  TDataReader& FReader;
};

}  // namespace

// ---- TSourceOptions ----

TSourceOptions::TSourceOptions() = default;
TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  // ColumnNumberOf turns the indexes into numbers, so indexes "0" and "2" are saved as "1|3".
  TIniFile ini(model_ini::FullPath(fileName));
  std::vector<std::string> numbers;
  numbers.reserve(SelectedColumns.size());
  for (const auto& index : SelectedColumns) numbers.push_back(ColumnNumberOf(index));
  ini.WriteString(section, kColumnsKey, JoinText(numbers, "|"));
  model_ini::WriteText(ini, section, kSelectedColumnNamesKey, JoinText(SelectedColumnNames, "|"));
  ini.WriteBool(section, kMapColumnsKey, MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(model_ini::FullPath(fileName));
  const std::string columns = Trimmed(model_ini::ReadText(ini, section, kColumnsKey));
  // An empty key keeps the current selection instead of clearing it, and a number that does not
  // parse raises ColumnIndexOf's error.
  if (!columns.empty()) {
    SelectedColumns.clear();
    for (const auto& number : SplitText(columns, kListSeparator)) SelectedColumns.push_back(ColumnIndexOf(number));
  }
  const std::string names = model_ini::ReadText(ini, section, kSelectedColumnNamesKey);
  if (!names.empty()) SelectedColumnNames = SplitText(names, kListSeparator);
  MapColumns = model_ini::ReadBool(ini, section, kMapColumnsKey, false);
}

bool TSourceOptions::IsSame(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceOptions*>(&other);
  // Only the selection and MapColumns are compared; SourceColumns and the sample rows are left
  // out.
  return o != nullptr && SelectedColumns == o->SelectedColumns && SelectedColumnNames == o->SelectedColumnNames &&
         MapColumns == o->MapColumns;
}

std::string TSourceOptions::Describe() const {
  return TDataConvertModel::Describe() + "\r\n" + "Source:" + Description();
}

void TSourceOptions::CheckSavable() const {
  for (const auto& name : SelectedColumnNames) {
    // Checked before saving, because a name holding "|" would load back as two names.
    if (name.find(kListSeparator) != std::string::npos) {
      throw Error("Cannot save the source column \"" + name +
                  "\": its name holds \"|\", which separates the column names in the session file");
    }
  }
}

TDataReader& TSourceOptions::Reader() {
  // Made on first use and then kept, so ReadSample, DataReader and ConfigureReader all work on the
  // same reader.
  if (!FReader) FReader = CreateReader();
  return *FReader;
}

bool TSourceOptions::ReaderHasHeader() { return Reader().HasHeader(); }

// Without a header the names are the values of the first record, which differ from file to
// file; the saved column numbers are the selection then.
void TSourceOptions::SyncSelectedColumns() {
  // With no saved names, or with no header, the loaded numbers remain the selection.
  if (SelectedColumnNames.empty() || !ReaderHasHeader()) return;
  SelectedColumns.clear();
  for (const auto& name : SelectedColumnNames) {
    // Names are saved on one line, so a name with a line break matches with blanks for it.
    const std::string wanted = model_ini::SingleLine(name);
    std::int32_t index = -1;
    for (std::size_t i = 0; i < SourceColumns.size(); ++i) {
      // The first match wins, so when two columns share a name the earlier one is taken.
      if (model_ini::SingleLine(SourceColumns[i]) == wanted) {
        index = static_cast<std::int32_t>(i);
        break;
      }
    }
    if (index < 0) {
      TLog::GetGlobal().Info("Source column \"" + name + "\" is not in " + Description() +
                             "; its field gets empty values");
    }
    // A missing name still adds "-1", so SelectedColumns stays the same length and order as
    // SelectedColumnNames.
    SelectedColumns.push_back(std::to_string(index));
  }
}

// Only the source's own columns in their own order let the reader through unfiltered: a
// selection of as many columns in another order must still be reordered.
bool TSourceOptions::AllColumnsSelected() const {
  // The header branch is taken only once a reader exists; before that, the check falls through to
  // comparing indexes.
  if (FReader && FReader->HasHeader() && !SelectedColumnNames.empty()) {
    return Trimmed(JoinText(SelectedColumnNames, "\r\n")) == Trimmed(JoinText(SourceColumns, "\r\n"));
  }
  if (SelectedColumns.size() != SourceColumns.size()) return false;
  for (std::size_t i = 0; i < SelectedColumns.size(); ++i) {
    // The indexes must be "0", "1" and so on in order, so "0", "2", "1" fails even though every
    // column is chosen.
    if (SelectedColumns[i] != std::to_string(i)) return false;
  }
  return true;
}

TDataReader& TSourceOptions::DataReader() {
  SyncSelectedColumns();
  if (AllColumnsSelected()) return Reader();
  // Otherwise the adapter wraps the reader so that it yields only the selected columns, in
  // selection order.
  return FColumnAdapter.NewPartColumnDataReader(Reader(), SelectedColumns);
}

void TSourceOptions::ReadSample() {
  SourceColumns.clear();
  FSampleRows.clear();
  FTableStruct.ClearStruct();
  // Runs before OpenForPreview, so a subclass's settings, such as the file-name column, already
  // shape the sample.
  ConfigureReader();
  TDataReader& reader = Reader();
  reader.OpenForPreview(kSampleRowCount);
  // The closer is made only after the open succeeds, so a failed open is not closed here.
  const TReaderCloser closer(reader);
  const std::int32_t columns = reader.ColumnCount();
  for (std::int32_t i = 0; i < columns; ++i) SourceColumns.push_back(reader.ColumnName(i));
  // An estimate would count every line of the file; HasNext ends a shorter file anyway.
  const bool exact = !reader.TotalRowsNotKnown() && !reader.TotalRowsIsEstimate();
  // For example, a known total of 5 rows gives a limit of 5 when kSampleRowCount is larger, while
  // an unknown or estimated total uses kSampleRowCount and relies on HasNext.
  const std::int32_t limit = exact ? std::min(reader.TotalRows(), kSampleRowCount) : kSampleRowCount;
  for (std::int32_t row = 0; row < limit && reader.HasNext(); ++row) {
    // After opening, the first record is current. Each later row first moves on with Next and
    // stops when no record is left.
    if (row > 0) {
      reader.Next();
      if (!reader.HasNext()) break;
    }
    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(columns));
    for (std::int32_t i = 0; i < columns; ++i) values.push_back(reader.ColumnValue(i));
    FSampleRows.push_back(std::move(values));
  }
}

void TSourceOptions::SelectAllColumns() {
  SelectedColumns.clear();
  // The positions become the indexes and the header names become the names, so AllColumnsSelected
  // holds afterwards.
  for (std::size_t i = 0; i < SourceColumns.size(); ++i) SelectedColumns.push_back(std::to_string(i));
  SelectedColumnNames = SourceColumns;
}

void TSourceOptions::PrepareConvert() {
  ReadSample();
  // An empty selection means every column, and the table structure's field names follow the
  // selection.
  if (SelectedColumns.empty()) SelectAllColumns();
  FTableStruct.SetFieldNames(SelectedColumnNames);
  ConfigureReader();
}

void TSourceOptions::DescribeStructure() { FTableStruct.SetFieldNames(SelectedColumnNames); }

void TSourceOptions::ClearSelectionUnlessMapped() {
  // With MapColumns set, both lists are kept for the column mapping.
  if (MapColumns) return;
  SelectedColumns.clear();
  SelectedColumnNames.clear();
}

// ---- TFileSourceOptions ----

void TFileSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
  TSourceOptions::SaveToFile(fileName, section);
  TIniFile ini(model_ini::FullPath(fileName));
  model_ini::WriteText(ini, section, kSourceFileKey, SourceFile);
  model_ini::WriteText(ini, section, kSourceUrlKey, SourceUrl);
  // A mapping of the file-name column needs the column when the session runs again; a folder's
  // choice object keeps these for the sources of a folder.
  if (SetType == kSetType1To1) {
    ini.WriteBool(section, kFileNameAsColumnKey, FileNameAsColumn);
    ini.WriteBool(section, kWithoutFileExtKey, WithoutFileExt);
  }
}

void TFileSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  const TMyIniFile ini(model_ini::FullPath(fileName));
  SourceFile = model_ini::ReadText(ini, section, kSourceFileKey, kDataFileKey);
  SourceUrl = model_ini::ReadText(ini, section, kSourceUrlKey);
  if (SetType == kSetType1To1) {
    FileNameAsColumn = model_ini::ReadBool(ini, section, kFileNameAsColumnKey, false);
    WithoutFileExt = model_ini::ReadBool(ini, section, kWithoutFileExtKey, false);
  }
  // Runs after every key is read, since it needs both SourceUrl and SourceFile; its error leaves
  // the options already loaded.
  DownloadOnLoad();
}

bool TFileSourceOptions::IsSame(const TDataConvertModel& other) const {
  if (!TSourceOptions::IsSame(other)) return false;
  const auto* o = dynamic_cast<const TFileSourceOptions*>(&other);
  if (o == nullptr) return false;
  // For other set types only the base selection counts. For 1-to-1, a URL on either side makes the
  // URLs decide; without one, the files are compared.
  if (SetType != kSetType1To1) return true;
  if (FileNameAsColumn != o->FileNameAsColumn || WithoutFileExt != o->WithoutFileExt) return false;
  if (!SourceUrl.empty() || !o->SourceUrl.empty()) return SourceUrl == o->SourceUrl;
  return GetFile() == o->GetFile();
}

void TFileSourceOptions::ConfigureReader() {
  // Only file readers take these settings; any other reader is left unchanged.
  if (auto* reader = dynamic_cast<TFileReader*>(&Reader())) {
    reader->SetFileNameAsColumn(FileNameAsColumn);
    reader->SetWithoutFileExt(WithoutFileExt);
  }
}

void TFileSourceOptions::DescribeStructure() {
  // Every column is selected here, replacing the saved selection, and field types come from
  // SampleRows, so ReadSample must have run.
  SelectAllColumns();
  TableStruct().SetFieldNames(SelectedColumnNames);
  TableStruct().ReadSourceSampleForFieldTypes(SampleRows());
}

std::string TFileSourceOptions::Description() const { return SourceUrl.empty() ? SourceFile : SourceUrl; }

void TFileSourceOptions::SetFile(const std::string& fileName) {
  SourceFile = fileName;
  SourceName = NameOfFile(fileName);
}

std::string TFileSourceOptions::NameOfFile(const std::string& fileName) {
  // stem drops the folder and the last extension, so "data/sales.q1.csv" gives "sales.q1".
  return std::filesystem::path(fileName).stem().string();
}

bool TFileSourceOptions::NeedsDownload(const std::string& url, const std::string& file, bool windowedRun) {
  if (url.empty()) return false;
  // A command-line run always downloads, while a windowed run downloads only when the file is
  // missing. An error during the check counts as missing.
  if (!windowedRun) return true;
  std::error_code ec;
  return !std::filesystem::exists(file, ec);
}

void TFileSourceOptions::DownloadOnLoad() {
  if (!NeedsDownload(SourceUrl, SourceFile, FWindowedRun)) return;
  TLogger& log = TLog::GetLogger("cmdline");
  const std::string target = model_ini::FullPath(SourceFile);
  log.Info("Start download");
  log.Info("From " + UrlForLog(SourceUrl));
  log.Info("To " + target);
  try {
    // An empty target is refused before any transfer. Any failure is logged with "End download"
    // and raised again with the "Download exception: " prefix.
    if (SourceFile.empty()) throw Error("No file is set to download into");
    DownloadUrlToFile(SourceUrl, target);
  } catch (const std::exception& e) {
    log.Info("End download");
    throw Error(std::string("Download exception: ") + e.what());
  }
  log.Info("End download");
}

}  // namespace corvina
