#pragma once
// What the tools check on their command lines before CLI11 parses them, so
// that the message names the first real fault in the words the user wrote:
// CLI11 would report a missing required option before an unknown one, take
// the next word as the value of "--name=" with nothing after it, and word
// an option given twice in its own terms.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace corvel::command_line {

// The first of these in `words` (the words after the program's or the
// command's name) that `command`'s options refuse: an unknown option
// ("unknown option '--name'"), "--name=" with an empty value ("--name
// needs a value after '='"), an option given twice ("--name given more
// than once"; an option that takes every occurrence, such as --scope, may
// come again). Words after "--" and the values of the options that take one
// are not options. "" when there is none.
std::string refused_before_parsing(const CLI::App& command, const std::vector<std::string>& words);

// "Usage: NAME [OPTIONS] ...", ending in a line break.
std::string usage_line(const CLI::App& command, const std::string& name);

}  // namespace corvel::command_line
