// The sniff job's report as plain text for a person and as JSON for scripts.
#include <cstdio>
#include <string_view>

#include "app/SniffJob.h"
#include "platform/Codec.h"

namespace corvina {

namespace {

// 0 means no character and gives "". Otherwise the UTF-16 unit is appended as UTF-8.
std::string CharText(char16_t c) {
  std::string out;
  if (c != 0) TCodec::AppendUtf8(c, out);
  return out;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// An empty string is reported as JSON null, so no delimiter or quote shows as null.
std::string JsonOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

// A sample as the user would type it: quoted, with line breaks and tabs made visible.
std::string Shown(std::string_view value) {
  // Only line breaks and tabs are rewritten; an embedded quote or backslash passes as is.
  std::string out = "\"";
  for (const char c : value) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string YesNo(bool value) { return value ? "yes" : "no"; }

void Line(std::string& out, const char* label, const std::string& value) {
  char head[32];
  // The label is left-aligned and padded to 15 columns: "File:" gets ten blanks before the value.
  std::snprintf(head, sizeof head, "%-15s", label);
  out += head + value + "\n";
}

}  // namespace

std::string TSniffJob::DelimiterText(char16_t delimiter) {
  // Tab and blank are named because they would be invisible; 0 gives "".
  if (delimiter == u'\t') return "TAB";
  if (delimiter == u' ') return "WHITESPACE";
  return CharText(delimiter);
}

std::string TSniffJob::NotationText(const std::string& notationName) {
  // Any other name, the empty one included, gets the decimal-point description.
  if (notationName == "nfNethedland") return "decimal comma, dots between thousands (1.234,50)";
  if (notationName == "nfBoolean") return "yes/no words, loaded as 1/0";
  if (notationName == "nfHex") return "hexadecimal";
  if (notationName == "nfDollar") return "dollar amounts ($12.50)";
  if (notationName == "nfNumberInt") return "NumberInt(...)";
  if (notationName == "nfNumberLong") return "NumberLong(...)";
  return "decimal point, commas between thousands dropped (1,234.50)";
}

std::string TSniffJob::PlainText(const TFileProposal& report) {
  const TTextLayout& layout = report.Layout;
  std::string out;
  Line(out, "File:", report.FileName);
  Line(out, "Character set:", layout.Charset);
  if (!layout.CharsetWarning.empty()) Line(out, "  warning:", layout.CharsetWarning);
  // The start row is shown only above 1, and the charset warning only when there is one.
  if (layout.StartRow > 1) Line(out, "Start row:", std::to_string(layout.StartRow) + " (after the comment lines)");
  Line(out, "Delimiter:", layout.Delimiter == 0 ? "(none)" : DelimiterText(layout.Delimiter));
  Line(out, "Quote:", layout.Quote == 0 ? "(none)" : CharText(layout.Quote));
  Line(out, "Header:", YesNo(layout.Header));
  Line(out, "Multi-line:", YesNo(layout.MultiLine));
  Line(out, "Columns:", std::to_string(layout.ColumnCount));
  Line(out, "Sample rows:", std::to_string(report.SampleRows));
  int number = 0;
  for (const TColumnProposal& column : report.Columns) {
    out += "\nColumn " + std::to_string(++number) + ": " + column.Name + "\n";
    Line(out, "  type:", column.ProposedType);
    // The column's date format is followed by its DBDateFormat in parentheses.
    if (!column.DateFormat.empty()) Line(out, "  date format:", column.DateFormat + " (" + column.DBDateFormat + ")");
    if (!column.NullText.empty()) Line(out, "  NULL text:", Shown(column.NullText));
    if (!column.NumberNotation.empty()) {
      Line(out, "  numbers:", column.NumberNotation + ": " + NotationText(column.NumberNotation));
    }
    if (!column.OtherNotationSamples.empty()) {
      std::string others;
      for (const std::string& sample : column.OtherNotationSamples)
        others += (others.empty() ? "" : ", ") + Shown(sample);
      // This warning lists every sample whose notation differs, in order, joined by commas.
      Line(out, "  warning:", "the first value decides the notation; these read otherwise on their own: " + others);
    }
    std::string samples;
    // An empty Samples list still prints the samples label, with nothing after it.
    for (const std::string& sample : column.Samples) samples += (samples.empty() ? "" : ", ") + Shown(sample);
    Line(out, "  samples:", samples);
  }
  return out;
}

std::string TSniffJob::Json(const TFileProposal& report) {
  const TTextLayout& layout = report.Layout;
  std::string out = "{\n";
  out += "  \"file\": " + JsonString(report.FileName) + ",\n";
  out += "  \"charset\": " + JsonString(layout.Charset) + ",\n";
  if (!layout.CharsetWarning.empty()) out += "  \"charsetWarning\": " + JsonString(layout.CharsetWarning) + ",\n";
  if (layout.StartRow > 1) out += "  \"startRow\": " + std::to_string(layout.StartRow) + ",\n";
  // Here the delimiter is the raw character, so a tab is written "\t", while the plain text names
  // it TAB.
  out += "  \"delimiter\": " + JsonOrNull(CharText(layout.Delimiter)) + ",\n";
  out += "  \"quote\": " + JsonOrNull(CharText(layout.Quote)) + ",\n";
  out += std::string("  \"header\": ") + (layout.Header ? "true" : "false") + ",\n";
  out += std::string("  \"multiLine\": ") + (layout.MultiLine ? "true" : "false") + ",\n";
  out += "  \"columnCount\": " + std::to_string(layout.ColumnCount) + ",\n";
  out += "  \"sampleRows\": " + std::to_string(report.SampleRows) + ",\n";
  out += "  \"columns\": [";
  for (std::size_t i = 0; i < report.Columns.size(); ++i) {
    const TColumnProposal& column = report.Columns[i];
    // The comma goes before every column but the first, which keeps the array free of a trailing
    // comma.
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"name\": " + JsonString(column.Name);
    out += ", \"proposedType\": " + JsonString(column.ProposedType);
    out += ", \"dateFormat\": " + JsonOrNull(column.DateFormat);
    // The key "mysqlDateFormat" carries DBDateFormat.
    out += ", \"mysqlDateFormat\": " + JsonOrNull(column.DBDateFormat);
    out += ", \"numberNotation\": " + JsonOrNull(column.NumberNotation);
    // nullText appears only when set, while the other per-column keys are always written, as null
    // when empty.
    if (!column.NullText.empty()) out += ", \"nullText\": " + JsonString(column.NullText);
    out += ", \"otherNotationSamples\": [";
    for (std::size_t s = 0; s < column.OtherNotationSamples.size(); ++s) {
      out += (s == 0 ? "" : ", ") + JsonString(column.OtherNotationSamples[s]);
    }
    out += "]";
    out += ", \"samples\": [";
    for (std::size_t s = 0; s < column.Samples.size(); ++s) out += (s == 0 ? "" : ", ") + JsonString(column.Samples[s]);
    out += "]}";
  }
  // No columns closes the array on its own line as "[]", otherwise the closing bracket gets its
  // own line.
  out += report.Columns.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace corvina
