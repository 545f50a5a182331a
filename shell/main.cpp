// corvel: the desktop program.
#include <QApplication>

#include "shell/corvel_app.h"

// app is declared first, so it outlives corvel; a failed InitInstance exits with code 1.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("corvel"));
  corvel::CCorvelApp corvel;
  if (!corvel.InitInstance()) return 1;
  return QApplication::exec();
}
