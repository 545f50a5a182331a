#pragma once
// The subcommands of corvel-cli. Each one is a declare function: it adds
// the subcommand's options and positionals to the parser it is given (see
// cli/arguments.h for the kinds of option) and returns the function that
// runs the subcommand once the whole line has been parsed. That function
// writes the result to standard output and returns the exit code; on an
// error it throws CommandError, which main reports on one line of standard
// error with exit code 2. The list of subcommands is kSubcommands in
// cli/main.cpp.
#include <functional>
#include <stdexcept>
#include <string>

namespace CLI {
class App;
}

namespace corvel::cli {

struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Run = std::function<int()>;
using Declare = Run (*)(CLI::App& command);

// The data folder a command uses without --data: "data" beside the
// executable, then the desktop's data folders (see corpus/data_location.h).
// Throws CommandError, saying where it looked, when none holds a corpus.
std::string default_data_folder();

Run declare_dump(CLI::App& command);
Run declare_authors(CLI::App& command);
Run declare_show(CLI::App& command);
Run declare_search(CLI::App& command);
Run declare_page(CLI::App& command);
Run declare_reader_args(CLI::App& command);
Run declare_convert(CLI::App& command);
Run declare_char(CLI::App& command);
Run declare_parallels(CLI::App& command);

}  // namespace corvel::cli
