#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvina {

// The definitions of a SQL text: lines holding "DEFINE name=value ..." and references written
// "&&name". Rebuilt from the text on every run.
//
//   TDefinedValuesParser parser;
//   const std::string sent = parser.Apply(editorText);  // DEFINE lines blank, references replaced
class TDefinedValuesParser {
 public:
  using TDefinition = std::pair<std::string, std::string>;

  // Reads the definitions of every line ("DEFINE.*" matches; " =" and "= " become "="; the words
  // after the first, split as on a command line, are name=value entries; words without "=" are
  // ignored).
  void Collect(std::string_view text);
  const std::vector<TDefinition>& Definitions() const { return FDefinitions; }
  // The value of a name (names without regard to ASCII case); nullptr when undefined.
  const std::string* Find(std::string_view name) const;
  // Replaces each "&&name" whose name is defined by its value; undefined references stay. Only a
  // whole reference is replaced, so "&&t" never eats the start of "&&tab".
  std::string Substitute(std::string_view text) const;
  // Collect, then the text with the DEFINE lines emptied (the server does not know them; line
  // numbers stay those of the editor) and, when definitions exist, references substituted.
  std::string Apply(std::string_view text);

 private:
  std::vector<TDefinition> FDefinitions;
};

}  // namespace corvina
