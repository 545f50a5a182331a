// corvel: the desktop program.
#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <cstdio>

#include "corpus/index/pair_file_builds.h"
#include "corpus/index/searchable_text_store_builds.h"
#include "shell/frame/command_line.h"
#include "shell/frame/corvel_app.h"

int main(int argc, char** argv) {
  // Read before the window system is touched, so that --help, --version and
  // a refused line work without a display.
  QStringList words;
  for (int i = 0; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
  const corvel::CommandLineOutcome line = corvel::read_window_command_line(words);
  if (line.exit_code) {
    std::fputs(line.out.toLocal8Bit().constData(), stdout);
    std::fputs(line.err.toLocal8Bit().constData(), stderr);
    return *line.exit_code;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("corvel"));
  QApplication::setApplicationVersion(QStringLiteral(CORVEL_VERSION));
  // The desktop entry's name, so that the window is matched to its menu entry
  // and icon; the icon itself for window systems that do not look it up.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.corvel.Corvel"));
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QStringLiteral(":/icons/corvel-%1.png").arg(size));
  QApplication::setWindowIcon(icon);
  // The window runs long enough to build a missing pair file for the
  // searches after the first.
  corvel::set_pair_files_built_in_background(true);
  corvel::set_searchable_text_stores_built_in_background(true);
  corvel::CCorvelApp corvel(QString(), line.arguments.data_folder);
  if (!corvel.InitInstance()) {
    if (!corvel.raised_running()) return 1;
    std::fputs("corvel: the window already open with these settings is brought to the front\n", stderr);
    return 0;
  }
  return QApplication::exec();
}
