// Times the browsing widgets on a corpus of the full sample's size:
//  - the title-author grid of 300,000 lines filled and first painted;
//  - a full-text search for a common two-character term, from Enter in the
//    term combo to the painted result grid (and its repeat);
//  - how many rows the title-author grid has written after scrolling.
//
//   browse_bench [--data DIR] [--term TERM] [--screenshot FILE.png]
//     DIR holds Veltar.sdc, VeltarAuthor.sdd and their indexes; without it a
//     synthetic corpus is written to a temporary folder first. TERM is the
//     full-text term (明月 by default); FILE receives a picture of the
//     widgets after the search.
// Runs under Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "corpus/catalogue/dir_base.h"
#include "shell/browse/browse_panels.h"
#include "shell/grid/book_list_ctrl.h"
#include "shell/navigation_model.h"
#include "shell/search/search_combo.h"
#include "shell/tree/chapter_tree_ctrl.h"
#include "tools/index_build.h"
#include "corpus/catalogue/catalogue_writer.h"
#include "corpus/texts/text_writers.h"

using namespace corvel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Pads with zeros on the left up to width and never shortens: digits(7, 3) gives 007, and
// digits(12345, 4) keeps all five digits. A width of 1 therefore means no padding.
std::u16string digits(int n, int width) {
  std::string s = std::to_string(n);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return std::u16string(s.begin(), s.end());
}

// 10,000 texts of about 500 characters in 100 book files, each text holding
// 明月 three times; 300,000 title-author lines over 40 dynasties.
bool write_synthetic(const fs::path& dir) {
  constexpr int kFiles = 100, kBlocks = 100, kAuthorLines = 300000;
  // The fixed seed gives every run the same text bodies, so that times from different runs can be
  // compared.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, 299);
  writers::CatalogueRecord c;
  c.kind = 1;
  c.part_mode = 2;
  c.title = c.name = u"Veltar";
  c.columns = {u"經名", u"著者", u"卷", u"備"};
  c.title_column = 0;
  c.number_column = 2;
  writers::PartRecord top{{}, u"Veltar"};
  for (int f = 0; f < kFiles; ++f) {
    writers::BookTextRecord text;
    text.file_name = u"F" + digits(f, 3);
    for (int b = 0; b < kBlocks; ++b) {
      std::u16string body;
      for (int i = 0; i < 500; ++i) {
        // Draws one of 300 characters, spaced 40 code points apart from U+4E00 to U+7CB8. Neither
        // 明 nor 月 falls on that grid, so in the bodies both come only from the insertion below,
        // and the number of hits for the default term is known.
        body += static_cast<char16_t>(0x4E00 + 40 * pick(rng));
        // True at i = 80, 240 and 400, as the next match, 560, lies past the end. That makes three
        // insertions and a body of 506 characters.
        if (i % 160 == 80) body += u"明月";
      }
      text.blocks.push_back({digits(b + 1, 3), body});
      const int line = f * kBlocks + b;
      writers::BookRecord book;
      book.name = text.file_name;
      // The first number of a child says which list the second one points into: 0 for the lines, 1
      // for the books.
      book.children = {{0, static_cast<uint32_t>(line)}};
      c.books.push_back(book);
      top.children.push_back({1, static_cast<uint32_t>(line)});
      writers::LineRecord l;
      l.name = u"C" + digits(line, 5) + u"經";
      // The values stand in the order of c.columns, so title_column 0 finds the name and
      // number_column 2 the block's number.
      l.values = {l.name, u"", std::u16string(u"") + digits(b + 1, 1), u""};
      l.book_index = line;
      l.text_number = 0;
      c.lines.push_back(l);
    }
    // Adding 1000 and dropping the first digit pads to three places: 7 becomes 1007, then 007. The
    // result must match text.file_name, since that is the name the book records carry.
    const std::string file = "F" + std::to_string(1000 + f).substr(1) + ".sdt";  // the book name + ".sdt"
    if (!writers::write_book_text((dir / file).string(), text))
      return false;
  }
  c.parts = {top};
  if (!writers::write_catalogue((dir / "Veltar.sdc").string(), c)) return false;
  if (!writers::write_text_store((dir / "Veltar.sdt").string(), {})) return false;

  writers::CatalogueRecord a;
  a.title = a.name = u"Veltar著者";
  a.columns = {u"經名", u"著者", u"行號", u"備"};
  a.title_column = 0;
  a.author_column = 1;
  writers::BookRecord all;
  all.name = u"經名著者表";
  static const char16_t* kDynasties[] = {u"唐", u"宋", u"元", u"明", u"清"};
  for (int i = 0; i < kAuthorLines; ++i) {
    all.children.push_back({0, static_cast<uint32_t>(i)});
    writers::LineRecord l;
    l.name = u"經" + digits(i, 6);
    l.values = {l.name, u"【" + std::u16string(kDynasties[i % 5]) + u"】作者" + digits(i % 2000, 4) + u"譯",
                digits(i % 10000, 1), u""};
    l.book_index = 0;
    a.lines.push_back(l);
  }
  a.books = {all};
  a.parts = {{{{1, 0}}, u"Veltar著者"}};
  if (!writers::write_catalogue((dir / "VeltarAuthor.sdd").string(), a)) return false;
  // The indexes are built from opened catalogues, so both files must be completely written before
  // this point.
  DirBase corpus, authors;
  if (!corpus.open((dir / "Veltar.sdc").string()) || !authors.open((dir / "VeltarAuthor.sdd").string())) return false;
  return build_catalogue_indexes(corpus) && build_catalogue_indexes(authors);
}

