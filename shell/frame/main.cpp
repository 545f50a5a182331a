// corvel: the desktop program.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "corpus/index/pair_file_builds.h"
#include "shell/frame/corvel_app.h"

int main(int argc, char** argv) {
  // Answered before the window system is touched, so that they work without
  // a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("corvel %s\n", CORVEL_VERSION);
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: corvel [--version | --help]\n"
                "Opens the corpus in data/ beside the program, else in $XDG_DATA_HOME/corvel/data,\n"
                "else in each $XDG_DATA_DIRS entry + /corvel/data. See corvel(1).\n");
    return 0;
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
  corvel::CCorvelApp corvel;
  if (!corvel.InitInstance()) return 1;
  return QApplication::exec();
}
