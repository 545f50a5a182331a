// Prints the time from start-up to the first text on screen, the time to
// show each part of the corpus (format, lay out, scroll), the resident
// memory after start-up, and, with a term, the time of a full-text search in
// the window from Enter in the term combo to the painted result grid. Runs
// on the offscreen platform unless a display is set.
//
//   window_bench [APP_FOLDER] [--search TERM] [--screenshot FILE.png] [--dark]
//
// Without APP_FOLDER the demo data folder is written into a scratch folder
// and used. With --screenshot the stepping through every part is skipped:
// the search runs, its first result is opened and the window is saved.
// --dark gives the application a dark palette first, as a dark desktop
// theme does.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QStyleFactory>
#include <QPointer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "bench_support.h"
#include "corpus/texts/book_text.h"
#include "corpus/catalogue/dir_base.h"
#include "fixture/demo_data.h"
#include "shell/command_table.h"
#include "shell/display_menu.h"
#include "shell/reading_zoom.h"
#include "shell/frame/corvel_app.h"
#include "shell/grid/book_list_ctrl.h"
#include "shell/frame/main_frame.h"
#include "shell/reading_view.h"
#include "shell/search/search_combo.h"

using namespace corvel;

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Notes when the reading pane is first painted with a text in it: what the
// reader sees, while start-up may still be reading the author catalogue.
class FirstTextPaint : public QObject {
 public:
  FirstTextPaint(CCorvelApp& app, std::chrono::steady_clock::time_point start) : app_(app), start_(start) {}
  double ms() const { return ms_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (ms_ < 0 && event->type() == QEvent::Paint && app_.frame()) {
      QWidget* pane = app_.frame()->reading_control().widget();
      auto* widget = qobject_cast<QWidget*>(watched);
      if (pane && widget && (widget == pane || pane->isAncestorOf(widget)) &&
          !app_.frame()->reading_control().plain_text().isEmpty()) {
        ms_ = ms_since(start_);
      }
    }
    return false;
  }

 private:
  CCorvelApp& app_;
  std::chrono::steady_clock::time_point start_;
  double ms_ = -1;
};

