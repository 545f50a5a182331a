#pragma once
// The element tree of a catalogue: parts, books and lines.
//
// The catalogue owns every element in three lists, one per kind; elements
// link to each other with plain, non-owning pointers that the catalogue
// resolves after loading. Nothing here deletes another element: detaching
// only unlinks.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

enum ElementKind : int { kLineKind = 0, kBookKind = 1, kPartKind = 2 };

class TElement;
class TBook;

// What a line needs to know of its catalogue. The catalogue implements it.
// The hit counts a catalogue's searches gave its lines and that the lines
// have not written into their hit column yet (see TLine::store_hit_count).
// A search over a common character finds a hundred thousand lines; each
// writes its count when it is next read or changed, and the grid reads the
// few rows it shows. A line reads exactly as if its count had been stored
// at once.
//
// A search records (record, reserve, clear) while no one reads the lines,
// as it would have written them. Lines may then be read from several
// threads at once (the hits in context sort on the task pool): a line
// stores its count under the table's lock, and its entry and the count of
// entries left go to zero only once the store is done, so a reader that
// finds nothing pending finds the line complete.
class PendingHitCounts {
 public:
  PendingHitCounts() = default;
  PendingHitCounts(const PendingHitCounts&) = delete;
  PendingHitCounts& operator=(const PendingHitCounts&) = delete;

  // For the line of that index; a count recorded earlier is replaced.
  void record(int line_index, int column, uint32_t hits);
  bool empty() const { return pending_.load(std::memory_order_acquire) == 0; }
  // Whether the line has a count waiting.
  bool has(int line_index) const {
    return line_index >= 0 && static_cast<size_t>(line_index) < size_ &&
           hits_[static_cast<size_t>(line_index)].load(std::memory_order_acquire) != 0;
  }
  // Calls store(column, hits) for the line's count, under the lock, then
  // forgets it; nothing when another thread stored it first.
  template <typename Store>
  void settle(int line_index, Store&& store) {
    std::lock_guard lock(m_);
    if (!has(line_index)) return;
    const size_t i = static_cast<size_t>(line_index);
    store(columns_[i], static_cast<uint32_t>(hits_[i].load(std::memory_order_relaxed) - 1));
    hits_[i].store(0, std::memory_order_release);
    pending_.fetch_sub(1, std::memory_order_release);
  }
  void clear();
  // Room for lines 0 .. lines - 1 before they are recorded.
  void reserve(size_t lines);

 private:
  std::mutex m_;
  std::unique_ptr<std::atomic<uint64_t>[]> hits_;  // per line index: count + 1, 0 for none
  std::vector<int> columns_;                       // per line index, where hits_ has a count
  size_t size_ = 0;
  std::atomic<size_t> pending_{0};
};

class CatalogueColumns {
 public:
  virtual int column_count() const = 0;
  virtual int title_column() const = 0;
  virtual int page_column() const = 0;
  // Its lines' hit counts not yet stored (lines find their own by index).
  PendingHitCounts& pending_hit_counts() const { return pending_hits_; }

 protected:
  ~CatalogueColumns() = default;

 private:
  mutable PendingHitCounts pending_hits_;
};

struct ChildRef {
  TElement* element = nullptr;  // null while unresolved, or when the index named no element
  int kind = 0;
  int index = -1;
};

struct ColumnValue {
  std::u16string text;
};

struct BookEntry {
  std::u16string name;
  std::u16string path;  // scan file, relative to the collection folder
  std::u16string note;
  bool missing = false;
  bool unselectable = false;
  int page_offset = 0;
};

class TElement {
 public:
  TElement(const TElement&) = delete;
  TElement& operator=(const TElement&) = delete;

  int kind() const { return kind_; }
  int index() const { return index_; }
  void set_index(int i) { index_ = i; }
  TElement* parent() const { return parent_; }
  void set_parent(TElement* p) { parent_ = p; }
  const std::u16string& name() const { return name_; }
  void set_name(std::u16string s) { name_ = std::move(s); }
  bool active() const { return active_; }
  bool mark() const { return mark_; }
  void set_mark(bool m) { mark_ = m; }

  int child_count() const { return children_ ? static_cast<int>(children_->size()) : 0; }
  // i must be in 0..child_count()-1; null for an unresolved reference.
  TElement* child(int i) const { return (*children_)[static_cast<size_t>(i)].element; }
  const std::vector<ChildRef>& children() const;
  // The list to change; made on first use (a line has none).
  std::vector<ChildRef>& children();
  void append_child(TElement* e);
  bool remove_child(TElement* e);
  int index_of_child(const TElement* e) const;
  void detach();
  // For a catalogue that is deleting all its elements at once: forgets every
  // link without touching other elements, so teardown stays linear.
  void drop_links();

  virtual bool IsMarked() const { return false; }

 protected:
  explicit TElement(int kind) : kind_(static_cast<uint8_t>(kind)) {}
  ~TElement();

 private:
  // A corpus has hundreds of thousands of lines, each an element: the
  // child list is held only by elements that have children, and the small
  // fields come last, packed, so that TLine's first field fills the end.
  TElement* parent_ = nullptr;
  std::u16string name_;
  std::unique_ptr<std::vector<ChildRef>> children_;
  int index_ = -1;
  uint8_t kind_;
  bool active_ : 1 = true;
  bool detaching_ : 1 = false;
  bool mark_ : 1 = false;
};

// A catalogue line. A corpus catalogue holds hundreds of thousands of them,
// so the column values live in one buffer (each value followed by a 0 unit)
// and the fields that most lines never use are allocated on first use.
class TLine final : public TElement {
 public:
  TLine() : TElement(kLineKind) {}
  ~TLine() = default;