// The least a host of the panels has to provide. Tree selections are passed on to the real tree
// and messages are printed, while the other callbacks do nothing, so their cost in a full window
// is not part of the times. The panels need the frame when they are constructed, so the pointer
// can only be set afterwards, and it must be set before a selection arrives, because
// select_tree_element uses it unchecked.
struct Frame : NavigationView, BrowseHost {
  BrowsePanels* panels = nullptr;
  std::vector<int32_t> render_part(const std::u16string&) override { return {}; }
  void scroll_to_position(int) override {}
  void select_tree_element(int kind, int index) override { panels->tree()->select_element(kind, index); }
  void show_message(const QString& text) override { std::printf("message: %s\n", text.toUtf8().constData()); }
  void activate_results_page() override {}
  void activate_title_author_page() override {}
};

// sendEvent delivers directly instead of queueing, so whatever the key handlers do themselves is
// finished on return and falls within the caller's timing.
void press_enter(QLineEdit* edit) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &release);
}

}  // namespace

int main(int argc, char** argv) {
  // This has to come before QApplication is constructed, because the platform plugin is chosen
  // there.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  fs::path data;
  QString term = QStringLiteral("明月");
  QString screenshot;
  bool temporary = false;
  // The bound leaves out the last argument, so argv[i + 1] exists in every pass. An option given
  // last without a value is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data") data = argv[i + 1];
    if (a == "--term") term = QString::fromLocal8Bit(argv[i + 1]);
    if (a == "--screenshot") screenshot = QString::fromLocal8Bit(argv[i + 1]);
  }
  if (data.empty()) {
    data = fs::temp_directory_path() / ("corvel-browse-bench-" + std::to_string(::getpid()));
    fs::create_directories(data);
    // Set only for the folder made here, so that the removal at the end never touches a folder
    // given with --data.
    temporary = true;
    const auto t = Clock::now();
    if (!write_synthetic(data)) {
      std::fprintf(stderr, "browse_bench: could not write the synthetic corpus\n");
      return 1;
    }
    std::printf("synthetic corpus written and indexed: %.0f ms\n", ms_since(t));
  }
  DDir corpus, authors;
  if (!corpus.open((data / "Veltar.sdc").string()) || !authors.open((data / "VeltarAuthor.sdd").string())) {
    std::fprintf(stderr, "browse_bench: cannot open the catalogues in %s\n", data.string().c_str());
    return 1;
  }
  // The author table stored in the catalogue is used as it stands: building
  // it (and writing its cache into the data folder) is start-up's business.
  std::printf("catalogue: %d lines, author directory: %d lines\n", corpus.line_count(), authors.line_count());

  Frame frame;
  NavigationModel navigation(frame);
  BrowsePanels panels(navigation, frame);
  frame.panels = &panels;
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  layout->addWidget(panels.tree());
  layout->addWidget(panels.author_browser());
  layout->addWidget(panels.title_author_grid());
  layout->addWidget(panels.result_grid());
  layout->addWidget(panels.term_combo());
  window.resize(1400, 700);
  window.show();
  // Handles the events caused by showing the window before the first clock starts, so that this
  // work is not counted as filling the tree.
  QCoreApplication::processEvents();

  auto t = Clock::now();
  panels.open_catalogue(&corpus);
  // grab() renders the widget into a picture at once. This puts the painting inside the measured
  // time without waiting for the event loop, and the picture itself is dropped.
  panels.tree()->grab();
  std::printf("catalogue tree filled (its first leaf selected) and painted: %.1f ms\n", ms_since(t));

  TViewGridList* grid = panels.title_author_grid();
  t = Clock::now();
  panels.open_author_directory(&authors);
  grid->grab();
  std::printf("title-author grid filled (%d rows) and first painted: %.1f ms (target < 300), rows written: %d\n",
              grid->row_count(), ms_since(t), grid->list_model()->formatted_rows());

  // Each page is painted before the next scroll step. Without the grab the pages in between would
  // not be drawn, and the count of written rows below would say nothing about scrolling.
  for (int page = 0; page < 50; ++page) {
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + grid->verticalScrollBar()->pageStep());
    grid->grab();
  }
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
  grid->grab();
  std::printf("after 50 pages down and a jump to the end: %d of %d rows written\n",
              grid->list_model()->formatted_rows(), grid->row_count());

  QLineEdit* edit = panels.term_combo()->lineEdit();
  // The term is entered before the clock starts, so the time covers only Enter, the search and the
  // painting of the results.
  edit->setText(term);
  t = Clock::now();
  press_enter(edit);
  panels.result_grid()->grab();
  std::printf("full-text search %s, Enter to painted result grid: %.1f ms (target < 200); %s; rows written: %d\n",
              term.toUtf8().constData(), ms_since(t), panels.search().status_text().empty() ? "nothing found"
                                                              : QString::fromStdU16String(panels.search().status_text()).toUtf8().constData(),
              panels.result_grid()->list_model()->formatted_rows());
  t = Clock::now();
  press_enter(edit);
  panels.result_grid()->grab();
  std::printf("the same search repeated (no index read): %.1f ms\n", ms_since(t));

  if (!screenshot.isEmpty()) {
    // The scrolling test left the grid at its end, so it goes back to show its first rows in the
    // picture.
    grid->scrollToTop();
    window.grab().save(screenshot);
  }
  if (temporary) fs::remove_all(data);
  return 0;
}
