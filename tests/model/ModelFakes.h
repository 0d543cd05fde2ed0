/*
 * In-memory fakes for model tests: a reader over given rows, file source options that create that
 * reader, a writer that records what it is given, and destination options that own such a writer.
 * CreateReader makes a new reader on each call and keeps a plain pointer to the latest one. The
 * destination hands its writer over as a plain pointer while keeping ownership, so the options
 * must outlive any use of the writer. Counters and public fields let tests check how often readers
 * were opened and closed, how often a convert was prepared, and what reached the writer.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "model/DestOptions.h"
#include "model/SourceOptions.h"
#include "platform/IniFile.h"

namespace corvina::test {

// A source held in memory: column names and rows of texts.
class TMemoryReader final : public TDataReader {
 public:
  TMemoryReader(std::vector<std::string> names, std::vector<std::vector<std::string>> rows)
      : FNames(std::move(names)), FRows(std::move(rows)) {}

  // Row numbers count from 1, so when FRow is 0 this reports row 1.
  std::int32_t RowNo() const override { return FRow + 1; }
  // Opening rewinds to the first row, and each call adds to OpenCount.
  void Open() override {
    FRow = 0;
    ++OpenCount;
  }
  void Close() override { ++CloseCount; }
  // n counts from 1: GotoIndex(1) sets FRow to 0.
  void GotoIndex(std::int32_t n) override { FRow = n - 1; }
  // With 2 rows, HasNext is true for FRow 0 and 1 and false after two calls to Next.
  bool HasNext() override { return FRow < static_cast<std::int32_t>(FRows.size()); }
  void Next() override { ++FRow; }
  // at() throws std::out_of_range for a column outside the names given.
  std::string ColumnName(std::int32_t i) const override { return FNames.at(static_cast<std::size_t>(i)); }
  // Reads the current row. After HasNext turns false, FRow is past the end and at() throws
  // std::out_of_range.
  std::string ColumnValue(std::int32_t i) const override {
    return FRows.at(static_cast<std::size_t>(FRow)).at(static_cast<std::size_t>(i));
  }
  std::int32_t TotalRows() override { return static_cast<std::int32_t>(FRows.size()); }
  std::int32_t ColumnCount() const override { return static_cast<std::int32_t>(FNames.size()); }
  std::string Description() const override { return "From Memory"; }
  std::string BadFileName() const override { return BadFile; }
  std::string ClassName() const override { return "TMemoryReader"; }

  // Tests set this to the name BadFileName should report, and read the two counters to check calls
  // to Open and Close.
  std::string BadFile;
  int OpenCount = 0;
  int CloseCount = 0;

 private:
  std::vector<std::string> FNames;
  std::vector<std::vector<std::string>> FRows;
  std::int32_t FRow = 0;
};

// File source options whose reader is a TMemoryReader with the given content.
class TMemorySourceOptions final : public TFileSourceOptions {
 public:
  TMemorySourceOptions() = default;
  // Without a header argument the reader treats its first data as a header row.
  TMemorySourceOptions(std::vector<std::string> names, std::vector<std::vector<std::string>> rows, bool header = true)
      : FNames(std::move(names)), FRows(std::move(rows)), FHeader(header) {}
  std::string ClassName() const override { return "TMemorySourceOptions"; }

  // Each call copies the names and rows into a new reader. MemoryReader points at the latest one
  // and is valid only while that reader lives.
  std::unique_ptr<TDataReader> CreateReader() override {
    auto reader = std::make_unique<TMemoryReader>(FNames, FRows);
    reader->SetHasHeader(FHeader);
    MemoryReader = reader.get();
    return reader;
  }

  TMemoryReader* MemoryReader = nullptr;

 private:
  std::vector<std::string> FNames;
  std::vector<std::vector<std::string>> FRows;
  bool FHeader = true;
};

// Records what it is given.
class TRecordingWriter final : public TDataWriter {
 public:
  explicit TRecordingWriter(std::vector<std::string> fields) : FFields(std::move(fields)) {}
  std::vector<std::string> FieldNames() const override { return FFields; }
  bool NeedsSourceStruct() const override { return WantsSourceStruct; }
  // Only the field names of the source structure are kept.
  void InitBySourceTableStruct(const TTableStruct& tableStruct) override {
    SourceFieldNames = tableStruct.FieldNames();
  }
  bool NeedsSample() const override { return WantsSample; }
  void ReadSourceSample(const std::vector<std::vector<std::string>>& sampleRows) override { Sample = sampleRows; }
  std::string DescText() const override { return "To Memory"; }
  std::string ClassName() const override { return "TRecordingWriter"; }

  // Tests set these flags to make the writer ask for the source structure or a sample of rows, and
  // then read what it received.
  bool WantsSourceStruct = false;
  bool WantsSample = false;
  std::vector<std::string> SourceFieldNames;
  std::vector<std::vector<std::string>> Sample;

 private:
  std::vector<std::string> FFields;
};

// Destination options without a database: one recording writer, prepared on request.
class TMemoryDestOptions final : public TDestOptions {
 public:
  // With no argument, the writer's fields are "a" and "b".
  explicit TMemoryDestOptions(std::vector<std::string> fields = {"a", "b"})
      : Writer(std::make_unique<TRecordingWriter>(std::move(fields))) {}
  std::string ClassName() const override { return "TMemoryDestOptions"; }

  // Only the table name is persisted, under the key "MemoryTable".
  void SaveToFile(const std::string& fileName, const std::string& section) const override {
    TIniFile(fileName).WriteString(section, "MemoryTable", Table);
  }
  void LoadFromFile(const std::string& fileName, const std::string& section) override {
    Table = TMyIniFile(fileName).ReadString(section, "MemoryTable", "");
  }
  // An object of any other class never counts as the same.
  bool IsSame(const TDataConvertModel& other) const override {
    const auto* o = dynamic_cast<const TMemoryDestOptions*>(&other);
    return o != nullptr && Table == o->Table;
  }
  // The writer is lent as a plain pointer; Writer keeps ownership.
  void ChooseWriter() override { SetDataWriter(Writer.get()); }
  // Counts the call, then runs the base class's preparation.
  void PrepareConvert() override {
    ++PrepareCount;
    TDestOptions::PrepareConvert();
  }
  // The destination's item name is its table name.
  std::string ItemName() const override { return Table; }
  bool TransfersData() const override { return Transfers; }

  std::string Table;
  bool Transfers = true;
  int PrepareCount = 0;
  std::unique_ptr<TRecordingWriter> Writer;
};

}  // namespace corvina::test
