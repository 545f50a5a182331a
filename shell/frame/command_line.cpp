/*
 * Decides from the argument list alone whether the window starts, and with what, or the program
 * ends with a text to print. The option table feeds both the parser and the help text, so a row
 * added there shows up in both, but its value reaches the caller only if it is also read at the
 * end of read_window_command_line. Nothing is printed and the process is not ended here: the
 * outcome carries the exit code and the texts back to the caller.
 */
#include "shell/frame/command_line.h"

#include <QCommandLineParser>

namespace corvel {
namespace {

struct WindowOption {
  const char* names;       // comma-separated, the long name last
  const char* value_name;  // nullptr: a switch
  const char* help;
};

// The window's own options, in the order --help lists them. A new one is a
// row here and a field of WindowArguments set in read_window_command_line.
constexpr WindowOption kWindowOptions[] = {
    {"h,help", nullptr, "print this help and exit"},
    {"version", nullptr, "print the version and exit"},
    {"data", "DIR", "open the corpus in the data folder DIR (the folder holding Veltar.sdc)"},
};

// Qt's own options, which QApplication takes out of the command line when it
// is made; each with a value unless noted.
constexpr const char* kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "style", "stylesheet", "session", "display", "geometry", "qmljsdebugger"};
constexpr const char* kQtSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

constexpr const char* kProgram = "corvel";

QString help_text() {
  QString text = QStringLiteral(
      "Usage: corvel [OPTIONS]\n"
      "Browses, searches and reads the Corvel corpus of classical Chinese texts.\n\nOptions:\n");
  for (const WindowOption& option : kWindowOptions) {
    QString names;
    // One letter gets one dash and longer names two: "h,help" becomes "-h, --help", and the data
    // row "--data DIR".
    for (const QString& name : QString::fromLatin1(option.names).split(QLatin1Char(',')))
      names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + (name.size() == 1 ? "-" : "--") + name;
    if (option.value_name) names += QLatin1Char(' ') + QString::fromLatin1(option.value_name);
    // The negative width pads the names on the right to 22 characters so that the help column
    // lines up; longer names are not cut.
    text += QStringLiteral("  %1%2\n").arg(names, -22).arg(QString::fromLatin1(option.help));
  }
  text += QStringLiteral(
      "\nQt's own options (-platform NAME, -style NAME, -reverse, …) are taken as well.\n"
      "Without --data the corpus is looked for in data/ beside the program, then in\n"
      "$XDG_DATA_HOME/corvel/data, each $XDG_DATA_DIRS entry + /corvel/data, then\n"
      "/usr/local/share/corvel/data and /usr/share/corvel/data. See corvel(1).\n");
  return text;
}

CommandLineOutcome refused(const QString& message) {
  CommandLineOutcome outcome;
  outcome.exit_code = 2;
  // Both values go into one arg() call, so a "%1" typed by the user and quoted in the message is
  // not replaced in its turn.
  outcome.err = QStringLiteral("%1: %2\nUsage: corvel [OPTIONS]\nRun 'corvel --help' for more.\n")
                    .arg(QString::fromLatin1(kProgram), message);
  return outcome;
}

}  // namespace

CommandLineOutcome read_window_command_line(const QStringList& arguments) {
  QCommandLineParser parser;
  // "-platform" is one option, as Qt writes its own, not six letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const WindowOption& option : kWindowOptions) {
    const QStringList names = QString::fromLatin1(option.names).split(QLatin1Char(','));
    parser.addOption(option.value_name ? QCommandLineOption(names, QString::fromLatin1(option.help),
                                                            QString::fromLatin1(option.value_name))
                                       : QCommandLineOption(names, QString::fromLatin1(option.help)));
  }
  // Declared with a value so that in "-platform NAME" the word NAME is taken as the option's and
  // not refused below as a stray word. The values are not read here.
  for (const char* name : kQtOptionsWithValue) parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, "VALUE"));
  for (const char* name : kQtSwitches) parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

  // parse() only reports an error, where process() would print it and end the program itself. It
  // comes first, so an unknown option is refused even beside --help.
  if (!parser.parse(arguments)) return refused(parser.errorText());
  CommandLineOutcome outcome;
  // Version is asked before help, so it wins when both are given; both return before the checks on
  // stray words and repeats.
  if (parser.isSet(QStringLiteral("version"))) {
    outcome.exit_code = 0;
    outcome.out = QStringLiteral("%1 %2\n").arg(QString::fromLatin1(kProgram), QStringLiteral(CORVEL_VERSION));
    return outcome;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    outcome.exit_code = 0;
    outcome.out = help_text();
    return outcome;
  }
  if (!parser.positionalArguments().isEmpty())
    return refused(QStringLiteral("unexpected word '%1' (the window takes no file names)")
                       .arg(parser.positionalArguments().constFirst()));
  // optionNames() lists a name once for each time it was given, so a count above one is a repeat.
  // This holds for Qt's options as well.
  for (const QString& name : parser.optionNames()) {
    if (parser.optionNames().count(name) > 1) return refused(QStringLiteral("--%1 given more than once").arg(name));
  }
  outcome.arguments.data_folder = parser.value(QStringLiteral("data"));
  // value() is empty both when --data is absent and for "--data=", and only isSet tells them
  // apart: the first means look for a folder, the second is refused.
  if (parser.isSet(QStringLiteral("data")) && outcome.arguments.data_folder.isEmpty())
    return refused(QStringLiteral("--data needs a folder"));
  return outcome;
}

}  // namespace corvel
