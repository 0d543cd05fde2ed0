#include "text/TxtReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/Errors.h"
#include "base/Log.h"
#include "text/BlockTextReader.h"
#include "text/SourceStream.h"
#include "text/TxtFileLineCounter.h"

namespace corvina {

namespace {

std::string OutOfIndexText(std::int32_t i) { return "Read Data, Out of index: " + std::to_string(i); }

// The file name part of a path: the text after the last folder separator.
std::string_view NamePart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Fixed notation with three decimals, right-aligned in at least `width` characters; the
// separator is passed in, never read from the C locale.
std::string Fixed3(double value, int width, char decimalSeparator) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  std::string text(buffer, result.ptr);
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

bool IsBlankName(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFileReader

void TFileReader::SetFileName(const std::string& path) {
  if (!SourceExists(path)) throw Error("Can not find file: " + path);
  const bool stream = !SourceSizeIsKnown(path);
  struct stat st {};
  // A pipe's bytes are there only once it is read.
  if (!IsPipeSource(path) && ::stat(path.c_str(), &st) == 0 && st.st_size == 0)
    throw Error("The file is empty: " + path);
  FFileName = path;
  FIsStream = stream;
  FLineCount = kNotCounted;
}

std::int32_t TFileReader::LineCount() const {
  if (FLineCount == kNotCounted) {
    const bool counted = CountsLines() && !FFileName.empty() && !FIsStream;
    FLineCount = counted ? TFileLineCountCache::GetLineCount(FFileName) : 0;
  }
  return FLineCount;
}

std::int32_t TFileReader::ColumnCount() const {
  return static_cast<std::int32_t>(FColumnNames.size()) + (FFileNameAsColumn ? 1 : 0);
}

std::string TFileReader::ColumnName(std::int32_t i) const {
  const auto names = static_cast<std::int32_t>(FColumnNames.size());
  if (FFileNameAsColumn && i == names) return kFileNameColumn;
  if (i < 0 || i >= names) throw Error(OutOfIndexText(i));
  return FColumnNames[static_cast<std::size_t>(i)];
}

std::string TFileReader::ColumnValue(std::int32_t i) const {
  if (FFileNameAsColumn && i == static_cast<std::int32_t>(FColumnNames.size())) {
    return FileNameValue(FFileName, FWithoutFileExt);
  }
  return ColumnValueNoFileName(i);
}

std::string TFileReader::FileNameValue(const std::string& path, bool withoutFileExt) {
  std::string name(NamePart(path));
  if (!withoutFileExt) return name;
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return name;
  const std::string extension = name.substr(dot);
  name.erase(name.find(extension), extension.size());
  return name;
}

std::string TFileReader::Description() const { return "From File: " + SourceDisplayName(FFileName); }

std::string TFileReader::BadFileName() const {
  // Rows of standard input go to the current folder; those of a compressed file are written as text.
  if (FFileName == "-") return "stdin_bad.txt";
  const std::string path = WithoutCompressionSuffix(FFileName);
  const std::string_view name = NamePart(path);
  const std::size_t dot = name.find_last_of('.');
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  const std::string stem = path.substr(0, path.size() - extension.size());
  const bool spreadsheetOrText = extension == ".txt" || extension == ".xls" || extension == ".xlsx";
  return stem + "_bad" + (spreadsheetOrText ? ".csv" : ".txt");
}

std::string TFileReader::SizeText(std::int64_t size, char decimalSeparator) {
  const auto value = static_cast<double>(size);
  if (size < 1024) return std::to_string(size) + " Bytes";
  if (size <= 1048575) return Fixed3(value / 1024, 3, decimalSeparator) + " KB";
  if (size > 1073741823) return Fixed3(value / 1073741824, 8, decimalSeparator) + " GB";
  return Fixed3(value / 1048576, 3, decimalSeparator) + " MB";
}

// ---------------------------------------------------------------------------------------------
// TTxtReader

class TTxtReader::TBlockLines final : public TLineSource {
 public:
  explicit TBlockLines(TBlockTextReader& reader) : FReader(reader) {}
  bool HasMore() override { return FReader.HasMore(); }
  std::string_view ReadLine() override { return FReader.ReadLine(); }
  std::string_view LineBreak() const override { return FReader.LineBreak(); }
  bool PeekBlock(TBlock& block) override { return FReader.PeekBlock(block.Text, block.Begin, block.Id, block.Final); }
  void SkipLine(std::size_t length, std::size_t breakLength) override { FReader.SkipLine(length, breakLength); }

 private:
  TBlockTextReader& FReader;
};

TTxtReader::TTxtReader() = default;
TTxtReader::~TTxtReader() = default;

std::int32_t TTxtReader::RowNo() const { return FAssembler.RecordCount() - (HasHeader() ? 1 : 0); }

std::string TTxtReader::PositionText() const { return " Line " + std::to_string(FAssembler.RecordCount()); }

std::int32_t TTxtReader::TotalRows() {
  if (IsStream()) return -1;
  // Multi-line records and blank lines count as lines: an estimate for progress only.
  if (LineCount() == TTxtFileLineCounter::kNotKnown) return -1;
  const std::int64_t rows = std::int64_t{LineCount()} - FStartRow - (HasHeader() ? 1 : 0) + 1;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(rows, INT32_MIN, INT32_MAX));
}

void TTxtReader::DescribeFile() const {
  if (TDebugHelper::IsDescribed(FileName())) return;
  TDebugHelper::MarkDescribed(FileName());
  struct stat st {};
  const std::int64_t size = ::stat(FileName().c_str(), &st) == 0 ? st.st_size : 0;
  TLogger& log = TLog::GetGlobal();
  log.Debug(FileName());
  log.Debug(SizeText(size));
  if (!IsStream()) log.Debug(std::to_string(LineCount()) + " lines");
}

void TTxtReader::Open() { OpenFile(false); }

void TTxtReader::OpenForPreview(std::int32_t rowLimit) {
  (void)rowLimit;
  OpenFile(true);
}

void TTxtReader::OpenFile(bool preview) {
  if (!preview) DescribeFile();
  FLines.reset();
  FBlockReader = std::make_unique<TBlockTextReader>();
  if (FBlockSize > 0) FBlockReader->SetBlockSize(FBlockSize);
  if (FMaxInMemorySize != kDefaultInMemorySize) {
    FBlockReader->SetMaxInMemorySize(FMaxInMemorySize);
  } else if (preview) {
    FBlockReader->SetMaxInMemorySize(-1);  // a few rows need no copy of the whole file
  }
  FBlockReader->OpenFile(FileName());
  FBlockReader->SetEncoding(FEncodingName);
  FBlockReader->SetStart(0);
  FStartOffset = 0;
  if (FStartRow > 1) {
    // Line StartRow begins where the lines before it end, split as the block reader splits them.
    std::string_view skipped;
    for (std::int32_t line = 1; line < FStartRow && FBlockReader->ReadLine(skipped); ++line) {
    }
    FStartOffset = FBlockReader->Position();
    FBlockReader->SetStart(FStartOffset);
    FBlockReader->Rewind();
  }
  FLines = std::make_unique<TBlockLines>(*FBlockReader);

  FAssembler.SetHasHeader(HasHeader());
  FAssembler.SetSourceName(FileName(), std::max(FStartRow, 1));
  FAssembler.Restart();
  FAssembler.ColumnNames().clear();
  FColumnNames.clear();
  NextRecord();
  if (HasHeader()) FColumnNames = FAssembler.ColumnNames();
  const bool namedByHeader = !FColumnNames.empty();
  const std::int32_t expected = FAssembler.ExpectedColumns();
  if (namedByHeader) {
    // Blank names at the end of a header belong to no column (a delimiter after the last name).
    TrimColumnNames();
  } else {
    // The first record is data: each of its values is a column, empty ones too, and a column
    // count the user gave is the count of every record.
    FColumnNames.assign(FAssembler.Values().begin(), FAssembler.Values().end());
    if (expected > 1) FColumnNames.resize(static_cast<std::size_t>(expected));
  }
  if (expected == 0 || expected == 1) FAssembler.SetExpectedColumns(static_cast<std::int32_t>(FColumnNames.size()));
}

void TTxtReader::TrimColumnNames() {
  while (!FColumnNames.empty() && IsBlankName(FColumnNames.back())) FColumnNames.pop_back();
}

void TTxtReader::Close() {
  FLines.reset();
  FBlockReader.reset();
  FAssembler.SetExpectedColumns(0);
}

void TTxtReader::GotoIndex(std::int32_t n) {
  if (!FBlockReader) throw Error("Read Data, the file is not open: " + FileName());
  FBlockReader->Rewind();
  FAssembler.Restart();
  // The column names stay those of Open: a header re-read here would bring back the blank
  // names that Open removed from its end.
  while (RowNo() < n && !FAssembler.Eof()) NextRecord();
}

void TTxtReader::Next() {
  if (!FBlockReader) throw Error("Read Data, the file is not open: " + FileName());
  NextRecord();
}

void TTxtReader::NextRecord() {
  FRecordStart = {FBlockReader->Position(), FAssembler.RecordCount()};
  FAssembler.Next(*FLines);
}

TDataReader::TReadPosition TTxtReader::NextPosition() const {
  if (!FBlockReader) return {};
  return {FBlockReader->Position(), FAssembler.RecordCount()};
}

bool TTxtReader::SeekPosition(const TReadPosition& position) {
  if (!FBlockReader || position.Offset < 0) return false;
  if (FBlockReader->IsStream() ? !FBlockReader->CanSeek(position.Offset) : position.Offset > FBlockReader->FileSize())
    return false;
  FBlockReader->Seek(position.Offset);
  FAssembler.RestartAt(position.Records);
  return true;
}

std::string TTxtReader::ColumnValueNoFileName(std::int32_t i) const {
  const std::span<const std::string_view> values = FAssembler.Values();
  if (i >= 0 && static_cast<std::size_t>(i) < values.size()) return std::string(values[static_cast<std::size_t>(i)]);
  const std::int32_t expected = FAssembler.ExpectedColumns();
  if (i < 0 || i >= expected) {
    TLog::GetGlobal().Error("Out of index, TTxtReader.ColumnValueNoFileName, ColumnCount: " + std::to_string(expected) +
                            ", column: " + std::to_string(i));
    throw Error(OutOfIndexText(i));
  }
  TLog::GetGlobal().Debug("DataList.Count: " + std::to_string(values.size()) +
                          ", ColumnCount: " + std::to_string(expected) + ", column: " + std::to_string(i));
  return {};
}

// The field's text goes into the caller's buffer without a new string.
void TTxtReader::ColumnValueInto(std::int32_t i, std::string& out) const {
  const std::string_view value = FilteredValueView(i, out);
  if (value.data() == out.data()) return;
  // clear and append: the buffer's room is reused without assign's general replace.
  out.clear();
  out.append(value.data(), value.size());
}

// The row loop's path: a field of the record is handed out where it lies.
std::string_view TTxtReader::FilteredValueView(std::int32_t i, std::string& scratch) const {
  const std::span<const std::string_view> values = FAssembler.Values();
  const bool fileNameColumn = FileNameAsColumn() && i == static_cast<std::int32_t>(FColumnNames.size());
  if (!fileNameColumn && i >= 0 && static_cast<std::size_t>(i) < values.size()) {
    return values[static_cast<std::size_t>(i)];
  }
  scratch = ColumnValue(i);
  return scratch;
}

void TTxtReader::AppendColumnValues(std::int32_t count, std::string& texts, std::vector<std::size_t>& ends) const {
  const std::span<const std::string_view> values = FAssembler.Values();
  // The file-name column and columns the record lacks come the general way.
  const std::size_t direct =
      std::min({static_cast<std::size_t>(std::max(count, 0)), values.size(), FColumnNames.size()});
  // Both buffers grow once per record; the values are then copied one after the other.
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < direct; ++i) bytes += values[i].size();
  std::size_t end = texts.size();
  texts.resize(end + bytes);
  const std::size_t firstEnd = ends.size();
  ends.resize(firstEnd + direct);
  for (std::size_t i = 0; i < direct; ++i) {
    if (!values[i].empty()) std::memcpy(texts.data() + end, values[i].data(), values[i].size());
    end += values[i].size();
    ends[firstEnd + i] = end;
  }
  AppendColumnValuesFrom(static_cast<std::int32_t>(direct), count, texts, ends);
}

// Fields of the current record beyond the named columns.
std::int32_t TTxtReader::SurplusCount() const {
  const std::size_t values = FAssembler.Values().size();
  return values > FColumnNames.size() ? static_cast<std::int32_t>(values - FColumnNames.size()) : 0;
}

std::string TTxtReader::SurplusValue(std::int32_t i) const {
  const std::span<const std::string_view> values = FAssembler.Values();
  const std::size_t k = FColumnNames.size() + static_cast<std::size_t>(i);
  return i >= 0 && k < values.size() ? std::string(values[k]) : std::string();
}

}  // namespace corvina
