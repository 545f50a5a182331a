/*
 * Creates the catalogue tree, two grids, author browser and search bar, and routes what happens in
 * them. A chosen line goes to the navigation model and the host is told afterwards; a search goes
 * to the controller, which answers through the private SearchView overrides that fill the result
 * grid or show a message. The grids and the author filter hold bare line pointers into the
 * directories, so close_directories has to run before those are destroyed. Column widths are read
 * back from a grid before it is refilled, since the new rows may belong to another kind.
 */
#include "shell/browse/browse_panels.h"

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "corpus/catalogue/dir_base.h"
#include "corpus/results/concordance.h"
#include "corpus/results/hit_context.h"
#include "shell/device_fonts.h"
#include "shell/grid/book_list_ctrl.h"
#include "shell/grid/grid_rows.h"
#include "shell/navigation_model.h"
#include "shell/search/dlg_author_sel.h"
#include "shell/search/query_error_tip.h"
#include "shell/search/search_combo.h"
#include "shell/tree/chapter_tree_ctrl.h"

namespace corvel {

// Members are initialised in the order of their declaration, and search_ is declared before
// scope_button_, whose constructor takes search_.scope(). Moving the declarations would hand the
// button a scope that does not exist yet.
BrowsePanels::BrowsePanels(NavigationModel& navigation, BrowseHost& host, QObject* parent)
    : QObject(parent),
      navigation_(navigation),
      host_(host),
      search_(navigation.hits(), *this),
      tree_(new TChapterTreeCtrl),
      title_author_(new TViewGridList),
      results_(new TViewGridList),
      kind_combo_(new SearchKindCombo),
      term_combo_(new SearchCombo),
      options_(new SearchOptionsBar),
      author_browser_(new CDlgAuthorSel),
      scope_button_(new ScopeButton(search_.scope())),
      result_page_(new QWidget) {
  result_page_->setObjectName(QStringLiteral("result_page"));
  auto* page_layout = new QVBoxLayout(result_page_);
  page_layout->setContentsMargins(0, 0, 0, 0);
  page_layout->setSpacing(0);
  page_layout->addWidget(results_);
  scope_button_->set_sources(
      [this]() -> std::optional<ScopeTerm> {
        // The tree's current item: a part or book as itself, a line with
        // the lines under it; the top item is the whole catalogue.
        const QModelIndex current = tree_->currentIndex();
        if (!current.isValid() || !tree_->directory()) return std::nullopt;
        // The item data packs the kind into the top 8 bits and the index into the low 24:
        // 0x02000005 is kind 2, index 5.
        const uint32_t data = CSddTreeCtrl::item_data(current);
        ScopeTerm t;
        const int kind = static_cast<int>(data >> 24), index = static_cast<int>(data & 0xFFFFFF);
        if (kind == kLineKind) {
          t.kind = ScopeKind::kLine;
          t.line = index;
        } else if ((kind == kPartKind && index > 0) || kind == kBookKind) {
          // A part with index 0 does not get here; it falls through to the last branch and offers
          // no term.
          t.kind = ScopeKind::kCollection;
          t.element = {kind, index};
        } else {
          return std::nullopt;
        }
        return t;
      },
      [this]() -> std::optional<ScopeTerm> {
        const QTableWidgetItem* item = author_browser_->author_list()->currentItem();
        if (!item || item->text().isEmpty()) return std::nullopt;
        ScopeTerm t;
        t.kind = ScopeKind::kAuthor;
        t.name = item->text().toStdU16String();
        return t;
      });
  connect(scope_button_, &ScopeButton::scope_changed, this, &BrowsePanels::on_scope_changed);
  tree_->setObjectName(QStringLiteral("catalogue_tree"));
  tree_->setAccessibleName(QStringLiteral("目錄樹表"));
  title_author_->setObjectName(QStringLiteral("title_author_grid"));
  title_author_->setAccessibleName(QStringLiteral("經名-著者表"));
  title_author_->set_sorts_on_header_click(true);
  results_->setObjectName(QStringLiteral("result_grid"));
  results_->setAccessibleName(QStringLiteral("檢索結果"));
  results_->set_sorts_on_header_click(false);

  connect(tree_, &TChapterTreeCtrl::line_requested, this, [this](int line) {
    // The hits are switched off and the request marked as the tree's before the line is opened, so
    // that open_catalogue_line already sees both. The host comes last because it refreshes what
    // depends on the opened text.
    navigation_.hits().active = false;
    navigation_.set_requested_by_tree();
    navigation_.open_catalogue_line(line);
    host_.line_opened();
  });
  // Both grids share these handlers; on_row_activated tells them apart by the kind it receives.
  for (TViewGridList* grid : {title_author_.data(), results_.data()}) {
    connect(grid, &CBookListCtrl::row_activated, this, &BrowsePanels::on_row_activated);
    connect(grid, &CBookListCtrl::filled, this, [this] { host_.grid_filled(); });
    connect(grid, &CBookListCtrl::volume_chosen, this, [this](TLine* line, int v) { host_.open_volume(line, v); });
    connect(grid, &CBookListCtrl::edition_requested, this,
            [this](int edition, TLine* line) { host_.open_edition(edition, line); });
  }
  connect(tree_, &CSddTreeCtrl::edition_requested, this, [this](int edition, int kind, int index) {
    DirBase* dir = tree_->directory();
    // Only lines open a scan.
    if (dir && kind == kLineKind) host_.open_edition(edition, dir->line(index));
  });
  connect(term_combo_, &SearchCombo::enter_pressed, this, &BrowsePanels::on_enter);
  connect(options_, &SearchOptionsBar::optionsChanged, this,
          [this] { search_.set_full_text_options(options_->options()); });
  connect(kind_combo_, &QComboBox::currentIndexChanged, options_, &SearchOptionsBar::set_kind);
  connect(author_browser_, &CDlgAuthorSel::lines_chosen, this, &BrowsePanels::filter_title_author_grid);
  // The query language's summary is the box's tool tip while 組合檢索 is
  // chosen; an edit puts a refusal's tip away.
  connect(kind_combo_, &QComboBox::currentIndexChanged, this, [this] {
    term_combo_->setToolTip(kind_combo_->current_kind() == kQuerySearch
                                ? QString::fromStdU16String(query_language_summary())
                                : QString());
  });
  // textEdited comes only from the user's typing. Text set by the program, as in search_for_text,
  // does not pass through here.
  connect(term_combo_->lineEdit(), &QLineEdit::textEdited, this, [this] { clear_query_error(); });
}

BrowsePanels::~BrowsePanels() {
  // A widget that has already been destroyed reads as null here, and one with a parent is left to
  // that parent. results_ has result_page_ as its parent, so it is skipped and goes with the page.
  // The array holds plain pointers, so the page must stay after results_: deleting it first would
  // leave results_ dangling when its parent is tested.
  const std::array<QWidget*, 9> widgets{tree_,           title_author_,  results_,    kind_combo_, term_combo_,
                                        options_,        author_browser_, scope_button_, result_page_};
  for (QWidget* w : widgets)
    if (w && !w->parent()) delete w;
}

// Null is accepted and means no catalogue. The tree is filled last because filling it can open a
// line at once, and that goes through navigation_, which must already hold the new catalogue.
void BrowsePanels::open_catalogue(DirBase* catalogue) {
  navigation_.set_catalogue(catalogue);
  search_.set_catalogue(catalogue);
  // A scope names the catalogue it was chosen in: another one starts from 全部.
  search_.scope().clear();
  // The scope needs both directories, so each open function passes its own new one and takes the
  // other from the navigation model. Either may therefore be opened or replaced alone.
  search_.scope().set_catalogues(catalogue, navigation_.author_directory());
  scope_button_->set_corpus(catalogue);
  scope_button_->refresh();
  tree_->set_directory(catalogue);
  tree_->fill();
}

void BrowsePanels::open_author_directory(DirBase* directory) {
  navigation_.set_author_directory(directory);
  search_.set_author_directory(directory);
  search_.scope().set_catalogues(navigation_.catalogue(), directory);
  if (!directory) {
    // Only the author browser is emptied here. The title-author grid keeps its rows, which is why
    // close_directories resets the grids itself before passing null.
    author_browser_->fill_author_browser(0, nullptr, nullptr);
    return;
  }
  title_author_->fill_title_author_list(directory, widths_.title_author, directory->top());
  title_author_->set_kind(kTitleAuthorList);
  host_.activate_title_author_page();
  author_browser_->fill_author_browser(directory->years_mode(), &directory->author_table(),
                                       &directory->author_aliases());
}

// Run this while the directories still exist. It does not save column widths: store_column_widths
// must come first if they are to be kept, as an emptied result grid no longer yields any.
void BrowsePanels::close_directories() {
  search_.forget_results();
  search_.similar_source().forget();
  author_filter_.clear();
  for (TViewGridList* grid : {title_author_.data(), results_.data()}) {
    BookListModel* model = grid->list_model();
    model->reset(model->kind(), nullptr, {}, {});
  }
  open_author_directory(nullptr);
  open_catalogue(nullptr);
}

void BrowsePanels::run_search() {
  const std::u16string typed = term_combo_->currentText().toStdU16String();
  search_.run(typed, kind_combo_->current_kind());
  // Read back after the run, so that the list shows the history as the controller now has it.
  term_combo_->set_history(search_.history());
}

void BrowsePanels::add_above_results(QWidget* bar) {
  auto* layout = static_cast<QVBoxLayout*>(result_page_->layout());
  // The grid stays the last item. With the grid alone the count is 1 and the first bar goes in at
  // 0; the second goes in at 1, between that bar and the grid.
  layout->insertWidget(layout->count() - 1, bar);
}

void BrowsePanels::on_scope_changed() {
  // A result on screen is searched again in the new scope; before any
  // search the scope waits for the first.
  if (search_.result_serial() == 0 || term_combo_->currentText().trimmed().isEmpty()) return;
  // The host goes first so that its command's enable rule applies; the panels search by themselves
  // only when it returns false.
  if (!host_.run_search_command()) run_search();
}

void BrowsePanels::restore_search_history(std::vector<std::u16string> history) {
  search_.set_history(std::move(history));
  term_combo_->set_history(search_.history());
}

void BrowsePanels::on_enter() {
  if (!host_.run_search_command()) run_search();
}

// run_search reads the term and the kind from the combos, so both must be set before it is called.
// The host's search command is not asked.
void BrowsePanels::search_for_text(const QString& term) {
  term_combo_->setEditText(term);
  kind_combo_->set_current_kind(kFullTextSearch);
  run_search();
}

void BrowsePanels::search_for_variants(const QString& term) {
  FullTextOptions o = options_->options();
  o.variant_chars = true;
  options_->set_options(o);
  // Handed to the controller directly, so the search that follows does not depend on set_options
  // sending optionsChanged. The option stays chosen for later searches.
  search_.set_full_text_options(o);
  search_for_text(term);
}

void BrowsePanels::show_message(std::u16string_view text) {
  // A string view need not end in a null character, so the length is passed along.
  host_.show_message(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

void BrowsePanels::save_result_widths() {
  const int shown = results_->kind();
  // Result kinds count from 1 and the lists from 0, so kind 2 is kept in list 1. The range test
  // keeps other kinds out of the array, and an empty grid leaves the remembered widths alone.
  if (shown >= kFullTextResults && shown <= kAuthorResults && results_->row_count() > 0)
    widths_.results[static_cast<size_t>(shown - 1)] = results_->column_widths();
}

void BrowsePanels::store_column_widths() {
  save_result_widths();
  if (title_author_->list_model()->columnCount() > 0) widths_.title_author = title_author_->column_widths();
}

void BrowsePanels::show_results(const SearchResults& r) {
  // Must come before fill_results, which replaces the kind and columns that these widths belong
  // to.
  save_result_widths();
  std::vector<std::u16string> headers = r.info->headers;
  headers.insert(headers.end(), r.extra_headers.begin(), r.extra_headers.end());
  // The kinds that list as another's (相似檢索 as a full-text result)
  // share its column widths.
  results_->fill_results(r.info->grid_kind, headers, r.title_row,
                         widths_.results[static_cast<size_t>(r.info->grid_kind - 1)], r.directory, *r.hits,
                         static_cast<int>(r.extra_headers.size()), r.extra_cell, r.info->name);
  mark_heading_hits(r);
  host_.activate_results_page();
}

// A full-text result row says how many of its hits lie in the title and
// the author line, as the hits in context mark them: the text is read when
// the row is first drawn (a screenful of texts, not the whole result). The
// other kinds listed as full-text results (similar places, passages) find no
// phrase of the term and stay unmarked.
void BrowsePanels::mark_heading_hits(const SearchResults& r) {
  const HitState& hits = navigation_.hits();
  if (r.kind != kFullTextSearch || r.info->grid_kind != kFullTextResults || !r.directory || hits.similar ||
      hits.term.empty())
    return;
  // The callback runs later, when rows are drawn, so it shares ownership of the reader and keeps
  // its own copies of the term and forms; the navigation model's hit state may have changed by
  // then.
  auto reader = std::make_shared<LineTextReader>(*r.directory);
  BookListModel* model = results_->list_model();
  model->set_heading_hits(kResultHitsColumn, [model, reader, term = hits.term, forms = hits.forms](int row) {
    BookListModel::HeadingHits found;
    const TLine* line = model->line_at(row);
    if (!line) return found;
    const std::u16string stored = reader->text(line->index());
    // When there are forms they are looked for in place of the term, not in addition to it.
    const std::vector<HitContext> contexts = forms.empty() ? hit_contexts(stored, term, 0) : hit_contexts(stored, forms, 0);
    for (const HitContext& c : contexts) {
      // Hits elsewhere in the text are not counted: two in the title, one in the byline and five
      // in the body give title 2, byline 1.
      if (c.place == TextPlace::kTitle) ++found.title;
      if (c.place == TextPlace::kByline) ++found.byline;
    }
    return found;
  });
}

void BrowsePanels::reset_result_row() { results_->set_current_row_line(-1); }

void BrowsePanels::show_query_error(std::u16string_view, const QueryError& error) {
  // Under the box once it stands in a window.
  if (!term_combo_ || !term_combo_->window() || term_combo_->window() == term_combo_) return;
  if (!query_error_) query_error_ = new QueryErrorTip(term_combo_);
  query_error_->show_error(static_cast<int>(error.position), static_cast<int>(error.length),
                           QString::fromStdU16String(error.message));
}

void BrowsePanels::clear_query_error() {
  if (query_error_) query_error_->dismiss();
}

void BrowsePanels::filter_title_author_grid(const std::vector<TLine*>& lines) {
  DirBase* directory = navigation_.author_directory();
  author_filter_ = lines;
  // An empty choice clears the stored filter but leaves the grid's present rows as they are.
  if (author_filter_.empty() || !directory) return;
  if (title_author_->row_count() > 0) widths_.title_author = title_author_->column_widths();
  title_author_->fill_filtered_title_author_list(directory, widths_.title_author, author_filter_);
  title_author_->set_kind(kTitleAuthorList);
  host_.activate_title_author_page();
}

void BrowsePanels::on_row_activated(int kind, DirBase* directory, int line) {
  // 1 stands for the author directory and 0 for anything else, a null directory included.
  const int directory_index = directory && directory == navigation_.author_directory() ? 1 : 0;
  const auto from = kind == kTitleAuthorList   ? NavigationModel::kFromTitleAuthorList
                    : kind == kFullTextResults ? NavigationModel::kFromFullTextResults
                                               : NavigationModel::kFromOtherResults;
  navigation_.select_line(from, directory_index, line);
  host_.line_opened();
}

void BrowsePanels::apply_catalogue_font(const QFont& font, const QColor& text, const QColor& background) {
  author_browser_->apply_catalogue_font(font, text, background);
  // The element type is spelled out because the tree and the grids are held in different pointer
  // types, from which a bare braced list could not deduce one.
  for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{tree_, title_author_, results_}) {
    view->setFont(font);
    view->setPalette(catalogue_palette(text, background));
  }
}

}  // namespace corvel