// The palette a dark desktop theme hands the application.
void dark_palette() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, QColor(220, 220, 220));
  p.setColor(QPalette::Base, QColor(30, 30, 30));
  p.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
  p.setColor(QPalette::Text, QColor(220, 220, 220));
  p.setColor(QPalette::Button, QColor(53, 53, 56));
  p.setColor(QPalette::ButtonText, QColor(220, 220, 220));
  p.setColor(QPalette::Highlight, QColor(64, 128, 200));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(240, 170, 60));
  p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  p.setColor(QPalette::Mid, QColor(100, 100, 100));
  QApplication::setPalette(p);
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication qt(argc, argv);
  QTemporaryDir scratch;
  QString folder, term, screenshot;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dark") {
      dark_palette();
    } else if ((a == "--search" || a == "--screenshot") && i + 1 < argc) {
      (a == "--search" ? term : screenshot) = QString::fromLocal8Bit(argv[++i]);
    } else {
      folder = QString::fromLocal8Bit(argv[i]);
    }
  }
  const bool demo = folder.isEmpty();
  if (demo) folder = scratch.path();
  if (demo) {
    std::string error;
    if (!fixture::write_demo_data((folder + "/data").toStdString(), &error)) {
      std::fprintf(stderr, "window_bench: %s\n", error.c_str());
      return 1;
    }
  }
  const double before_frame = ms_since(start);

  CCorvelApp app(folder);
  FirstTextPaint first_paint(app, start);
  qt.installEventFilter(&first_paint);
  app.InitInstance();
  QApplication::processEvents();
  qt.removeEventFilter(&first_paint);
  CMainFrame& frame = *app.frame();
  const bool shown = !frame.reading_control().plain_text().isEmpty();
  std::printf("start to first text painted: %.1f ms (of which %.1f ms before the frame)%s\n", first_paint.ms(),
              before_frame, shown ? "" : "  [no text shown]");
  std::printf("start to the whole window (title-author grid, author tables): %.1f ms\n", ms_since(start));
  std::printf("resident after start-up: %.1f MiB\n", bench::resident_kib() / 1024.0);
  const TViewGridList* authors = frame.browse().title_author_grid();
  std::printf("title-author grid: %d rows, %d written\n", authors->row_count(), authors->list_model()->formatted_rows());

  if (!term.isEmpty()) {
    QLineEdit* edit = frame.search_term()->lineEdit();
    edit->setFocus();
    {
      // As a reader types the term: the window draws it, and works queued by
      // the typing (the statistics' groups) runs, before Enter is pressed.
      const auto t = std::chrono::steady_clock::now();
      edit->setText(term);
      QApplication::processEvents();
      std::printf("the term typed, its queued work done: %.1f ms\n", ms_since(t));
    }
    TViewGridList* grid = frame.browse().result_grid();
    for (const char* round : {"", " again (answered from the last result)"}) {
      const auto t = std::chrono::steady_clock::now();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(edit, &press);
      grid->repaint();
      std::printf("full-text search %s%s, Enter to painted result grid: %.1f ms; %s\n", term.toUtf8().constData(),
                  round, ms_since(t),
                  QString::fromStdU16String(frame.browse().search().status_text()).toUtf8().constData());
    }
    if (!screenshot.isEmpty() && grid->row_count() > 0) {
      // The first result opens with its hits, as a click opens it.
      QApplication::processEvents();
      const QRect cell = grid->visualRect(grid->model()->index(0, 1));
      QMouseEvent down(QEvent::MouseButtonPress, cell.center(), grid->viewport()->mapToGlobal(cell.center()), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
      QMouseEvent up(QEvent::MouseButtonRelease, cell.center(), grid->viewport()->mapToGlobal(cell.center()),
                     Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(grid->viewport(), &down);
      QCoreApplication::sendEvent(grid->viewport(), &up);
    }
  }
  if (!screenshot.isEmpty()) {
    QApplication::processEvents();
    const bool saved = frame.grab().save(screenshot);
    std::printf("screenshot: %s%s\n", screenshot.toUtf8().constData(), saved ? "" : "  [not saved]");
    frame.close();
    return saved ? 0 : 1;
  }

  // Every part in turn, as the next-text command shows it.
  double slowest = 0, total = 0;
  int parts = 0;
  frame.on_command(cmd::kFirstText);
  do {
    const auto t = std::chrono::steady_clock::now();
    frame.on_command(cmd::kNextText);
    QApplication::processEvents();
    const double ms = ms_since(t);
    slowest = std::max(slowest, ms);
    total += ms;
    ++parts;
  } while (frame.action(cmd::kNextText)->isEnabled() && parts < 20000);
  std::printf("showing a part: %d parts, mean %.2f ms, slowest %.2f ms\n", parts, total / parts, slowest);

  // The largest stored part of the corpus, wherever it is: each book file
  // is read once (every text naming it shares it).
  if (DirBase* catalogue = frame.current_catalogue()) {
    const bench::LargestPart found = bench::largest_part(*catalogue);
    const size_t largest = found.characters;
    const int largest_text = found.text, largest_part = found.part;
    if (largest_text >= 0) {
      frame.show_part(0, 0);  // another file, so the largest part's file is opened too
      const auto t = std::chrono::steady_clock::now();
      frame.show_part(largest_text, largest_part);
      QApplication::processEvents();
      std::printf("the largest part (%zu characters, text %d part %d, its file opened): %.2f ms\n", largest, largest_text,
                  largest_part, ms_since(t));
      // The display choices re-show the part on screen: the largest one.
      DisplayMenu& display = frame.display();
      for (VariantChoice v : {VariantChoice::kBaseOnly, VariantChoice::kRevisedOnly, VariantChoice::kBoth}) {
        const auto c = std::chrono::steady_clock::now();
        display.set_variant_choice(v);
        QApplication::processEvents();
        std::printf("variant choice %d, the largest part shown again: %.2f ms\n", static_cast<int>(v), ms_since(c));
      }
      for (ScriptChoice sc : {ScriptChoice::kSimplified, ScriptChoice::kTraditional, ScriptChoice::kStored}) {
        const auto c = std::chrono::steady_clock::now();
        display.set_script_choice(sc);
        QApplication::processEvents();
        std::printf("script choice %d, the largest part, grids and tree shown again: %.2f ms\n", static_cast<int>(sc),
                    ms_since(c));
      }
      for (int percent : {150, 100}) {
        const auto c = std::chrono::steady_clock::now();
        frame.zoom().set_percent(percent);
        QApplication::processEvents();
        std::printf("zoom to %d%%, the largest part shown again: %.2f ms\n", percent, ms_since(c));
      }
    }
  }
  frame.close();
  return 0;
}
