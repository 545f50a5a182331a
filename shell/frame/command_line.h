#pragma once
// The window's command line, read before the window system is touched (so
// that --help, --version and a refused line work without a display) with
// QCommandLineParser. Every option takes "--name VALUE" and "--name=VALUE",
// "--" ends the options, a missing value, an unknown option or a word that
// is not an option is refused with exit code 2 and the usage. Qt's own
// options (-platform NAME, -style NAME, …) are let through for the
// QApplication that is made afterwards.
#include <QString>
#include <QStringList>
#include <optional>

namespace corvel {

// What the window was asked to do.
struct WindowArguments {
  QString data_folder;  // --data: the folder holding Veltar.sdc; empty: look for one
};

struct CommandLineOutcome {
  // Set: the program ends at once with this code, printing `out` on
  // standard output and `err` on standard error. Unset: the window starts
  // with `arguments`.
  std::optional<int> exit_code;
  QString out, err;
  WindowArguments arguments;
};

// arguments: the whole command line, the program's name first.
CommandLineOutcome read_window_command_line(const QStringList& arguments);

}  // namespace corvel
