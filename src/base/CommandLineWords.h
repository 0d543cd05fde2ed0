#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvina {

// Splits text into words as a command line does: blanks separate words, double quotes group
// blanks into a word and are dropped ("a=\"x y\"" is the one word a=x y). A pair of quotes with
// nothing inside still makes a word, an empty one.
std::vector<std::string> SplitCommandLineWords(std::string_view text);

}  // namespace corvina
