/*
 * Turns a catalogue line, a step through the corpus or a choice of hit into what the view shows.
 * show_part and open_catalogue_line both settle the target line, let open_text change the book
 * file if needed, and end in display_part, which reads the part, finds its hits, has the view draw
 * it and then brings the tree into line. Texts, parts and lines count from 0 here, the catalogue's
 * part numbers from 1. A catalogue must be set before a part can be opened.
 */
#include "shell/navigation_model.h"

#include "corpus/similar/similar_hits.h"

#include <algorithm>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "text/decimal.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {

namespace {
std::string file_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

NavigationModel::NavigationModel(NavigationView& view) : view_(view) {}

void NavigationModel::set_catalogue(DirBase* catalogue) {
  catalogue_ = catalogue;
  book_.close();
  current_text_ = current_part_ = target_line_ = -1;
  // An index of the old catalogue means nothing in the new one; kept, it could make
  // synchronise_tree take a new line for one already selected.
  last_synchronised_line_ = -1;
  part_text_.clear();
}

void NavigationModel::set_author_directory(DirBase* directory) { author_directory_ = directory; }

std::string NavigationModel::data_folder() const { return catalogue_ ? folder_of(catalogue_->path()) : std::string(); }

// True means that t is a text of the catalogue, not that its file opened. A failure leaves book_
// closed and the reason in book_problem_, so that the callers still reach display_part, which
// shows it.
bool NavigationModel::open_text(int t) {
  if (!catalogue_ || t < 0 || t >= catalogue_->book_count()) return false;
  current_text_ = t;
  const std::u16string& name = catalogue_->book(t)->name();
  if (!book_.is_open() || book_.book_name() != name) {
    book_.close();
    book_problem_.clear();
    const std::string file = book_text_file(data_folder(), name);
    if (!book_.open_book(data_folder(), name)) {
      book_problem_ = from_utf8(file_name_of(file) + "：" + book_.open_error());
    } else if (book_check_) {
      // A file of another build opens as well as its own would: the
      // caller's check tells them apart.
      if (const std::string problem = book_check_(book_.path()); !problem.empty()) {
        book_.close();
        book_problem_ = from_utf8(problem);
      }
    }
    picture_folder_ = name + u"pic";
  }
  return true;
}

std::u16string NavigationModel::why_not_shown(int k) const {
  if (!book_.is_open()) return book_problem_;
  const std::u16string file = from_utf8(file_name_of(book_.path()));
  if (k < 0 || k >= book_.block_count())
    return file + u"：沒有第 " + from_utf8(std::to_string(k + 1)) + u" 段（只有 " +
           from_utf8(std::to_string(book_.block_count())) + u" 段）";
  // A block that was there at the open but cannot be read now: the file
  // was cut short since.
  return file + u"：第 " + from_utf8(std::to_string(k + 1)) + u" 段讀不出來（檔案在開啟後被改動了）";
}

void NavigationModel::show_part(int t, int k) {
  if (t < 0 || !open_text(t)) return;
  // The last part is known only once open_text has changed the book: with 12 parts -1 becomes 11.
  // With no book open it stays -1, and display_part reports why.
  if (k < 0) k = part_count() - 1;
  TLine* line = catalogue_->find_line_by_number(t, k + 1);
  target_line_ = line ? line->index() : -1;
  display_part(k);
}

void NavigationModel::open_catalogue_line(int index) {
  if (!catalogue_) return;
  TLine* line = catalogue_->line(index);
  // Each step goes one level down, so a catalogue can need no more steps
  // than it has lines; that also bounds a corrupt, circular one.
  for (int steps = 0; line && steps <= catalogue_->line_count(); ++steps) {
    // A part number of 1 or more ends the descent, so a column holding 3 stops here and part 2 is
    // shown below. Otherwise the search goes on in the first child.
    if (decimal_int(DirBase::column_value(*line, 2)) - 1 >= 0) break;
    TElement* first = line->child_count() > 0 ? line->child(0) : nullptr;
    line = first && first->kind() == kLineKind ? static_cast<TLine*>(first) : nullptr;
  }
  if (!line) return;
  TBook* book = enclosing_book(line);
  if (!book) return;
  target_line_ = line->index();
  int k = decimal_int(DirBase::column_value(*line, 2)) - 1;
  if (!open_text(book->index())) return;
  display_part(k);
}

void NavigationModel::select_line(ListKind kind, int directory, int line) {
  hits_.active = false;
  given_spans_.clear();
  given_line_ = -1;
  if (directory == 1 && author_directory_) {
    through_author_directory_ = true;
    if (line < 0 || line >= author_directory_->line_count()) return;
    // Column 2 of the author directory is read as a catalogue line index, without the 1 taken off
    // a part number.
    open_catalogue_line(decimal_int(author_directory_->column_value(line, 2)));
    return;
  }
  if (kind == kFromFullTextResults) hits_.active = true;
  open_catalogue_line(line);
}

void NavigationModel::open_line_with_spans(int line, std::vector<FoundSpan> spans) {
  given_spans_ = std::move(spans);
  given_line_ = line;
  hits_.active = true;
  open_catalogue_line(line);
}

void NavigationModel::display_part(int k) {
  current_part_ = k;
  part_text_.clear();
  if (k >= 0) part_text_ = book_.block(k);
  // An empty part_text_ can mean a failed read or a part that really is empty. Only the first is
  // reported; for the second the view is asked for neither a message nor a rendering.
  if (part_text_.empty() && (!book_.is_open() || k < 0 || k >= book_.block_count() || !book_.block_is_empty(k))) {
    // Nothing to show, and not because the text is empty: the reader is told
    // why instead of facing a blank pane.
    view_.show_unreadable(why_not_shown(k));
  } else if (!part_text_.empty()) {
    view_.reset_start_line();
    hits_.hits.clear();
    if (hits_.active) {
      // The first source that applies supplies the hits, the plain term coming last. Given spans
      // count only while their line is the target, so stepping to another line falls back to the
      // last search, and coming back restores them.
      if (!given_spans_.empty() && given_line_ == target_line_) {
        hits_.hits = hit_records(SearchableText(part_text_, SearchableText::Detail::kUnitsOnly), given_spans_);
      } else if (hits_.finder) {
        // A query's hits are its spans, found in the text as the search
        // counted them.
        hits_.hits = locate_hits(SearchableText(part_text_), *hits_.finder);
      } else if (hits_.similar) {
        const SearchableText text(part_text_, SearchableText::Detail::kUnitsOnly);
        hits_.hits = hit_records(text, similar_spans(text, hits_.term, {hits_.max_differences, hits_.indels}));
      } else if (hits_.search_reading != 0) {
        hits_.hits = locate_hits_in_reading(part_text_, hits_.term, hits_.search_reading);
      } else if (!hits_.forms.empty()) {
        hits_.hits = locate_hits(SearchableText(part_text_), hits_.forms);
      } else {
        hits_.hits = locate_hits(part_text_, hits_.term);
      }
      hits_.current = 0;
    }
    render();
  }
  synchronise_tree();
  // Both flags hold for one display, so they are cleared only after synchronise_tree has read the
  // first.
  requested_by_tree_ = false;
  through_author_directory_ = false;
}

void NavigationModel::store_hit_positions(const std::vector<int32_t>& positions) {
  for (size_t i = 0; i < hits_.hits.size(); ++i) hits_.hits[i].display_position = i < positions.size() ? positions[i] : -1;
}

void NavigationModel::render() {
  // The positions are stored before the current hit's is read, as each rendering gives them anew.
  // With no hit, or one that was not placed, -1 scrolls to the top.
  store_hit_positions(view_.render_part(part_text_));
  int position = -1;
  if (hits_.active && hits_.current < hits_.hits.size() && hits_.hits[hits_.current].display_position >= 0) {
    position = hits_.hits[hits_.current].display_position;
  }
  view_.scroll_to_position(position);
}

void NavigationModel::synchronise_tree() {
  if (!requested_by_tree_ && target_line_ != last_synchronised_line_ && catalogue_) {
    std::vector<const TElement*> chain;
    const TElement* e = catalogue_->line(target_line_);
    // Links are acyclic after loading; the bound is a backstop.
    for (size_t steps = 0; e && steps < 1u << 20; ++steps, e = e->parent()) chain.push_back(e);
    // chain runs from the line up to its root, so walking it backwards selects the outer elements
    // first and the line itself last.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) view_.select_tree_element((*it)->kind(), (*it)->index());
  }
  // Noted even when the tree made the request, so that showing this line again does not select it
  // once more.
  last_synchronised_line_ = target_line_;
}

// ---- stepping through the corpus ----

bool NavigationModel::can_first() const {
  if (!catalogue_ || part_count() < 1 || catalogue_->book_count() < 1) return false;
  return book_.book_name() != catalogue_->book(0)->name() || current_part_ > 0;
}

bool NavigationModel::can_next() const {
  if (!catalogue_ || part_count() < 1 || catalogue_->book_count() < 1) return false;
  return book_.book_name() != catalogue_->book(catalogue_->book_count() - 1)->name() ||
         current_part_ < part_count() - 1;
}

void NavigationModel::first() {
  if (catalogue_) show_part(0, 0);
}

void NavigationModel::previous() {
  if (!catalogue_) return;
  if (current_part_ - 1 >= 0) {
    show_part(current_text_, current_part_ - 1);
  } else if (current_text_ > 0) {
    // From part 0 of text 4 the step leads to the last part of text 3, asked for as -1.
    show_part(current_text_ - 1, -1);
  }
}

void NavigationModel::next() {
  if (!catalogue_) return;
  // With no book open part_count is 0, so the step goes on to the next text and a book that cannot
  // be shown does not hold the reader up.
  if (current_part_ + 1 < part_count()) {
    show_part(current_text_, current_part_ + 1);
  } else if (current_text_ + 1 < catalogue_->book_count()) {
    show_part(current_text_ + 1, 0);
  }
}

void NavigationModel::last() {
  if (catalogue_) show_part(catalogue_->book_count() - 1, -1);
}

// ---- stepping through the hits ----

bool NavigationModel::can_next_hit() const {
  // Adding 1 to the index, instead of taking 1 from the size, keeps an empty list from wrapping
  // round.
  return hits_.active && static_cast<size_t>(hits_.current) + 1 < hits_.hits.size();
}

bool NavigationModel::can_previous_hit() const {
  return hits_.active && hits_.current > 0 && hits_.current <= hits_.hits.size();
}

void NavigationModel::next_hit() {
  if (!can_next_hit()) return;
  ++hits_.current;
  render();
}

void NavigationModel::previous_hit() {
  if (!can_previous_hit()) return;
  --hits_.current;
  render();
}

void NavigationModel::go_to_hit(uint32_t index) {
  // display_part clears the hits only for a part with text, so after an unreadable part the list
  // may still be an earlier one's; the test of part_text_ refuses it.
  if (!hits_.active || index >= hits_.hits.size() || part_text_.empty()) return;
  hits_.current = index;
  render();
}

}  // namespace corvel
