// corvel-cli: looks into the corpus's data files from the command line.
#include <cstdio>
#include <exception>
#include <string>

#include "cli/commands.h"

namespace {
struct Command {
  const char* name;
  const char* usage;
  int (*run)(const corvel::cli::Arguments&);
};

constexpr Command kCommands[] = {
    {"dump", "dump FILE    print a catalogue as read and linked, as JSON", corvel::cli::run_dump},
    {"authors", "authors [--data DIR]    print the author catalogue's author table as start-up loads or builds it",
     corvel::cli::run_authors},
    {"show", "show [--data DIR] --line L [--term TERM] [--format rtf|text|hits]    what opening a catalogue line shows",
     corvel::cli::run_show},
    {"search",
     "search [--data DIR] [--kind full|title|author] [--count [--repeat N]] [--context N [--format json|csv]] TERM    "
     "run a search, print its results (or counts, and times; with --context each hit in its context, or CSV rows)",
     corvel::cli::run_search},
    {"page", "page --data DIR --line L --edition E    the scan file and page of a line in an edition",
     corvel::cli::run_page},
    {"reader-args", "reader-args --template T --file F --page P [--family pdf|djvu|caj|image]    a reader's arguments",
     corvel::cli::run_reader_args},
};

void print_help() {
  std::printf(
      "usage: corvel-cli COMMAND [ARGUMENTS]\n"
      "Looks into the data files of a Corvel corpus. Without --data, the data folder is\n"
      "\"data\" beside this program, then $XDG_DATA_HOME/corvel/data, then each\n"
      "$XDG_DATA_DIRS entry + /corvel/data.\n\ncommands:\n");
  for (const Command& c : kCommands) std::printf("  %s\n", c.usage);
  std::printf("\n  --help       print this help\n  --version    print the version\n");
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "corvel-cli: %s (commands:", message.c_str());
  for (const Command& c : kCommands) std::fprintf(stderr, " %s", c.usage);
  std::fprintf(stderr, ")\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage_error("no command given");
  const std::string name = argv[1];
  if (name == "--help" || name == "-h") {
    print_help();
    return 0;
  }
  if (name == "--version") {
    std::printf("corvel-cli %s\n", CORVEL_VERSION);
    return 0;
  }
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    try {
      return c.run(corvel::cli::Arguments(argv + 2, argv + argc));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "corvel-cli %s: %s\n", c.name, e.what());
      return 2;
    }
  }
  return usage_error("unknown command '" + name + "'");
}
