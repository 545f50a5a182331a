// Prints the time from an edition command to the page painted in the
// embedded reader pane, for PDF and DjVu volumes of the sample scans: the
// first page of a volume (the file opened) and a page of a volume already
// open (the file opened again, as every command does). Runs on the
// offscreen platform unless a display is set.
//
//   scan_pane_bench DATA_DIR [--rounds N] [--pictures FOLDER]
//
// With --pictures, the window with a page of each family in the pane, and
// the reader and folder settings dialogs, are saved there as PNG files
// (drawn by Qt itself, so that they show on any platform).
// DATA_DIR is a data folder built with corvel-mkdata --scans (its
// base/Veltar.sds names the scan folders), copied to a scratch folder first
// because the window writes the edition settings back.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corpus/catalogue/dir_base.h"
#include "scans/catalogue_editions.h"
#include "shell/frame/corvel_app.h"
#include "shell/frame/main_frame.h"
#include "shell/scans/dlg_folders.h"
#include "shell/scans/dlg_setup.h"
#include "shell/scans/folder_settings_model.h"
#include "shell/scans/reader_setup_model.h"
#include "text/utf16.h"

using namespace corvel;
namespace fs = std::filesystem;

namespace {

struct Figures {
  std::vector<double> first_of_volume, same_volume;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

void print(const char* family, const char* kind, const std::vector<double>& ms) {
  std::printf("%-5s %-18s n=%-4zu median %7.1f ms   p90 %7.1f ms   max %7.1f ms\n", family, kind, ms.size(),
              percentile(ms, 0.5), percentile(ms, 0.9), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication qt(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: scan_pane_bench DATA_DIR [--rounds N]\n");
    return 2;
  }
  const fs::path source = argv[1];
  int rounds = 40;
  QString pictures;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--pictures") pictures = QString::fromLocal8Bit(argv[i + 1]);
  }

  QTemporaryDir scratch;
  fs::copy(source, fs::path(scratch.path().toStdString()) / "data", fs::copy_options::recursive);
  CCorvelApp app(scratch.path());
  if (!app.InitInstance()) return 1;
  CMainFrame& frame = *app.frame();
  frame.resize(1400, 1000);
  frame.show();
  frame.reader_configuration().pdf_embedded = true;
  frame.reader_configuration().djvu_embedded = true;
  CFileView& pane = *frame.reader_view();
  CatalogueEditions* editions = frame.scans().editions();
  if (!editions) {
    std::fprintf(stderr, "scan_pane_bench: no catalogue in %s\n", argv[1]);
    return 1;
  }
  DDir& corpus = *frame.current_catalogue();
  bool painted = false;
  QObject::connect(&pane, &CFileView::page_painted, [&painted] { painted = true; });

  // The texts of each edition that have a scanned page, by file.
  std::map<std::string, Figures> by_family;
  for (int e : {0, 2}) {
    std::map<std::string, std::vector<int>> lines_by_file;
    for (int line = 0; line < corpus.line_count(); ++line) {
      const PageLookup r = editions->edition_page(line, e);
      if (r.ok) lines_by_file[r.file].push_back(line);
    }
    if (lines_by_file.empty()) {
      std::fprintf(stderr, "scan_pane_bench: edition %d has no scanned page in %s\n", e, argv[1]);
      return 1;
    }
    const std::string family = e == 0 ? "PDF" : "DjVu";
    Figures& figures = by_family[family];
    // Each round: a text in the next volume (another file), then another
    // text of that volume (the same file opened again).
    auto run = [&](int line) -> double {
      painted = false;
      const auto start = std::chrono::steady_clock::now();
      frame.scans().open_edition(e, corpus.line(line), nullptr);
      QElapsedTimer guard;
      guard.start();
      while (!painted && guard.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (!painted) {
        std::fprintf(stderr, "scan_pane_bench: line %d of edition %d was not painted: %s\n", line, e,
                     pane.message().toUtf8().constData());
        std::exit(1);
      }
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int round = 0; round < rounds; ++round) {
      auto it = lines_by_file.begin();
      std::advance(it, round % static_cast<int>(lines_by_file.size()));
      const std::vector<int>& lines = it->second;
      const double first = run(lines[static_cast<size_t>(round * 7919) % lines.size()]);
      if (lines_by_file.size() > 1 || round == 0) figures.first_of_volume.push_back(first);
      figures.same_volume.push_back(run(lines[static_cast<size_t>(round * 104729 + 1) % lines.size()]));
    }
    std::printf("%-5s %zu volumes, pane %dx%d, page drawn %dx%d px\n", family.c_str(), lines_by_file.size(),
                pane.width(), pane.height(), pane.page_image().width(), pane.page_image().height());
    if (!pictures.isEmpty()) {
      frame.grab().save(pictures + QStringLiteral("/window-%1.png").arg(QString::fromStdString(family)));
    }
  }
  for (auto& [family, f] : by_family) {
    print(family.c_str(), "another volume", f.first_of_volume);
    print(family.c_str(), "the same volume", f.same_volume);
  }
  std::printf("target: under 300 ms from the command to the painted page\n");
  if (!pictures.isEmpty()) {
    // The two settings dialogs, shown without running them.
    ReaderSetupModel readers(frame.reader_configuration());
    CDlgSetup setup(readers, &frame);
    setup.show();
    QCoreApplication::processEvents();
    setup.grab().save(pictures + QStringLiteral("/dialog-5241.png"));
    FolderSettingsModel folders(editions->editions());
    CDlgFolders folder_dialog(folders, &frame);
    folder_dialog.show();
    QCoreApplication::processEvents();
    folder_dialog.grab().save(pictures + QStringLiteral("/dialog-5253.png"));
  }
  frame.close();
  return 0;
}
