#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DataWriter.h"

namespace corvina {

struct TLocalTime;

// A writer into one file. The file name may hold the placeholders "#yyyy#", "#mm#", "#dd#",
// "#hh#", "#mi#" and "#ss#" (any case), replaced by the current local time.
class TFileWriter : public TDataWriter {
 public:
  std::vector<std::string> FieldNames() const override { return FFieldNames; }
  std::string ClassName() const override { return "TFileWriter"; }

  void SetFileName(const std::string& fileName);
  const std::string& FileNameAsGiven() const { return FFileNameAsGiven; }
  // FileNameAsGiven with its placeholders expanded (at the time the name was set).
  const std::string& FilePath() const { return FFilePath; }
  void SetEncoding(const std::string& encoding) { FEncoding = encoding; }
  const std::string& Encoding() const { return FEncoding; }
  void SetFieldNames(std::vector<std::string> names) { FFieldNames = std::move(names); }
  void SetTypeNames(std::vector<std::string> names) { FTypeNames = std::move(names); }
  const std::vector<std::string>& TypeNames() const { return FTypeNames; }

  static std::string ExpandPlaceholders(const std::string& fileName, const TLocalTime& now);

 private:
  std::string FEncoding;
  std::string FFileNameAsGiven;
  std::string FFilePath;
  std::vector<std::string> FFieldNames;
  std::vector<std::string> FTypeNames;
};

// A file written as a stream of text in one of the encodings:
//   "ANSI"                      no mark, UTF-8 (this system writes UTF-8 where others write ANSI)
//   a name containing "UTF-8"   UTF-8; the mark EF BB BF only for exactly "UTF-8 + BOM"
//   "Unicode"                   FF FE, UTF-16LE
//   "Unicode Big Endian"        FE FF, UTF-16BE
//   any other name              no mark, UTF-16LE
// A symbolic link or anything but a regular file is never written through or replaced. A write
// that fails (a full disk) leaves the file as it was before the bytes of that flush: what a
// flush holds is written whole or not at all.
class TFlatFileWriter : public TFileWriter {
 public:
  TFlatFileWriter() = default;
  ~TFlatFileWriter() override;
  std::string ClassName() const override { return "TFlatFileWriter"; }
  void Flush() override;

  bool IsOpen() const { return FFd >= 0; }

 protected:
  // Creates the folders, moves an existing file to FilePath + ".bak" and creates the file with
  // the encoding's mark. Raises on failure with the path in the message.
  void OpenStream();
  // Appends UTF-8 text, converted to the encoding.
  void WriteText(std::string_view text);
  void CloseStream();

 private:
  void WriteBytes(std::string_view bytes);

  int FFd = -1;
  std::int64_t FWritten = 0;  // bytes in the file
  std::string FPending;       // bytes not yet written
  std::string FScratch;
};

// Delimited text: every value enclosed in Quote (a quote character inside doubled, whatever the
// quote is), carriage returns inside values written as blanks and line feeds dropped, lines
// ended by CR LF. Values are separated in the order they are set, so a row may hold more values
// than there are field names.
class TTxtWriter final : public TFlatFileWriter {
 public:
  std::string ClassName() const override { return "TTxtWriter"; }

  void BeforeWork() override;
  void AfterWork() override;
  void NewRecord() override;
  void SetValue(std::int32_t i, std::string_view value) override;
  void Write() override;
  std::string DescText() const override { return "To File: " + FilePath(); }

  void SetDelimiter(const std::string& delimiter) { FDelimiter = delimiter; }
  void SetQuote(const std::string& quote) { FQuote = quote; }
  void SetWriteHeader(bool writeHeader) { FWriteHeader = writeHeader; }
  // Numeric columns are written unquoted when QuoteAll is off.
  void SetNumericColumns(std::vector<bool> numeric) { FNumeric = std::move(numeric); }

 private:
  void AppendQuoted(std::string_view value);

  std::string FLine;
  std::int32_t FValuesInLine = 0;
  std::string FDelimiter = ",";
  std::string FQuote = "\"";
  bool FWriteHeader = false;
  bool FTrailingDelimiter = false;
  bool FQuoteAll = true;
  bool FFlattenLineBreaks = true;
  std::vector<bool> FNumeric;
};

}  // namespace corvina
