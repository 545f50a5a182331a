// Times the research tools on a real data folder:
//  - hits in context: from a finished full-text search to the painted first
//    screen of the hits-in-context grid (the concordance built, its rows on
//    screen cut from their texts), for a term of a few thousand hits and
//    for a common character; then sorting the common character's rows by
//    left and by right context;
//  - find in page: each keystroke of a term typed into the find bar over
//    the largest part of the corpus, from the key to the highlighted
//    matches.
//
//   research_bench [--data DIR] [--terms T1,T2]
//     DIR defaults to build/release/corpus-data/data (the full sample).
// Runs under Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
// Searches run on the shared task pool as in the window (CORVEL_SEARCH_THREADS).
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "corpus/base/catalogue_paths.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/results/concordance.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/results/reproduction_stamp.h"
#include "corpus/results/result_export.h"
#include "text/search_alphabet.h"
#include "corpus/texts/book_text.h"
#include "corpus/results/hit_context.h"
#include "shell/research/find_bar.h"
#include "shell/research/kwic_model.h"
#include "shell/research/kwic_page.h"
#include "text/utf16.h"

using namespace corvel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void paint(QWidget& w) {
  w.repaint();
  QApplication::processEvents();
}

void time_kwic(KwicPage& page, DDir& catalogue, const std::u16string& typed, bool sort) {
  const std::u16string term = normalise_query(typed);
  CatalogueSearchResult result;
  auto t = Clock::now();
  full_text_search(catalogue, term, result);
  const double search_ms = ms_since(t);
  t = Clock::now();
  page.model().set_search(&catalogue, result.lines, term);
  paint(page);
  const double open_ms = ms_since(t);
  std::printf("kwic %s: %lld texts, %lld hits; search %.1f ms; hits in context open (first screen painted) %.1f ms\n",
              to_utf8(typed).c_str(), static_cast<long long>(result.text_count),
              static_cast<long long>(result.hit_count), search_ms, open_ms);
  if (!sort) return;
  for (auto [order, name] : {std::pair{ConcordanceOrder::kLeftContext, "left"},
                             std::pair{ConcordanceOrder::kRightContext, "right"}}) {
    t = Clock::now();
    page.sort_rows(order);
    paint(page);
    std::printf("kwic %s: sort by %s context and paint %.1f ms\n", to_utf8(typed).c_str(), name, ms_since(t));
  }
  page.sort_rows(ConcordanceOrder::kTextOrder);
  // The export of every hit with its context, as the window and the
  // command line write it.
  ReproductionStamp stamp;
  stamp.query = stamp.term = to_utf8(typed);
  stamp.kind = "full";
  stamp.data = data_folder_stamp(catalogue);
  Concordance all(catalogue, result.lines, term);
  t = Clock::now();
  const std::string csv = concordance_csv(catalogue, all, stamp);
  std::printf("kwic %s: export of %zu hits to CSV %.1f ms, %.1f MB\n", to_utf8(typed).c_str(), all.row_count(),
              ms_since(t), csv.size() / 1e6);
}

// The longest part of the corpus, as shown (markup removed, a line per paragraph).
std::u16string largest_part(DDir& catalogue, std::string& name) {
  std::u16string best;
  BookText book;
  for (int b = 0; b < catalogue.book_count(); ++b) {
    if (!book.open_book(folder_of(catalogue.path()), catalogue.book(b)->name())) continue;
    for (int k = 0; k < book.block_count(); ++k) {
      std::u16string text = book.block(k);
      if (text.size() > best.size()) {
        best = std::move(text);
        name = to_utf8(catalogue.book(b)->name()) + " part " + std::to_string(k + 1);
      }
    }
  }
  // One line per paragraph, as the pane lays the part out.
  std::u16string shown;
  for (size_t from = 0; from < best.size();) {
    size_t end = best.find(u"¤^", from);
    if (end == std::u16string::npos) end = best.size();
    shown += shown_text(std::u16string_view(best).substr(from, end - from)).text;
    shown += u'\n';
    from = end + 2;
  }
  return shown;
}

void time_find_in_page(DDir& catalogue) {
  std::string name;
  const std::u16string text = largest_part(catalogue, name);
  QWidget view;
  auto* layout = new QVBoxLayout(&view);
  auto* pane = new QTextEdit(&view);
  pane->setReadOnly(true);
  pane->setPlainText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  auto* bar = new FindBar(pane, &view);
  layout->addWidget(bar);
  layout->addWidget(pane);
  view.resize(900, 700);
  view.show();
  paint(view);
  const auto opened = Clock::now();
  bar->open();
  paint(view);
  std::printf("find in page: largest part %s, %zu characters; Ctrl+F to the open bar %.1f ms\n", name.c_str(),
              text.size(), ms_since(opened));
  // Each keystroke: the field's text changes, the matches are found and
  // highlighted, the pane repainted.
  for (const char16_t* typed : {u"之", u"之所", u"之所以", u"之所", u"之", u"天", u"天下"}) {
    const QString want = QString::fromUtf16(typed);
    const auto t = Clock::now();
    QInputMethodEvent commit;
    if (want.startsWith(bar->field()->text()) && want.size() > bar->field()->text().size()) {
      commit.setCommitString(want.mid(bar->field()->text().size()));
      QCoreApplication::sendEvent(bar->field(), &commit);
    } else {
      bar->field()->setFocus();
      QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
      if (want.size() < bar->field()->text().size()) {
        QCoreApplication::sendEvent(bar->field(), &back);
      } else {
        bar->field()->selectAll();
        commit.setCommitString(want);
        QCoreApplication::sendEvent(bar->field(), &commit);
      }
    }
    const double handled = ms_since(t);
    paint(view);
    std::printf("find in page: \"%s\" -> %s, %zu matches, %.2f ms per keystroke (%.2f ms before the repaint)\n",
                want.toUtf8().constData(), bar->position_text().toUtf8().constData(), bar->find().matches().size(),
                ms_since(t), handled);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string data = "build/release/corpus-data/data";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--data") data = argv[++i];
  if (!fs::exists(data + "/Veltar.sdc")) {
    std::fprintf(stderr, "research_bench: no data folder at %s (scripts/sample-data.sh build/release)\n", data.c_str());
    return 2;
  }
  DDir catalogue;
  if (!catalogue.open(data + "/Veltar.sdc")) return 2;
  std::printf("data: %s, %d lines\n", data.c_str(), catalogue.line_count());

  KwicPage page;
  page.resize(1100, 700);
  page.show();
  paint(page);
  time_kwic(page, catalogue, u"明月", false);
  time_kwic(page, catalogue, u"明月", false);  // texts now in the page cache
  time_kwic(page, catalogue, u"之", true);
  time_kwic(page, catalogue, u"不", true);
  time_find_in_page(catalogue);
  return 0;
}
