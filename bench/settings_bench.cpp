// Prints what the settings file costs: loading and applying it (read,
// parse, restore the layout, placement, fonts and widths) and the start-up
// with and without it, saving it (serialise, write, sync, rename), and a
// change of the body font with the largest part of the corpus shown again,
// and opening the font dialog.
// Runs on the offscreen platform unless a display is set.
//
//   settings_bench [DATA_FOLDER]
//
// Without DATA_FOLDER the demo data folder is written and used. The data
// folder is mirrored into a scratch application folder (folders made, files
// linked), so that nothing is written into it.
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench_support.h"
#include "corpus/texts/book_text.h"
#include "corpus/catalogue/dir_base.h"
#include "fixture/demo_data.h"
#include "render/fshow.h"
#include "shell/frame/corvel_app.h"
#include "shell/fshow_pane.h"
#include "shell/settings/dlg_font.h"
#include "shell/settings/font_dialog_model.h"
#include "shell/frame/frame_settings.h"
#include "shell/frame/frame_fonts.h"
#include "shell/frame/main_frame.h"
#include "shell/reading_fonts.h"
#include "text/file_bytes.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Figures {
  std::vector<double> ms;
  void add(double v) { ms.push_back(v); }
  double median() {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[ms.size() / 2];
  }
  double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

bool mirror(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path target = to / fs::relative(it->path(), from);
    if (it->is_directory()) {
      fs::create_directories(target, ec);
    } else {
      fs::create_symlink(it->path(), target, ec);
    }
    if (ec) return false;
  }
  return !ec;
}

double start_up_ms(const QString& folder) {
  const auto t = Clock::now();
  CCorvelApp app(folder);
  app.InitInstance();
  QApplication::processEvents();
  const double ms = ms_since(t);
  app.frame()->close();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The offscreen platform says at every restored layout that it cannot
  // pass size hints on; that is no figure of ours.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains(QStringLiteral("propagateSizeHints")) || message.contains(QStringLiteral("XDG_RUNTIME_DIR"))) {
      return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg) std::abort();
  });
  QApplication qt(argc, argv);
  QTemporaryDir scratch;
  const QString folder = scratch.path();
  const fs::path app_folder = folder.toStdString();
  if (argc > 1) {
    if (!mirror(argv[1], app_folder / "data")) {
      std::fprintf(stderr, "settings_bench: cannot mirror %s\n", argv[1]);
      return 1;
    }
    const fs::path font = fs::path(argv[1]).parent_path() / "font";
    std::error_code ec;
    if (fs::exists(font)) fs::create_directory_symlink(font, app_folder / "font", ec);
  } else {
    std::string error;
    if (!fixture::write_demo_data((app_folder / "data").string(), &error)) {
      std::fprintf(stderr, "settings_bench: %s\n", error.c_str());
      return 1;
    }
  }

  // A first run writes a settings file as a user leaves it.
  std::string settings;
  {
    CCorvelApp app(folder);
    app.InitInstance();
    QApplication::processEvents();
    // Widths in every list, as a user who searched each kind leaves them.
    ColumnWidthLists& widths = app.frame()->browse().widths();
    widths.results = {std::vector<int>{48, 320, 60}, std::vector<int>{48, 380}, std::vector<int>{48, 200, 160}};
    settings = app.frame()->settings().path();
    app.frame()->close();
  }
  std::vector<uint8_t> file;
  read_file_bytes(settings, file);
  std::printf("settings file: %s, %zu bytes\n", settings.c_str(), file.size());

  // Start-up with and without the file, alternating, the same work else.
  Figures with_file, without_file;
  for (int round = 0; round < 5; ++round) {
    with_file.add(start_up_ms(folder));
    fs::rename(settings, settings + ".aside");
    without_file.add(start_up_ms(folder));
    fs::rename(settings + ".aside", settings);
  }
  std::printf("start-up to the first text: %.1f ms with the settings file, %.1f ms without (median of 5)\n",
              with_file.median(), without_file.median());

  CCorvelApp app(folder);
  app.InitInstance();
  QApplication::processEvents();
  CMainFrame& frame = *app.frame();

  Figures load, save;
  for (int round = 0; round < 50; ++round) {
    auto t = Clock::now();
    frame.settings().load();
    frame.settings().apply_restored_bar_sizes();
    QApplication::processEvents();
    load.add(ms_since(t));
    t = Clock::now();
    frame.settings().save();
    save.add(ms_since(t));
  }
  std::printf("load and apply the settings: median %.2f ms, slowest %.2f ms (50 rounds)\n", load.median(), load.worst());
  std::printf("save the settings (write, sync, rename): median %.2f ms, slowest %.2f ms (50 rounds)\n", save.median(),
              save.worst());

  // Opening the font dialog on the body font: its controls built and laid
  // out, the installed faces listed, the sample drawn, then shown.
  {
    Figures open;
    for (int round = 0; round < 20; ++round) {
      const auto t = Clock::now();
      CDlgFont dialog(dialog_values_of(reading_fonts().body), false, &frame);
      dialog.show();
      QApplication::processEvents();
      open.add(ms_since(t));
    }
    std::printf("open the font dialog (build, list the faces, draw the sample, show): median %.2f ms, slowest %.2f ms "
                "(20 rounds)\n",
                open.median(), open.worst());
  }

  // The largest stored part of the corpus, each book file read once.
  bench::LargestPart found;
  if (DirBase* catalogue = frame.current_catalogue()) found = bench::largest_part(*catalogue);
  const size_t largest = found.characters;
  const int largest_text = found.text, largest_part = found.part;
  if (largest_text >= 0) {
    frame.show_part(largest_text, largest_part);
    QApplication::processEvents();
    FShow& pane = static_cast<CFShowPane&>(frame.reading_control()).show();
    pane.line_scroll(pane.line_count() / 2);
    Figures change;
    TRichEditFont& body = reading_fonts().body;
    for (int round = 0; round < 10; ++round) {
      const auto t = Clock::now();
      // What confirming the dialog does: the new values, applied, and the
      // part shown again at the same place.
      body.size = round % 2 == 0 ? 20 : 14;
      body.apply();
      frame.fonts().text_font_changed();
      pane.viewport()->repaint();
      change.add(ms_since(t));
    }
    std::printf("body font changed and the largest part (%zu characters) shown again: median %.1f ms, slowest %.1f ms "
                "(10 rounds)\n",
                largest, change.median(), change.worst());
  }
  frame.close();
  return 0;
}
