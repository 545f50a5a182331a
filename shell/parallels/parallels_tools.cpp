/*
 * Turns the pane's selection, or the whole text on screen, into rows of similar passages for the
 * panel. Both searches take the same path: check the input, get the index and store for the
 * catalogue's path, run ParallelSearch under a wait cursor, build the rows, hand them to the page
 * and bring up the dock. A refusal on the way ends in a message box and leaves the panel's rows as
 * they were. An activated row comes back through the page's signal to open_passage. Positions
 * within a text are counted in units, not in UTF-16 codes, and a text is named by its catalogue
 * line.
 */
#include "shell/parallels/parallels_tools.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>
#include <algorithm>

#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/line_names.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/results/concordance.h"
#include "text/element.h"
#include "corpus/similar/similar_source.h"
#include "corpus/similar/unit_codes.h"
#include "render/fshow.h"
#include "shell/fshow_pane.h"
#include "shell/parallels/parallels_page.h"
#include "shell/research/research_host.h"
#include "shell/script_choice.h"
#include "text/index_unit.h"
#include "text/search_alphabet.h"

namespace corvel {
namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
std::u16string u16(const QString& s) { return s.toStdU16String(); }
QString shown(std::u16string_view s) { return qs(in_display_script(s)); }

// The length the search limits are checked against. A unit comes with a begin and a length, so it
// may span several UTF-16 codes and s.size() would not do.
size_t units_of(std::u16string_view s) {
  size_t n = 0;
  for_each_unit(s, [&](size_t, size_t) { ++n; });
  return n;
}

// One string per unit, in order, so that element q is the q-th unit units_of counts.
std::vector<std::u16string> cut(std::u16string_view s) {
  std::vector<std::u16string> out;
  for_each_unit(s, [&](size_t b, size_t l) { out.emplace_back(s.substr(b, l)); });
  return out;
}

// Where the selection lies in its text: the place of its units nearest to
// where the pane shows it (the units before it, counted from the pane's
// text, which may count a variant's other reading too), else where it
// aligns best.
SelectionPlace place_of(const SearchableTextStore& store, uint32_t text, const std::vector<uint32_t>& query,
                        size_t estimate) {
  SelectionPlace place;
  const std::optional<UnitCodes> units = store.units(text);
  if (!units || query.empty()) return place;
  std::vector<uint32_t> codes;
  copy_codes(*units, 0, units->size(), codes);
  size_t best = SIZE_MAX, best_gap = SIZE_MAX;
  // The bound is written as a sum because the sizes are unsigned: a query longer than the text
  // then gives no round at all, where a subtraction would wrap round.
  for (size_t p = 0; p + query.size() <= codes.size(); ++p) {
    if (!std::equal(query.begin(), query.end(), codes.begin() + static_cast<std::ptrdiff_t>(p))) continue;
    // The smaller is taken from the larger, again because both are unsigned. With an estimate of
    // 40 and whole matches at 12 and 45 the gaps are 28 and 5, so 45 is kept; on a tie the earlier
    // match stays.
    const size_t gap = p > estimate ? p - estimate : estimate - p;
    if (gap < best_gap) {
      best = p;
      best_gap = gap;
    }
  }
  // The end is exclusive: 8 units found at 45 give 45 to 53.
  if (best != SIZE_MAX) return {text, static_cast<uint32_t>(best), static_cast<uint32_t>(best + query.size())};
  // The selection does not occur unit for unit. The span of the best alignment may be longer or
  // shorter than the query, which is why find_for_selection compares the lengths before it uses
  // the place.
  const std::vector<LocalAlignment> aligned = best_local_alignments(query, codes, AlignmentScores{}, 1, 1);
  if (!aligned.empty()) place = {text, aligned[0].text_begin, aligned[0].text_end};
  return place;
}

// The collection a text is in: the nearest book above its line.
QString collection_of(const TLine& line) {
  const TElement* e = &line;
  // Starts at the line itself and stops at the first element of kind 1. The limit of 64 steps ends
  // the walk whatever the parents point to; without such an element the name is empty.
  for (size_t steps = 0; e && steps < 64; ++steps, e = e->parent())
    if (e->kind() == 1) return shown(e->name());
  return {};
}

}  // namespace

