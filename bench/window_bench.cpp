// Prints the time from start-up to the first text on screen, the time to
// show each part of the corpus (format, lay out, scroll), and the resident
// memory after start-up. Runs on the offscreen platform unless a display is
// set. Usage: window_bench [application folder]; without one, the demo data
// folder is written into a scratch folder and used.
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "fixture/demo_data.h"
#include "shell/command_table.h"
#include "shell/corvel_app.h"
#include "shell/main_frame.h"
#include "shell/reading_view.h"

using namespace corvel;

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = -1;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      break;
    }
    status.ignore(1 << 12, '\n');
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication qt(argc, argv);
  QTemporaryDir scratch;
  QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
  if (argc <= 1) {
    std::string error;
    if (!fixture::write_demo_data((folder + "/data").toStdString(), &error)) {
      std::fprintf(stderr, "window_bench: %s\n", error.c_str());
      return 1;
    }
  }
  const double before_frame = ms_since(start);

  CCorvelApp app(folder);
  app.InitInstance();
  QApplication::processEvents();
  CMainFrame& frame = *app.frame();
  const bool shown = !frame.ReadingControl().PlainText().isEmpty();
  std::printf("start to first text: %.1f ms (of which %.1f ms before the frame)%s\n", ms_since(start), before_frame,
              shown ? "" : "  [no text shown]");
  std::printf("resident after start-up: %.1f MiB\n", resident_kib() / 1024.0);

  // Every part in turn, as the next-text command shows it.
  double slowest = 0, total = 0;
  int parts = 0;
  frame.OnCommand(cmd::kFirstText);
  do {
    const auto t = std::chrono::steady_clock::now();
    frame.OnCommand(cmd::kNextText);
    QApplication::processEvents();
    const double ms = ms_since(t);
    slowest = std::max(slowest, ms);
    total += ms;
    ++parts;
  } while (frame.Action(cmd::kNextText)->isEnabled() && parts < 20000);
  std::printf("showing a part: %d parts, mean %.2f ms, slowest %.2f ms\n", parts, total / parts, slowest);
  frame.close();
  return 0;
}
