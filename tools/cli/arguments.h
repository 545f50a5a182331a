#pragma once
// The words of corvel-cli's command line: the checks that every subcommand
// shares, and the helpers that declare an option of each kind on a
// subcommand's parser. A value that fails its check is refused while the
// line is parsed (CLI::ValidationError, which main turns into exit code 2
// and the subcommand's usage), with a message naming the option and the word.
#include <CLI/CLI.hpp>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace corvel::cli {

// A number written as plain decimal digits only (no sign, no blanks, no
// leading "+") from 0 to `most`, read with std::from_chars, so that no
// length of digits can overflow. Throws CommandError: "OPTION needs WHAT
// (digits only), not 'WORD'", or "OPTION needs WHAT (at most MOST), not
// 'WORD'" for a number past `most`.
int parse_decimal(const std::string& option, const std::string& word, const std::string& what, int most = INT_MAX);
// A line index so written.
int parse_line_index(const std::string& option, const std::string& word);

// A search term as UTF-16, refusing a word that is not valid UTF-8 (which
// would otherwise be searched with its bad bytes silently dropped or
// replaced). Throws CommandError naming the first bad byte and its offset.
std::u16string term_from_argument(const std::string& option, const std::string& word);

// The declarations below add one option each to `command` and return it, so
// that a subcommand can tie options together (->needs, ->excludes). Every
// option takes at most one value and may be given once; a value is written
// "--name VALUE" or "--name=VALUE".

// --data DIR: the data folder; an empty value is refused.
CLI::Option* add_data_option(CLI::App& command, std::string& folder);
// A text value (a term, a template, a file name), stored as given.
CLI::Option* add_text_option(CLI::App& command, const std::string& name, std::string& value,
                             const std::string& value_name, const std::string& help);
// A number from `least` to `most`, checked as parse_decimal checks it.
CLI::Option* add_number_option(CLI::App& command, const std::string& name, int& value, const std::string& what,
                               int least, int most, const std::string& help);
// One of `choices`, listed in the help as "a|b|c".
CLI::Option* add_choice_option(CLI::App& command, const std::string& name, std::string& value,
                               const std::vector<std::string>& choices, const std::string& help);
// An option that may be given again and again, each time with one value,
// the values kept in the order given; `check` (when given) sees each word
// as it is parsed and refuses it by throwing CommandError.
CLI::Option* add_repeated_option(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                                 const std::string& value_name, const std::string& help,
                                 std::function<void(const std::string&)> check = {});
// A required positional word (after "--" too, so that a word that starts
// with "-" can be given), stored as given.
CLI::Option* add_positional(CLI::App& command, const std::string& name, std::string& value, const std::string& help);
// A switch without a value.
CLI::Option* add_switch(CLI::App& command, const std::string& name, bool& value, const std::string& help);

}  // namespace corvel::cli
