#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DataReader.h"
#include "text/LineTextParser.h"

namespace corvina {

class TBlockTextReader;

// What every file source shares: the file check, the line count, the optional file-name column,
// the bad-record file name.
class TFileReader : public TDataReader {
 public:
  static constexpr const char* kFileNameColumn = "FileName";

  // Raises "Can not find file: " / "The file is empty: " + path. The lines are counted only
  // when LineCount is first asked: a preview of a file of gigabytes must not read it all.
  // Standard input ("-"), a named pipe and a compressed file are streams: never counted.
  virtual void SetFileName(const std::string& path);
  const std::string& FileName() const { return FFileName; }
  std::int32_t LineCount() const;
  // Standard input, a named pipe or a compressed file: the size and line count are unknown.
  bool IsStream() const { return FIsStream; }
  void SetFileNameAsColumn(bool value) { FFileNameAsColumn = value; }
  bool FileNameAsColumn() const { return FFileNameAsColumn; }
  void SetWithoutFileExt(bool value) { FWithoutFileExt = value; }
  bool WithoutFileExt() const { return FWithoutFileExt; }
  const std::vector<std::string>& ColumnNames() const { return FColumnNames; }

  std::string ColumnName(std::int32_t i) const override;
  std::string ColumnValue(std::int32_t i) const override;
  std::int32_t ColumnCount() const override;
  std::string Description() const override;
  std::string SourceFileName() const override { return FFileName; }
  std::string BadFileName() const override;
  std::string ClassName() const override { return "TFileReader"; }

  virtual bool LogsFileSample() const { return true; }
  virtual bool CountsLines() const { return false; }
  virtual std::string ColumnValueNoFileName(std::int32_t i) const = 0;

  // The value of the file-name column for a path.
  static std::string FileNameValue(const std::string& path, bool withoutFileExt);
  // "12 Bytes", "1.500 KB", "3.000 MB", "   2.000 GB", with the given decimal separator.
  static std::string SizeText(std::int64_t size, char decimalSeparator = '.');

 protected:
  std::vector<std::string> FColumnNames;

 private:
  std::string FFileName;
  static constexpr std::int32_t kNotCounted = -2;
  mutable std::int32_t FLineCount = kNotCounted;
  bool FIsStream = false;
  bool FFileNameAsColumn = false;
  bool FWithoutFileExt = false;
};

// The row source of every import: one delimited text file, each record handed out as texts.
class TTxtReader final : public TFileReader {
 public:
  TTxtReader();
  ~TTxtReader() override;

  void SetEncodingName(const std::string& name) { FEncodingName = name; }
  const std::string& EncodingName() const { return FEncodingName; }
  void SetStartRow(std::int32_t row) { FStartRow = row; }
  std::int32_t StartRow() const { return FStartRow; }
  void SetMultiLine(bool value) { FAssembler.SetMultiLine(value); }
  bool MultiLine() const { return FAssembler.MultiLine(); }
  void SetDelimiter(char16_t delimiter) { FAssembler.SetDelimiter(delimiter); }
  char16_t Delimiter() const { return FAssembler.Delimiter(); }
  void SetQuoteChar(char16_t quoteChar) { FAssembler.SetQuoteChar(quoteChar); }
  char16_t QuoteChar() const { return FAssembler.QuoteChar(); }
  void SetExpectedColumns(std::int32_t count) { FAssembler.SetExpectedColumns(count); }
  std::int32_t ExpectedColumns() const { return FAssembler.ExpectedColumns(); }

  std::int32_t RowNo() const override;
  std::string PositionText() const override;
  void Open() override;
  // Reads only the first blocks and leaves the file undescribed and uncounted.
  void OpenForPreview(std::int32_t rowLimit) override;
  void Close() override;
  void GotoIndex(std::int32_t n) override;
  bool HasNext() override { return !FAssembler.Eof(); }
  void Next() override;
  // -1 for a stream: its rows are known only when it has been read.
  std::int32_t TotalRows() override;
  bool TotalRowsNotKnown() const override { return IsStream(); }
  bool TotalRowsIsEstimate() const override { return true; }
  std::string SourceDelimiter() const override { return CharToUtf8(Delimiter()); }
  std::string SourceQuote() const override { return CharToUtf8(QuoteChar()); }
  TReadPosition CurrentPosition() const override { return FBlockReader ? FRecordStart : TReadPosition{}; }
  TReadPosition NextPosition() const override;
  bool SeekPosition(const TReadPosition& position) override;
  std::string ClassName() const override { return "TTxtReader"; }

  bool LogsFileSample() const override { return false; }
  bool CountsLines() const override { return true; }
  std::string ColumnValueNoFileName(std::int32_t i) const override;
  void ColumnValueInto(std::int32_t i, std::string& out) const override;
  void FilteredValueInto(std::int32_t i, std::string& out) const override { ColumnValueInto(i, out); }
  std::string_view FilteredValueView(std::int32_t i, std::string& scratch) const override;
  void AppendColumnValues(std::int32_t count, std::string& texts, std::vector<std::size_t>& ends) const override;
  std::int32_t SurplusCount() const override;
  std::string SurplusValue(std::int32_t i) const override;

  // Fast access to the current record without copies: valid until the next Next, GotoIndex or
  // Close. Holds every field of the record (a record may have more fields than columns).
  std::span<const std::string_view> Values() const { return FAssembler.Values(); }
  std::int32_t RecordCount() const { return FAssembler.RecordCount(); }
  bool Eof() const { return FAssembler.Eof(); }
  // Byte offset in the file where reading begins (line StartRow).
  std::int64_t StartOffset() const { return FStartOffset; }
  bool IsOpen() const { return FBlockReader != nullptr; }
  // Files up to this size are read whole (tests lower it to cross block boundaries).
  void SetMaxInMemorySize(std::int64_t size) { FMaxInMemorySize = size; }
  // Bytes read at a time from a file read block by block (tests lower it).
  void SetBlockSize(std::int64_t size) { FBlockSize = size; }

 private:
  class TBlockLines;

  void OpenFile(bool preview);
  void DescribeFile() const;
  // The next record, its position noted first.
  void NextRecord();
  void TrimColumnNames();

  std::string FEncodingName;
  std::int32_t FStartRow = 1;
  std::int64_t FStartOffset = 0;
  static constexpr std::int64_t kDefaultInMemorySize = -2;  // the block reader's own limit
  std::int64_t FMaxInMemorySize = kDefaultInMemorySize;
  std::int64_t FBlockSize = 0;  // 0: the block reader's own
  TRecordAssembler FAssembler;
  std::unique_ptr<TBlockTextReader> FBlockReader;
  std::unique_ptr<TBlockLines> FLines;
  TReadPosition FRecordStart;
};

}  // namespace corvina
