/*
 * Loads a catalogue, answers lookups in it and keeps a flag and a value for its texts. open()
 * starts from clear(), maps and reads the file, links the records and last applies the selection
 * handed over before. A failed open clears again and leaves only the error text. Selection is kept
 * by line index but handed over by text position, and for_each_text gives that order to both
 * collecting and applying.
 */
#include "corpus/catalogue/dir_base.h"

#include <algorithm>
#include <climits>

#include "text/decimal.h"
#include "text/file_reader.h"

namespace corvel {

DirBase::DirBase() = default;

// Left to member destruction, line_block_ would go before the books and parts; clear() drops the
// links while every element still exists.
DirBase::~DirBase() { clear(); }

void DirBase::clear() {
  // Every element goes at once, so links are dropped rather than undone one
  // by one (which would cost a search of each parent's child list).
  for (auto& p : parts_) p->drop_links();
  for (auto& b : books_) b->drop_links();
  for (auto& l : lines_) l->drop_links();
  // Author entries point at lines: forget them before the lines go.
  author_table_.dynasties.clear();
  author_aliases_.rebuild(author_table_);
  parts_.clear();
  books_.clear();
  lines_.clear();
  lines_linked_ = false;
  link_damage_count_ = 0;
  first_link_damage_.clear();
  pending_hit_counts().clear();
  // The lines go before the mapping, because their stored values may be views into it.
  line_block_.reset();
  mapped_file_.close();
  path_.clear();
  open_error_.clear();
  refused_indexes_.clear();
  name_.clear();
  version_ = 0;
  years_mode_ = author_mode_ = part_mode_ = kind_ = three_texts_ = 0;
  dictionary_book_ = step_page_ = page_continue_ = 0;
  columns_.clear();
  page_column_ = author_column_ = title_column_ = scan_column_ = number_column_ = body_column_ = -1;
  keep_settings_ = false;
  text_store_.close();
  second_text_store_.close();
  third_text_store_.close();
  plain_book_count_ = 0;
  text_selected_.clear();
  text_values_.clear();
}

bool DirBase::open(const std::string& path) {
  clear();
  path_ = path;
  BufferedFileReader reader;
  // Without a mapping the lines copy their values as they are read, and
  // the file is read through the reader's window.
  if (!mapped_file_.open(path)) mapped_file_.close();
  const std::span<const uint8_t> mapping(mapped_file_.data(), mapped_file_.data() ? mapped_file_.size() : 0);
  if (!reader.open_binary(path, mapping)) {
    // clear() wipes open_error_, so the text is set after it.
    clear();
    open_error_ = reader.open_failure_text();
    return false;
  }
  if (!read_file(reader)) {
    // Moved aside because clear() would wipe the reason that read_file() left.
    std::string why = std::move(open_error_);
    clear();
    open_error_ = std::move(why);
    return false;
  }
  reader.close();
  // Read through once; the lines touch again only the values they show.
  mapped_file_.release_pages();
  // Reading fills only the kind and index of a child; the selection walk needs the element
  // pointers, so linking comes first.
  link();
  apply_saved_selection();
  return true;
}

void DirBase::refuse_index(const std::string& suffix) {
  if (!index_refused(suffix)) refused_indexes_.push_back(suffix);
}

bool DirBase::index_refused(const std::string& suffix) const {
  return std::find(refused_indexes_.begin(), refused_indexes_.end(), suffix) != refused_indexes_.end();
}

TPart* DirBase::part(int i) const {
  return i >= 0 && i < part_count() ? parts_[static_cast<size_t>(i)].get() : nullptr;
}

TBook* DirBase::book(int i) const {
  return i >= 0 && i < book_count() ? books_[static_cast<size_t>(i)].get() : nullptr;
}

TLine* DirBase::line(int i) const {
  return i >= 0 && i < line_count() ? lines_[static_cast<size_t>(i)] : nullptr;
}

TElement* DirBase::element(int kind, int index) const {
  switch (kind) {
    case kLineKind: return line(index);
    case kBookKind: return book(index);
    case kPartKind: return part(index);
    default: return nullptr;
  }
}

// The result is a copy, so it stays usable after the catalogue is cleared.
std::u16string DirBase::column_value(const TLine& line, int k) { return std::u16string(line.value_or_empty(k)); }

std::u16string DirBase::column_value(int line_index, int k) const {
  const TLine* l = line(line_index);
  return l ? std::u16string(l->value_or_empty(k)) : std::u16string();
}


// Starts at the book's first child that is a line and scans the line list from there, not the
// child list, so the scan can leave the book. Asked for 7, the numbers 2, 5, 7 give the third
// line, while 2, 5, 8 stop at 8 with null.
TLine* DirBase::find_line_by_number(int b, int n) const {
  const TBook* bk = book(b);
  if (!bk) return nullptr;
  const TLine* first = nullptr;
  for (const ChildRef& c : bk->children()) {
    if (c.element && c.element->kind() == kLineKind) {
      first = static_cast<const TLine*>(c.element);
      break;
    }
  }
  if (!first) return nullptr;
  // Only equality is tested here: a first number above n does not end the search. line() gives the
  // non-const pointer for the result.
  if (decimal_value(first->value_or_empty(number_column_)) == n) return line(first->index());
  for (int i = first->index() + 1; i < line_count(); ++i) {
    long long m = decimal_value(lines_[static_cast<size_t>(i)]->value_or_empty(number_column_));
    if (m == n) return lines_[static_cast<size_t>(i)];
    if (m > n) return nullptr;
  }
  return nullptr;
}

// ---------------------------------------------------------------- per-text state

bool DirBase::text_selected(int line_index) const {
  // The flags stay empty until one is set, so an index past their end reads as not selected.
  return line_index >= 0 && static_cast<size_t>(line_index) < text_selected_.size() &&
         text_selected_[static_cast<size_t>(line_index)];
}

void DirBase::set_text_selected(int line_index, bool selected) {
  if (line_index < 0 || line_index >= line_count()) return;
  text_selected_.resize(lines_.size(), false);
  text_selected_[static_cast<size_t>(line_index)] = selected;
}

int DirBase::text_value(int line_index) const {
  if (line_index < 0 || static_cast<size_t>(line_index) >= text_values_.size()) return -1;
  return text_values_[static_cast<size_t>(line_index)];
}

void DirBase::set_text_value(int line_index, int value) {
  if (line_index < 0 || line_index >= line_count()) return;
  text_values_.resize(lines_.size(), -1);
  text_values_[static_cast<size_t>(line_index)] = value;
}

void DirBase::hand_over_saved_selection(std::vector<bool> flags, std::vector<int> values) {
  saved_selection_ = std::move(flags);
  saved_line_values_ = std::move(values);
}

template <typename F>
void DirBase::for_each_text(F&& visit) const {
  for (const auto& b : books_) {
    const std::vector<ChildRef>& children = b->children();
    for (size_t i = static_cast<size_t>(b->first_text_child()); i < children.size(); ++i) {
      visit(children[i].element);
    }
  }
}

void DirBase::collect_saved_selection(std::vector<bool>& flags, std::vector<int>& values) const {
  flags.clear();
  values.clear();
  for_each_text([&](const TElement* e) {
    bool is_line = e && e->kind() == kLineKind;
    flags.push_back(is_line && text_selected(e->index()));
    // Stored one above the value, so -1 (none) becomes 0 and 3 becomes 4; a slot that holds no
    // line also gives 0.
    values.push_back(is_line ? text_value(e->index()) + 1 : 0);
  });
}

void DirBase::apply_saved_selection() {
  if (!has_saved_selection()) return;
  size_t n = 0;
  for_each_text([&](const TElement* e) {
    if (e && e->kind() == kLineKind) {
      // The lists may be shorter than the catalogue's texts: texts past their end keep their
      // defaults, and surplus entries are dropped.
      if (n < saved_selection_.size()) set_text_selected(e->index(), saved_selection_[n]);
      if (n < saved_line_values_.size()) {
        int v = saved_line_values_[n];
        // Undoes the shift: 4 gives 3 and 0 gives -1. INT_MIN is kept as it is, since subtracting
        // 1 would overflow.
        set_text_value(e->index(), v == INT_MIN ? v : v - 1);
      }
    }
    // Counts slots without a line too, as collecting gives them an entry; skipping them would
    // shift the texts that follow.
    ++n;
  });
  saved_selection_.clear();
  saved_line_values_.clear();
}

}  // namespace corvel