ParallelsTools::ParallelsTools(ResearchHost& host, SimilarSource& source)
    : QObject(&host.window()), host_(host), source_(source) {
  dock_ = new QDockWidget(QStringLiteral("相似段落"), &host_.window());
  dock_->setObjectName(QStringLiteral("parallelsBar"));
  page_ = new ParallelsPage(dock_);
  dock_->setWidget(page_);
  QMainWindow& window = host_.window();
  window.addDockWidget(Qt::BottomDockWidgetArea, dock_);
  // With the other bottom panel (the hits in context) as tabs of one area,
  // whichever is shown second: side by side each would get half the width.
  for (QDockWidget* other : window.findChildren<QDockWidget*>()) {
    // findChildren returns dock_ as well, which was added to the same area just above, so it has
    // to be passed over.
    if (other != dock_ && window.dockWidgetArea(other) == Qt::BottomDockWidgetArea) {
      window.tabifyDockWidget(other, dock_);
      break;
    }
  }
  // Stays out of sight until show_dock brings it up with the first answer.
  dock_->hide();
  connect(page_, &ParallelsPage::passage_activated, this, &ParallelsTools::open_passage);
}

ParallelsTools::~ParallelsTools() = default;

// Finds the menu by its object name, so the host's menu bar has to be built before this is called.
// Without a menu of that name nothing is added, the shortcut included.
void ParallelsTools::add_menu_entries() {
  QMenu* menu = host_.window().menuBar()->findChild<QMenu*>(QStringLiteral("researchMenu"));
  if (!menu) return;
  menu->addSeparator();
  auto* selection = new QAction(QStringLiteral("查找相似段落(&S)"), &host_.window());
  selection->setObjectName(QStringLiteral("findParallels"));
  selection->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  selection->setShortcutContext(Qt::WindowShortcut);
  selection->setStatusTip(QStringLiteral("列出全部文獻中與選定文字相似的段落（6至200字）"));
  connect(selection, &QAction::triggered, this, &ParallelsTools::find_for_selection);
  // The window holds the action too, so its shortcut does not hang on the menu alone.
  host_.window().addAction(selection);
  menu->addAction(selection);
  auto* text = new QAction(QStringLiteral("本篇相似段落(&T)"), &host_.window());
  text->setObjectName(QStringLiteral("textParallels"));
  text->setStatusTip(QStringLiteral("本篇每一句在別篇中的相似段落"));
  connect(text, &QAction::triggered, this, &ParallelsTools::find_for_text);
  host_.window().addAction(text);
  menu->addAction(text);
}

// The actions are new ones owned by the menu passed in and go when it goes. They lead to the same
// slots as the menu bar's entries but carry no shortcut: Qt treats one sequence on two active
// actions as ambiguous and triggers neither.
void ParallelsTools::add_to_popup(QMenu& menu) {
  QAction* selection = menu.addAction(QStringLiteral("查找相似段落"));
  selection->setObjectName(QStringLiteral("popupFindParallels"));
  connect(selection, &QAction::triggered, this, &ParallelsTools::find_for_selection);
  QAction* text = menu.addAction(QStringLiteral("本篇相似段落"));
  text->setObjectName(QStringLiteral("popupTextParallels"));
  connect(text, &QAction::triggered, this, &ParallelsTools::find_for_text);
}

// Blocks until the box is closed, so the searches take off the wait cursor before they call it.
void ParallelsTools::refuse(const QString& message) {
  QMessageBox::information(&host_.window(), QStringLiteral("相似段落"), message);
}

void ParallelsTools::show_dock() {
  QMainWindow& window = host_.window();
  // A panel that is already open, floating or docked at another side is left where it is.
  if (!dock_->isVisible() && !dock_->isFloating() && window.dockWidgetArea(dock_) == Qt::BottomDockWidgetArea) {
    // Beside another bottom panel (the hits in context) it would get half
    // the width: it goes behind the panel as a tab of its own, and takes
    // a third of the window's height the first time.
    for (QDockWidget* other : window.findChildren<QDockWidget*>()) {
      // A hidden or floating panel takes no room in the bottom area, so there is no need to share
      // tabs with it.
      if (other == dock_ || !other->isVisible() || other->isFloating() ||
          window.dockWidgetArea(other) != Qt::BottomDockWidgetArea)
        continue;
      window.tabifyDockWidget(other, dock_);
      break;
    }
  }
  dock_->show();
  // Done once, so a height set by hand later is kept; a window 900 high asks for 300. While the
  // dock floats, sized_ stays false and the first docked showing still gets its height.
  if (!sized_ && !dock_->isFloating()) {
    sized_ = true;
    window.resizeDocks({dock_}, {window.height() / 3}, Qt::Vertical);
  }
  // A tabbed dock can be shown and still lie behind its neighbour; raise brings its tab to the
  // front. The list then takes the focus, so the keyboard works on the rows at once.
  dock_->raise();
  page_->list()->setFocus(Qt::OtherFocusReason);
}