  int value_count() const {
    settle();
    return value_count_;
  }
  // Value i; i must be below value_count(). The view is valid until the
  // line's values change.
  std::u16string_view value(int i) const;
  // The empty string when i is out of range.
  std::u16string_view value_or_empty(int i) const;
  // Replaces the text of value i.
  void set_value(int i, std::u16string_view text);
  void append_value(std::u16string_view text);
  // The hit column: value `column` becomes the decimal count, overwriting
  // it when the line has more values than that, otherwise after padding
  // the values with empty strings up to it.
  void store_hit_count(int column, uint32_t hits);
  // The line's values as stored by the catalogue file: `count` values, each
  // followed by a 0 unit, in `stored`, which the catalogue keeps mapped for
  // as long as the line lives. Read in place until a value is changed.
  void set_stored_values(std::u16string_view stored, int count);
  // Further texts shown by the grid before the column values.
  std::vector<ColumnValue>& extra_values();

  void ensure_values();
  std::u16string page_text() const;
  int page_number() const;
  std::u16string value_without_parentheses(int i) const;

  CatalogueColumns* catalogue() const { return catalogue_; }
  void set_catalogue(CatalogueColumns* c) { catalogue_ = c; }
  // The line's own page text (stored by kind-2 catalogues).
  ColumnValue& stored_page_text();
  int text_number() const { return text_number_; }
  void set_text_number(int n) { text_number_ = n; }
  bool heading() const { return heading_; }
  void set_heading(bool h) { heading_ = h; }
  int book_index() const { return book_index_; }
  void set_book_index(int b) { book_index_ = b; }

 private:
  // What few lines need: kept out of the line until first used.
  struct Extras {
    // The values once one has changed, or for a line not read from a file.
    std::u16string values;
    std::vector<ColumnValue> extra_values;
    ColumnValue page_text;
  };
  Extras& extras();
  // Start of value i in values_text().
  size_t value_start(int i) const;
  // Stores a hit count the catalogue holds for the line, before its values
  // are read or changed.
  void settle() const {
    if (catalogue_ && !catalogue_->pending_hit_counts().empty() && catalogue_->pending_hit_counts().has(index()))
      settle_pending();
  }
  void settle_pending() const;
  // The value changes without settling first (for settling itself).
  void set_value_now(int i, std::u16string_view text);
  void append_value_now(std::u16string_view text);
  void store_hit_count_now(int column, uint32_t hits);
  // The values, from the catalogue's mapping or the line's own.
  std::u16string_view values_text() const {
    if (stored_values_) return std::u16string_view(stored_values_, stored_units_);
    return extras_ ? std::u16string_view(extras_->values) : std::u16string_view();
  }
  // The values the line owns (stored values copied in first), to change.
  std::u16string& own_values();

  // A corpus catalogue holds hundreds of thousands of lines: the fields are
  // ordered to leave no padding (the first one goes in TElement's last
  // bytes).
  bool heading_ = false;
  uint32_t stored_units_ = 0;
  int value_count_ = 0;
  int text_number_ = -1;
  int book_index_ = -1;
  const char16_t* stored_values_ = nullptr;
  CatalogueColumns* catalogue_ = nullptr;
  std::unique_ptr<Extras> extras_;
};

class TBook final : public TElement {
 public:
  TBook() : TElement(kBookKind) {}
  ~TBook() = default;

  int entry_count() const { return static_cast<int>(entries_.size()); }
  const BookEntry& entry(int i) const { return entries_[static_cast<size_t>(i)]; }
  std::vector<BookEntry>& entries() { return entries_; }
  const std::vector<BookEntry>& entries() const { return entries_; }
  std::u16string entry_path(int i) const;
  std::u16string entry_note(int i) const;
  std::u16string first_entry_path() const { return entry_path(0); }
  void set_first_free_path(const std::u16string& p);

  int book_number() const { return book_number_; }
  void set_book_number(int n) { book_number_ = n; }
  int heading_count() const { return heading_count_; }
  void set_heading_count(int n) { heading_count_ = n; }
  CatalogueColumns* catalogue() const { return catalogue_; }
  void set_catalogue(CatalogueColumns* c) { catalogue_ = c; }
  std::u16string& first_extra_text() { return first_extra_text_; }
  std::u16string& second_extra_text() { return second_extra_text_; }
  // First child that is a text: the second when the first is a heading line.
  int first_text_child() const { return heading_count_ > 0 ? 1 : 0; }

  bool IsMarked() const override { return !entries_.empty() && entries_.front().unselectable; }

 private:
  int book_number_ = -1;
  CatalogueColumns* catalogue_ = nullptr;
  std::vector<BookEntry> entries_;
  int heading_count_ = 0;
  std::u16string first_extra_text_, second_extra_text_;
};

class TPart final : public TElement {
 public:
  TPart() : TElement(kPartKind) {}
  ~TPart() = default;
  void set_expanded(bool e) { expanded_ = e; }
  bool IsMarked() const override { return expanded_; }

 private:
  bool expanded_ = false;
};

// ---- navigation ----
// Every climb stops after as many steps as there can be ancestors, so a
// corrupt file whose links form a cycle cannot hang it.
TBook* enclosing_book(const TElement* e);
const TElement* top_line(const TElement* e);
int front_matter_index(std::u16string_view name);
std::u16string front_matter_of(const TElement* e);
std::u16string category_path(const TElement* e);
std::u16string remove_parenthesised(std::u16string_view text);

}  // namespace corvel
