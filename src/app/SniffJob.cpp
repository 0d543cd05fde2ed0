#include "app/SniffJob.h"

#include <filesystem>

#include "app/CmdLineParams.h"
#include "app/Errors.h"
#include "app/Log.h"
#include "formats/DateFormatParser.h"
#include "formats/NumberFormatParser.h"
#include "tables/TableStruct.h"
#include "text/TxtReader.h"

namespace corvina {

namespace {

// The loading code's date parser for the sniffed file's proposals.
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
                        TSniffColumn& out) {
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

TSampleRows ReadSamples(const std::string& fileName, const TSniffLayout& layout, std::vector<std::string>& names) {
  TTxtReader reader;
  reader.SetFileName(fileName);
  reader.SetEncodingName(layout.Charset);
  reader.SetStartRow(1);
  reader.SetMultiLine(layout.MultiLine);
  reader.SetDelimiter(layout.Delimiter);
  reader.SetQuoteChar(layout.Quote);
  reader.SetHasHeader(layout.Header);
  reader.SetExpectedColumns(0);
  reader.Open();
  TSampleRows rows;
  const std::int32_t columns = reader.ColumnCount();
  for (std::int32_t i = 0; i < columns; ++i) names.push_back(reader.ColumnName(i));
  while (reader.HasNext() && static_cast<std::int32_t>(rows.size()) < TSniffJob::kSampleRows) {
    std::vector<std::string> row;
    for (std::int32_t i = 0; i < columns; ++i) row.push_back(reader.ColumnValue(i));
    rows.push_back(std::move(row));
    reader.Next();
  }
  reader.Close();
  return rows;
}

}  // namespace

TSniffReport TSniffJob::Sniff(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) throw Error("sniff file: " + fileName + " not exists.");
  TSniffReport report;
  report.FileName = fileName;
  report.Layout = DetectLayout(fileName);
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
    TSniffColumn column;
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

bool RunSniffJob(const TCmdLineParams& params, std::FILE* out) {
  TLogger& logger = TLog::GetLogger("cmdline");
  const std::string format = params.Value("format");
  if (!format.empty() && format != "json" && format != "text") {
    logger.Error("unknown format: " + format + " (text or json)");
    return false;
  }
  try {
    const TSniffReport report = TSniffJob::Sniff(params.Value("sniff"));
    const std::string text = format == "json" ? TSniffJob::Json(report) : TSniffJob::PlainText(report);
    std::fputs(text.c_str(), out);
    std::fflush(out);
    return true;
  } catch (const std::exception& e) {
    logger.Error(e.what());
    return false;
  }
}

}  // namespace corvina
