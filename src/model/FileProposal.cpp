// The proposals of a text file: the layout of the parse-options page, then types, date formats,
// NULL texts and number notations from the sample read with it.
#include "model/FileProposal.h"

#include <string_view>

#include "db/DBHelper.h"
#include "formats/DateFormatDetector.h"
#include "formats/DateFormatParser.h"
#include "formats/NumberFormatParser.h"
#include "tables/ColumnTypeProposal.h"
#include "tables/TableStruct.h"
#include "text/SampleLayout.h"
#include "text/TextSample.h"
#include "text/TxtReader.h"

namespace corvina {

namespace {

// The loading code's date parser, whose formats the proposals name.
constexpr const char* kDBType = "Mysql";

bool Considered(const std::string& value, const std::string& nullText) {
  return !value.empty() && value != "N/A" && value != "n/a" && value != nullText;
}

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
    if (column >= row.size() || !Considered(row[column], out.NullText)) continue;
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

// The reader's checks of the file (missing, empty), without reading it: a file without line
// breaks would otherwise be read up to the reader's record limit.
void CheckReadable(const std::string& fileName) {
  TTxtReader reader;
  reader.SetFileName(fileName);
}

}  // namespace

TFileProposal ProposeFileLayout(const std::string& fileName) {
  TFileProposal report;
  report.FileName = fileName;
  report.Layout = DetectTextLayout(fileName);
  const TTextLayout& layout = report.Layout;
  CheckReadable(fileName);
  const TTextSample sample = ReadTextSample(fileName, layout.Charset, layout.StartRow);
  const TSampleTable table = ReadSampleTable(sample, 0, layout.Delimiter, layout.Quote, layout.MultiLine, layout.Header,
                                             0, TTextSample::kSampleLines);
  const TSampleRows& rows = table.Rows;
  report.SampleRows = static_cast<std::int32_t>(rows.size());

  TTableStruct tableStruct;
  tableStruct.SetDBType(kDBType);
  TDateFormatDetector dates;
  const TNumberFormatParser numbers;
  std::vector<std::string> columnTypes;
  for (std::size_t c = 0; c < table.Names.size(); ++c) {
    TColumnProposal column;
    column.Name = table.Names[c];
    for (std::size_t r = 0; r < rows.size() && r < static_cast<std::size_t>(kProposalSampleRows); ++r) {
      column.Samples.push_back(c < rows[r].size() ? rows[r][c] : std::string());
    }
    const TColumnTypeProposal type = ProposeColumnType(rows, c, dates);
    column.NullText = type.NullText;
    if (!type.DateFormat.empty()) {
      column.DateFormat = type.DateFormat;
      column.DBDateFormat = tableStruct.DateParser().ToDBFormat(type.DateFormat);
    } else {
      ReadNumberNotation(rows, c, numbers, column);
    }
    columnTypes.push_back(column.Name + "=" + type.ColumnType);
    report.Columns.push_back(std::move(column));
  }
  // The row-size rule of the server, as for any new table.
  TMysqlDBHelper().AdjustColumnTypes(columnTypes);
  for (std::size_t c = 0; c < report.Columns.size(); ++c) {
    const std::string& entry = columnTypes[c];
    report.Columns[c].ProposedType = entry.substr(entry.find('=') + 1);
  }
  return report;
}

}  // namespace corvina
