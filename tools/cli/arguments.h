#pragma once
// Checks on the command line's words that every subcommand shares. Each
// throws CommandError with a message that names the option and the word.
#include <set>
#include <string>

namespace corvel::cli {

// A number written as plain decimal digits only: no sign, no blanks, no
// leading "+", at most INT_MAX. Refused as "OPTION needs WHAT (digits
// only), not 'WORD'".
int parse_decimal(const std::string& option, const std::string& word, const std::string& what);
// A line index so written.
int parse_line_index(const std::string& option, const std::string& word);

// A search term as UTF-16, refusing a word that is not valid UTF-8 (which
// would otherwise be searched with its bad bytes silently dropped or
// replaced).
std::u16string term_from_argument(const std::string& option, const std::string& word);

// Records that `option` was given; a second time is an error rather than
// the last one silently winning.
void note_option(std::set<std::string>& seen, const std::string& option);

}  // namespace corvel::cli
