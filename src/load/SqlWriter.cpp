/*
 * Writes each converted row as one SQL statement line in a file. SetTableStruct comes first;
 * BeforeWork then builds the statement template, opens the stream, writes the mode comment and,
 * for a Replace load, a delete of all rows. For each row, NewRecord copies the template, SetValue
 * fills placeholders one field at a time, and Write fills what is left with null, then writes and
 * flushes. FRowsWritten counts only rows written without error, and every write failure is
 * reported through FailWrite with that count.
 */
#include "load/SqlWriter.h"

#include <utility>

#include "base/Errors.h"
#include "load/SqlCreator.h"
#include "tables/TableStruct.h"

namespace corvina {

TSqlWriter::TSqlWriter() : FSqlCreator(std::make_unique<TSqlCreator>()) {}
TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStruct* tableStruct) {
  FTableStruct = tableStruct;
  FSqlCreator->SetTableStruct(tableStruct);
  // A null table gives an empty field list, and BeforeWork rejects that later.
  SetFieldNames(tableStruct != nullptr ? tableStruct->FieldNames() : std::vector<std::string>());
}

TTableStruct& TSqlWriter::RequireTableStruct() const {
  if (FTableStruct == nullptr) throw Error("TSqlWriter: no table description");
  return *FTableStruct;
}

void TSqlWriter::BeforeWork() {
  const TTableStruct& table = RequireTableStruct();
  if (table.FieldNames().empty()) throw Error("FieldNames is not init.");
  SetFieldNames(table.FieldNames());
  // Each row is then one statement ending in ";" and CRLF.
  FTemplate = FSqlCreator->StatementForMode() + ";" + "\r\n";
  FRowsWritten = 0;
  OpenStream();
  WriteText(std::string(kModeComment) + "\r\n");
  // The delete goes after the mode comment and before any row, so loading the file empties the
  // table first.
  if (LowerAscii(table.LoadType()) == "replace") WriteText(FSqlCreator->DeleteAllSql() + ";" + "\r\n");
}

void TSqlWriter::AfterWork() {
  try {
    CloseStream();
  } catch (const std::exception& e) {
    // A failed close is reported with the number of rows already written.
    FailWrite(e);
  }
}

void TSqlWriter::FailWrite(const std::exception& e) const {
  // For example, with one row the message ends "; the file holds 1 complete row."; any other count
  // uses "rows".
  throw ItemError(std::string(e.what()) + "; the file holds " + std::to_string(FRowsWritten) +
                  (FRowsWritten == 1 ? " complete row." : " complete rows."));
}

void TSqlWriter::NewRecord() { FCurrent = FTemplate; }

void TSqlWriter::SetValue(std::int32_t i, std::string_view value) {
  // An index outside the creator's fields is ignored without an error.
  if (i < 0 || i >= FSqlCreator->FieldCount()) return;
  FCurrent = FSqlCreator->FillLiteral(FCurrent, i, std::string(value));
}

void TSqlWriter::Write() {
  // A field the row did not set is NULL rather than a placeholder left in the file.
  for (std::int32_t i = 0; i < FSqlCreator->FieldCount(); ++i) {
    FCurrent = FSqlCreator->FillLiteral(FCurrent, i, "null");
  }
  try {
    WriteText(FCurrent);
    Flush();
  } catch (const std::exception& e) {
    FailWrite(e);
  }
  // This line is reached only when write and flush succeeded, because FailWrite always throws.
  ++FRowsWritten;
}

void TSqlWriter::InitBySourceTableStruct(const TTableStruct& tableStruct) {
  FSqlCreator->SetNumericFieldsFromTypes(tableStruct.FieldTypes());
}

// Formats the user mapped stay as mapped, so the file loads the dates the direct load would;
// only fields without one (or with "auto detect") take the format found in the sample.
void TSqlWriter::ReadSourceSample(const std::vector<std::vector<std::string>>& sampleRows) {
  TTableStruct& table = RequireTableStruct();
  // The formats are saved before the sample is read and set back afterwards, overriding whatever
  // the sample produced for those fields.
  std::vector<std::pair<std::string, std::string>> mapped;
  for (const auto& [name, format] : table.DateFormats().Items()) {
    // Empty and auto-detect formats are not saved, so those fields keep the format taken from the
    // sample.
    if (!format.empty() && !SameTextAscii(format, TTableStruct::kAutoDetect)) mapped.emplace_back(name, format);
  }
  table.ReadSourceSampleForToFile(sampleRows);
  for (auto& [name, format] : mapped) table.DateFormats().Set(name, std::move(format));
}

}  // namespace corvina