void ParallelsTools::open_passage(int line, const FoundSpan& span) {
  host_.show_text();
  host_.navigation().open_line_with_spans(line, {span});
  host_.update_command_ui();
}

void ParallelsTools::find_for_selection() {
  DirBase* catalogue = host_.current_catalogue();
  FShow& pane = host_.reading_pane().show();
  const int text = host_.navigation().target_line();
  if (!catalogue || text < 0 || !pane.textCursor().hasSelection()) {
    refuse(QStringLiteral("請先在閱讀區選定一段文字（6至200字），再查找相似段落"));
    return;
  }
  // The limits are checked on the normalised text, since that is what is searched, not on the raw
  // selection.
  const std::u16string normalised = normalise_query(u16(pane.selected_plain_text()));
  if (const std::u16string problem = selection_problem(units_of(normalised)); !problem.empty()) {
    refuse(qs(problem));
    return;
  }
  // The index and store must be those of this catalogue: the text numbers in the answer are used
  // below as its line numbers.
  const SimilarSource::Ready ready = source_.for_catalogue(catalogue->path());
  if (!ready.usable()) {
    refuse(qs(ready.problem));
    return;
  }
  const std::vector<uint32_t> query = query_codes(*ready.store, cut(normalised));
  // Cut at the selection's start, then normalised and counted like the query, so that the estimate
  // is in the same units as the positions place_of compares it with.
  const QString before = pane.document()->toPlainText().left(pane.textCursor().selectionStart());
  const SelectionPlace place =
      place_of(*ready.store, static_cast<uint32_t>(text), query, units_of(normalise_query(u16(before))));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ParallelSearch search(*ready.index, *ready.store);
  // Kept in the member because the columns below are compared through last_.query. It replaces the
  // earlier answer even when the search fails.
  last_ = search.find(normalised, place);
  QApplication::restoreOverrideCursor();
  if (last_.status != ParallelStatus::kOk) {
    refuse(qs(last_.message));
    return;
  }
  // The selection's own characters where it was found whole, else as searched.
  const SearchableText own(host_.navigation().part_text());
  const std::vector<std::u16string> folded = cut(normalised);
  // selection_unit adds q to the place's begin, so the place must have exactly one unit per query
  // unit and must end within the text on screen. Otherwise the normalised units are shown.
  const bool whole = place.text != SelectionPlace::kNoText && place.end - place.begin == query.size() &&
                     place.end <= own.unit_count();
  auto selection_unit = [&](size_t q) {
    return whole ? std::u16string(own.unit(place.begin + q)) : folded[q];
  };
  LineTextReader reader(*catalogue);
  std::vector<ParallelsPage::PassageRow> rows;
  std::vector<uint32_t> texts;
  for (const Parallel& p : last_.parallels) {
    const TLine* line = catalogue->line(static_cast<int>(p.text));
    // Skipped texts are in neither rows nor texts, so the caption's counts agree with the list.
    if (!line) continue;
    const SearchableText other(reader.text(static_cast<int>(p.text)));
    const std::optional<UnitCodes> codes = ready.store->units(p.text);
    ParallelsPage::PassageRow row;
    row.score = p.alignment.score;
    row.title = shown(plain_text_title(*catalogue, *line));
    row.author = shown(line_attribution(*catalogue, *line).author);
    row.collection = collection_of(*line);
    // The verse line of the body it begins in, counted from the body's first.
    const uint32_t at = p.alignment.text_begin;
    if (at < other.body_start()) {
      row.where = at < other.title_end() ? QStringLiteral("標題") : QStringLiteral("著者行");
    } else {
      // Counts the line starts from the body's first up to the passage. With starts 0, 5, 8, 15,
      // 22 and a body from 8, a passage at 17 has body at 8 and after at 22, two entries on, so it
      // is 第2句.
      const auto& starts = other.line_starts();
      const auto body = std::lower_bound(starts.begin(), starts.end(), other.body_start());
      const auto after = std::upper_bound(starts.begin(), starts.end(), at);
      row.where = QStringLiteral("第%1句").arg(std::max<std::ptrdiff_t>(after - body, 1));
    }
    row.same_text = p.same_text;
    std::vector<AlignedColumn> columns;
    for (const AlignedPair& c : p.alignment.columns) {
      AlignedColumn column;
      // A negative index is a gap, and its half of the column stays empty.
      if (c.query_at >= 0) column.above = shown(selection_unit(static_cast<size_t>(c.query_at)));
      if (c.text_at >= 0 && static_cast<size_t>(c.text_at) < other.unit_count())
        column.below = shown(other.unit(static_cast<size_t>(c.text_at)));
      // Compared by code and not by the characters shown, so two forms with one code are not
      // marked. A gap differs, and so does each column when the store has no units for the text.
      column.differs = c.query_at < 0 || c.text_at < 0 || !codes ||
                       last_.query[static_cast<size_t>(c.query_at)] != (*codes)[static_cast<size_t>(c.text_at)];
      columns.push_back(std::move(column));
    }
    row.alignment = alignment_html(columns);
    // The row carries its own target, so open_passage needs no look into last_.
    row.passage = {static_cast<int>(p.text), passage_of(p.alignment, last_.query, *ready.store, p.text)};
    rows.push_back(std::move(row));
    texts.push_back(p.text);
  }
  // unique drops equal neighbours, hence the sort. Passages in texts 7, 3 and 7 count as 3處 in 2篇.
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  QString selected;
  for (size_t q = 0; q < query.size(); ++q) selected += shown(selection_unit(q));
  const QString caption =
      QStringLiteral("「%1」（%2字）的相似段落：%3處，%4篇（分數至少%5：同字+2，異字、缺字或多字−2）")
          .arg(selected)
          .arg(query.size())
          .arg(rows.size())
          .arg(texts.size())
          .arg(kDefaultParallelScore);
  // Moves rows away, so the caption, which reads their number, has to be built first.
  page_->show_passages(caption, std::move(rows));
  show_dock();
}

