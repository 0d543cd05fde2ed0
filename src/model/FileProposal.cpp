// The proposals of a text file: the layout of the parse-options page, then types, date formats
// and number notations from the sample rows read with it.
#include "model/FileProposal.h"

#include <string_view>

#include "formats/DateFormatParser.h"
#include "formats/NumberFormatParser.h"
#include "tables/TableStruct.h"
#include "text/TxtReader.h"

namespace corvina {

namespace {

// The loading code's date parser, whose formats the proposals name.
constexpr const char* kDBType = "Mysql";

bool Considered(const std::string& value) { return !value.empty() && value != "N/A" && value != "n/a"; }

bool IsPlainNumberText(const std::string& value) {
  bool digit = false;
  for (const char c : value) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (std::string_view("+-.,eE ").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return digit;
}

bool LooksNumeric(const std::string& value, TNumberFormat format) {
  return (format != TNumberFormat::nfNormal && format != TNumberFormat::nfNethedland) || IsPlainNumberText(value);
}

// The notation the loader would give the column: its first value decides, and every later value
// is rewritten by the same rule. Nothing for a column whose first value, or most of whose
// values, do not look like numbers.
void ReadNumberNotation(const TSampleRows& rows, std::size_t column, const TNumberFormatParser& parser,
                        TColumnProposal& out) {
  TNumberFormat first = TNumberFormat::nfUndefined;
  std::size_t considered = 0;
  std::size_t numeric = 0;
  std::vector<std::string> others;
  for (const auto& row : rows) {
    if (column >= row.size() || !Considered(row[column])) continue;
    const std::string& value = row[column];
    const TNumberFormat format = parser.Classify(value);
    const bool looksNumeric = LooksNumeric(value, format);
    if (considered++ == 0) {
      if (!looksNumeric) return;
      first = format;
    }
    if (!looksNumeric) continue;
    ++numeric;
    if (format != first) others.push_back(value);
  }
  if (numeric == 0 || numeric * 2 < considered) return;
  out.NumberNotation = NumberFormatName(first);
  out.OtherNotationSamples = std::move(others);
}

TSampleRows ReadSamples(const std::string& fileName, const TTextLayout& layout, std::vector<std::string>& names) {
  TTxtReader reader;
  reader.SetFileName(fileName);
  reader.SetEncodingName(layout.Charset);
  reader.SetStartRow(1);
  reader.SetMultiLine(layout.MultiLine);
  reader.SetDelimiter(layout.Delimiter);
  reader.SetQuoteChar(layout.Quote);
  reader.SetHasHeader(layout.Header);
  reader.SetExpectedColumns(0);
  reader.OpenForPreview(kProposalSampleRows);
  TSampleRows rows;
  const std::int32_t columns = reader.ColumnCount();
  for (std::int32_t i = 0; i < columns; ++i) names.push_back(reader.ColumnName(i));
  while (reader.HasNext() && static_cast<std::int32_t>(rows.size()) < kProposalSampleRows) {
    std::vector<std::string> row;
    for (std::int32_t i = 0; i < columns; ++i) row.push_back(reader.ColumnValue(i));
    rows.push_back(std::move(row));
    reader.Next();
  }
  reader.Close();
  return rows;
}

}  // namespace

TFileProposal ProposeFileLayout(const std::string& fileName) {
  TFileProposal report;
  report.FileName = fileName;
  report.Layout = DetectTextLayout(fileName);
  std::vector<std::string> names;
  const TSampleRows rows = ReadSamples(fileName, report.Layout, names);
  report.SampleRows = static_cast<std::int32_t>(rows.size());

  TTableStruct table;
  table.SetDBType(kDBType);
  table.SetFieldNames(names);
  table.ReadSourceSampleForFieldTypes(rows);
  table.ReadSourceSampleForToFile(rows);
  const std::vector<std::string> columnTypes = table.MapFieldTypes(table.FieldTypeNames());
  const TNumberFormatParser numbers;
  for (std::size_t c = 0; c < names.size(); ++c) {
    TColumnProposal column;
    column.Name = names[c];
    for (const auto& row : rows) column.Samples.push_back(c < row.size() ? row[c] : std::string());
    if (const std::string* dbFormat = table.DateFormats().Find(names[c])) {
      column.DBDateFormat = *dbFormat;
      column.DateFormat = table.DateParser().DetectColumnFormat(rows, c);
    } else {
      ReadNumberNotation(rows, c, numbers, column);
    }
    const std::string& entry = columnTypes[c];
    column.ProposedType = entry.substr(entry.find('=') + 1);
    report.Columns.push_back(std::move(column));
  }
  return report;
}

}  // namespace corvina
