/*
 * Splits text into words on blanks, with double quotes toggling a mode in which blanks belong to
 * the word; the quotes themselves are never kept.
 */
#include "base/CommandLineWords.h"

#include "base/TextUtil.h"

namespace corvina {

std::vector<std::string> SplitCommandLineWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : text) {
    // A quote does not end a word, so a"b c"d is the one word ab cd. An unmatched quote keeps the
    // rest of the text in one word.
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && IsBlank(c)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace corvina
