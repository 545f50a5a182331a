// corvel-cli: looks into the corpus's data files from the command line.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <map>
#include <vector>
#include <string>

#include "cli/commands.h"
#include "command_line/early_checks.h"

namespace {

using corvel::cli::Declare;
using corvel::cli::Run;

// One row of the command table: main registers name and summary with the parser, then calls
// declare once to add the options and obtain the function to run.
struct Subcommand {
  const char* name;
  const char* summary;
  Declare declare;
};

// Every subcommand, in the order the help lists them. A new one is a line
// here and its declare function (see cli/commands.h).
constexpr Subcommand kSubcommands[] = {
    {"dump", "print a catalogue file (.sdc, .sdd) as read and linked, as JSON", corvel::cli::declare_dump},
    {"authors", "print the author table the author browser shows, as start-up loads or builds it",
     corvel::cli::declare_authors},
    {"show", "show what opening a catalogue line puts on screen", corvel::cli::declare_show},
    {"search", "run a search as the search bar does and print its results", corvel::cli::declare_search},
    {"page", "print the scan file and page of a line in an edition", corvel::cli::declare_page},
    {"reader-args", "print the parameter string and argument list a reader is started with",
     corvel::cli::declare_reader_args},
    {"convert", "convert standard input into traditional or simplified characters, as the views do",
     corvel::cli::declare_convert},
    {"char", "print the character card (字卡) of one character, as JSON", corvel::cli::declare_char},
    {"parallels", "print the passages parallel to a selection of a text (查找相似段落), or to each of its lines",
     corvel::cli::declare_parallels},
};

constexpr const char* kProgram = "corvel-cli";

constexpr const char* kDataFolderNote =
    "DATA FOLDER: without --data, a command uses \"data\" beside this program, then\n"
    "$XDG_DATA_HOME/corvel/data (~/.local/share/corvel/data), then each $XDG_DATA_DIRS\n"
    "entry + /corvel/data, then /usr/local/share/corvel/data and /usr/share/corvel/data.\n"
    "\n"
    "Exit status: 0 on success, 2 on a usage error, a data file that cannot be\n"
    "read or a failed search.";

// The match is exact, so an abbreviation such as "sea" for "search" is not a command.
bool is_subcommand(const std::string& word) {
  for (const Subcommand& s : kSubcommands)
    if (word == s.name) return true;
  return false;
}

// The subcommand the line names, or nullptr for the program itself.
CLI::App* chosen(CLI::App& app) {
  // Useful after a failed parse as well: if the parser had already reached a subcommand, the error
  // and usage are given for that one.
  const auto parsed = app.get_subcommands();
  return parsed.empty() ? nullptr : parsed.front();
}

// Null stands for the program itself: it gives "corvel-cli", while the dump parser gives
// "corvel-cli dump".
std::string full_name(const CLI::App* command) {
  return command ? std::string(kProgram) + " " + command->get_name() : std::string(kProgram);
}

// A refused line: what was wrong, the usage line, where to read more.
int usage_error(CLI::App& app, CLI::App* command, const std::string& message) {
  // The format below adds no newline after the usage, so usage_line has to end its text with one
  // to keep "Run" on a line of its own.
  const std::string usage = corvel::command_line::usage_line(command ? *command : app, full_name(command));
  std::fprintf(stderr, "%s: %s\n%sRun '%s --help' for more.\n", full_name(command).c_str(), message.c_str(),
               usage.c_str(), full_name(command).c_str());
  return 2;
}

}  // namespace

// Declares the subcommands, checks the first word and the chosen command's words, parses the line,
// then runs the one function that belongs to the command. Declaring comes first because the usage
// and help texts, and the early checks, read the finished parsers.
int main(int argc, char** argv) {
  CLI::App app("Looks into the data files of a Corvel corpus and prints what the window would show.", kProgram);
  app.set_version_flag("--version", std::string(kProgram) + " " + CORVEL_VERSION, "print the version and exit");
  app.set_help_flag("-h,--help", "print this help (every command and its options) and exit");
  app.footer(kDataFolderNote);
  // Exactly one subcommand is required, so after a successful parse chosen returns a parser and
  // not null.
  app.require_subcommand(1);
  app.get_formatter()->column_width(34);
  app.get_formatter()->label("REQUIRED", "(required)");
  // Keyed by parser address, so the subcommand that was parsed leads straight to its function. The
  // app owns those parsers and outlives the map's use.
  std::map<const CLI::App*, Run> runs;
  for (const Subcommand& s : kSubcommands) {
    CLI::App* command = app.add_subcommand(s.name, s.summary);
    command->set_help_flag("-h,--help", "print this command's help and exit");
    command->footer(kDataFolderNote);
    // Only declares the options and stores the function; nothing of the command runs until the
    // line has been parsed.
    runs[command] = s.declare(*command);
  }

  // Must stay ahead of the read of argv[1] below.
  if (argc < 2) return usage_error(app, nullptr, "no command given");
  // A first word that is neither an option nor a command is named as such
  // (the parser would only say that a command is missing).
  const std::string first = argv[1];
  // An empty first word is handled here as well: first[0] is then the terminating NUL, not '-', so
  // it is reported as unknown command ''.
  if (first[0] != '-' && !is_subcommand(first)) return usage_error(app, nullptr, "unknown command '" + first + "'");
  if (first[0] == '-' && first != "-h" && first != "--help" && first != "--version")
    return usage_error(app, nullptr, "unknown option '" + first + "' (options of a command follow its name)");
  // The word is a known command by now, so get_subcommand finds it; for an unknown name it would
  // throw, outside the try block.
  if (first[0] != '-') {
    CLI::App* command = app.get_subcommand(first);
    // An empty answer means nothing was refused. With only the command name given, argv + 2 equals
    // argv + argc and the list is empty.
    const std::string refused =
        corvel::command_line::refused_before_parsing(*command, std::vector<std::string>(argv + 2, argv + argc));
    if (!refused.empty()) return usage_error(app, command, refused);
  }
  // CLI11 reports help and version requests by exceptions derived from ParseError. Their handlers
  // must come before the ParseError one, or "--help" would end as a usage error with exit code 2
  // instead of 0.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    CLI::App* command = chosen(app);
    // After a command name, help covers that command; otherwise the All mode prints the program's
    // help with its subcommands expanded.
    std::fputs(command ? command->help(kProgram).c_str() : app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return 0;
  } catch (const CLI::ParseError& e) {
    return usage_error(app, chosen(app), e.what());
  } catch (const std::exception& e) {
    // A check of a value that failed for another reason than its word.
    return usage_error(app, chosen(app), e.what());
  }
  CLI::App* command = chosen(app);
  try {
    // Errors thrown while a command runs are reported on one line without the usage, since the
    // command line itself was accepted.
    return runs.at(command)();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", full_name(command).c_str(), e.what());
    return 2;
  }
}
