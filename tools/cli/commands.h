#pragma once
// The subcommands of corvel-cli. Each takes the arguments after its name,
// writes its result to standard output and returns the exit code; on an
// error it throws CommandError, which main reports on one line of standard
// error with exit code 2.
#include <stdexcept>
#include <string>
#include <vector>

namespace corvel::cli {

struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Arguments = std::vector<std::string>;

// The data folder a command uses without --data: "data" beside the
// executable, then the desktop's data folders (see corpus/data_location.h).
// Throws CommandError, saying where it looked, when none holds a corpus.
std::string default_data_folder();

int run_dump(const Arguments& args);
int run_authors(const Arguments& args);
int run_show(const Arguments& args);
int run_search(const Arguments& args);
int run_page(const Arguments& args);
int run_reader_args(const Arguments& args);

}  // namespace corvel::cli