// Needs an open text but no selection. The answer stays local, so last_answer() still gives that
// of the last selection.
void ParallelsTools::find_for_text() {
  DirBase* catalogue = host_.current_catalogue();
  const int text = host_.navigation().target_line();
  const TLine* text_line = catalogue ? catalogue->line(text) : nullptr;
  if (!text_line) {
    refuse(QStringLiteral("請先打開一篇"));
    return;
  }
  const SimilarSource::Ready ready = source_.for_catalogue(catalogue->path());
  if (!ready.usable()) {
    refuse(qs(ready.problem));
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ParallelSearch search(*ready.index, *ready.store);
  const TextParallelsAnswer answer = search.of_text(static_cast<uint32_t>(text));
  QApplication::restoreOverrideCursor();
  if (answer.status != ParallelStatus::kOk) {
    refuse(qs(answer.message));
    return;
  }
  const SearchableText own(host_.navigation().part_text());
  std::vector<ParallelsPage::LineRow> lines;
  size_t sharing = 0;
  std::vector<uint32_t> texts;
  for (const LineParallels& l : answer.lines) {
    // The lines of the body: the title and the author line are shared by
    // every copy of the text and say nothing of where it was quoted.
    if (l.begin < own.body_start()) continue;
    ParallelsPage::LineRow row;
    // The line's positions come from the store's text and its characters from the text on screen,
    // so the end of either stops the loop.
    for (uint32_t p = l.begin; p < l.end && p < own.unit_count(); ++p) row.text += shown(own.unit(p));
    for (const SharedText& t : l.texts) {
      const TLine* line = catalogue->line(static_cast<int>(t.text));
      if (!line) continue;
      row.texts.push_back({t.best_score, shown(plain_text_title(*catalogue, *line)),
                           shown(line_attribution(*catalogue, *line).author), collection_of(*line),
                           static_cast<int>(t.shared_lines), t.same_text, {static_cast<int>(t.text), t.passage}});
      texts.push_back(t.text);
    }
    // A line left without texts still gets its row: the caption's %2 counts the rows, %3 those
    // with at least one text.
    sharing += row.texts.empty() ? 0 : 1;
    lines.push_back(std::move(row));
  }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  const QString caption = QStringLiteral("「%1」本篇相似段落：%2句中%3句在別篇有相似段落，共%4篇（分數至少%5）")
                              .arg(shown(plain_text_title(*catalogue, *text_line)))
                              .arg(lines.size())
                              .arg(sharing)
                              .arg(texts.size())
                              .arg(kDefaultParallelScore);
  page_->show_lines(caption, std::move(lines));
  show_dock();
}

}  // namespace corvel
