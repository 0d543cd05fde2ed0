/*
 * Handles DEFINE lines: Collect gathers name=value pairs from every line containing DEFINE,
 * Substitute replaces &&name references with the collected values, and Apply runs both while
 * dropping the DEFINE lines themselves. Find and Substitute see only what the last Collect stored,
 * so Collect must run first, as Apply does. Names are matched without regard to ASCII case, and
 * the first definition of a name wins.
 */
#include "base/DefinedValuesParser.h"

#include "base/CommandLineWords.h"
#include "base/TextUtil.h"

namespace corvina {

namespace {

constexpr std::string_view kDefine = "DEFINE";
constexpr std::string_view kReference = "&&";

// [\d|\w]: ASCII letters, digits, "_" and "|".
bool IsReferenceChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '|';
}

template <typename Line>
void ForEachLine(std::string_view text, Line line) {
  // Each line is passed without its '\n', together with whether one followed it. Text ending in
  // '\n' gives a final empty line flagged false, and empty text gives one empty line.
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    line(text.substr(start, stop - start), end != std::string_view::npos);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

// Occurrences are replaced left to right without overlapping, and the scan resumes after each
// inserted match.
std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, pos)) {
    out.append(text.substr(pos, at - pos));
    out.append(to);
    pos = at + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Leading blanks are allowed, but DEFINE must begin the trimmed line and is case-sensitive.
bool IsDefineLine(std::string_view line) { return TrimView(line).starts_with(kDefine); }

}  // namespace

void TDefinedValuesParser::Collect(std::string_view text) {
  FDefinitions.clear();
  ForEachLine(text, [this](std::string_view line, bool) {
    // Definitions are taken from DEFINE onward even when DEFINE sits mid-line. Such a line is
    // still collected, although Apply keeps it in the output.
    const std::size_t at = line.find(kDefine);
    if (at == std::string_view::npos) return;
    std::string matched(line.substr(at));
    // A CRLF line keeps its '\r' after the '\n' split, so it is dropped here, before it can end up
    // in a value.
    if (!matched.empty() && matched.back() == '\r') matched.pop_back();
    // A single blank on either side of '=' is removed, so "A = 1" stays the one word A=1.
    matched = Replaced(Replaced(matched, " =", "="), "= ", "=");
    const std::vector<std::string> words = SplitCommandLineWords(matched);
    // Word 0 is the DEFINE word and is skipped. Quotes let a value hold blanks: DEFINE A="x y"
    // defines A as x y. Words without '=' or starting with it are ignored.
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::size_t equals = words[i].find('=');
      if (equals == std::string::npos || equals == 0) continue;
      FDefinitions.emplace_back(words[i].substr(0, equals), words[i].substr(equals + 1));
    }
  });
}

const std::string* TDefinedValuesParser::Find(std::string_view name) const {
  for (const TDefinition& definition : FDefinitions) {
    if (SameTextAscii(definition.first, name)) return &definition.second;
  }
  return nullptr;
}

std::string TDefinedValuesParser::Substitute(std::string_view text) const {
  // With nothing collected, the text is returned unchanged, including any "&&".
  if (FDefinitions.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = text.find(kReference, pos);
    if (at == std::string_view::npos) break;
    // The name is the run of letters, digits, '_' and '|' after "&&", so "&&A|B+1" looks up "A|B".
    std::size_t end = at + kReference.size();
    while (end < text.size() && IsReferenceChar(text[end])) ++end;
    const std::string_view name = text.substr(at + kReference.size(), end - at - kReference.size());
    const std::string* value = name.empty() ? nullptr : Find(name);
    out.append(text.substr(pos, at - pos));
    // With A=1, "x&&A+y" becomes "x1+y". An unknown name such as "&&B" is copied as written.
    if (value != nullptr) {
      out += *value;
    } else {
      out.append(text.substr(at, name.empty() ? kReference.size() : end - at));
    }
    // After a bare "&&" the scan resumes just past it, so the following text is searched again for
    // references.
    pos = name.empty() ? at + kReference.size() : end;
  }
  out.append(text.substr(pos));
  return out;
}

std::string TDefinedValuesParser::Apply(std::string_view text) {
  Collect(text);
  // Text with no definitions and no DEFINE anywhere is returned as is, skipping the line pass.
  if (FDefinitions.empty() && text.find(kDefine) == std::string_view::npos) return std::string(text);
  std::string blanked;
  blanked.reserve(text.size());
  ForEachLine(text, [&blanked](std::string_view line, bool newline) {
    // A line that starts with DEFINE is emptied but keeps its '\n', so the line count of the text
    // is unchanged.
    if (!IsDefineLine(line)) blanked.append(line);
    if (newline) blanked += '\n';
  });
  return Substitute(blanked);
}

}  // namespace corvina
