/*
 * Keeps a tree of elements joined by plain pointers, the column values of its lines, and helpers
 * that climb the parent links. Child lists do not own their elements, so a dying element has to
 * unlink itself. A line's values are one text in which a 0 unit ends each value; the text is
 * borrowed until the first edit copies it. Hit counts can wait in PendingHitCounts and are written
 * into a line's values when the line is next settled, which is why the value accessors settle
 * first.
 */
#include "element.h"

#include <algorithm>
#include <array>

namespace corvel {
namespace {
// Backstop for climbs over links a corrupt file may have made circular; the
// catalogue also breaks such cycles when it links.
constexpr int kMaxClimb = 1 << 22;
}  // namespace

TElement::~TElement() {
  if (!detaching_) detach();
}

const std::vector<ChildRef>& TElement::children() const {
  // Reading a childless element shares this empty list, while the non-const overload allocates
  // one.
  static const std::vector<ChildRef> kNone;
  return children_ ? *children_ : kNone;
}

std::vector<ChildRef>& TElement::children() {
  if (!children_) children_ = std::make_unique<std::vector<ChildRef>>();
  return *children_;
}

void TElement::append_child(TElement* e) {
  children().push_back(ChildRef{e, e->kind(), e->index()});
  e->set_parent(this);
}

// Only the list entry goes; e's own parent link is left for the caller to clear.
bool TElement::remove_child(TElement* e) {
  if (!children_) return false;
  auto it = std::find_if(children_->begin(), children_->end(), [e](const ChildRef& r) { return r.element == e; });
  if (it == children_->end()) return false;
  children_->erase(it);
  return true;
}

int TElement::index_of_child(const TElement* e) const {
  const std::vector<ChildRef>& list = children();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].element == e) return static_cast<int>(i);
  }
  return -1;
}

// Takes the whole subtree apart without deleting anything. Every element reached keeps detaching_
// set, so its destructor later skips this walk.
void TElement::detach() {
  // The subtree is walked with a stack of our own, not by recursion, so that a
  // deep or circular subtree from a corrupt file cannot exhaust the stack; the
  // detaching flag keeps each element from being visited twice.
  std::vector<TElement*> pending{this};
  while (!pending.empty()) {
    TElement* e = pending.back();
    pending.pop_back();
    e->detaching_ = true;
    if (e->parent_) {
      e->parent_->remove_child(e);
      e->parent_ = nullptr;
    }
    // The list is moved out first, so nothing done to e's links can disturb the loop over it.
    const std::unique_ptr<std::vector<ChildRef>> children = std::move(e->children_);
    if (!children) continue;
    for (const ChildRef& ref : *children) {
      TElement* c = ref.element;
      if (!c || c->detaching_) continue;
      if (c->parent_ == e) c->parent_ = nullptr;
      pending.push_back(c);
    }
  }
}

// Forgets the links without telling the parent or the children, and turns the destructor's
// detach() off. Elements that still point here must not follow those pointers once this one is
// gone.
void TElement::drop_links() {
  detaching_ = true;
  parent_ = nullptr;
  children_.reset();
}

// ---------------------------------------------------------------- TLine

size_t TLine::value_start(int i) const {
  const std::u16string_view values = values_text();
  size_t at = 0;
  // In "a\0bc\0d\0" value 2 starts at 5: the zeros at 1 and 4 are each stepped over. i must not
  // exceed the number of values present.
  for (int k = 0; k < i; ++k) at = values.find(u'\0', at) + 1;
  return at;
}

std::u16string_view TLine::value(int i) const {
  // Settling must come before the view is taken, since a hit count written later would edit the
  // text beneath it.
  settle();
  const std::u16string_view values = values_text();
  size_t begin = value_start(i);
  size_t end = values.find(u'\0', begin);
  return values.substr(begin, end - begin);
}

// Borrows the text without copying, so it must outlive the line or its first edit. count must
// equal the number of 0-ended values in it. The swap frees the old buffer, which clear() would
// keep.
void TLine::set_stored_values(std::u16string_view stored, int count) {
  if (extras_) std::u16string().swap(extras_->values);
  stored_values_ = stored.data();
  stored_units_ = static_cast<uint32_t>(stored.size());
  value_count_ = count;
}

std::u16string& TLine::own_values() {
  std::u16string& values = extras().values;
  if (stored_values_) {
    values.assign(stored_values_, stored_units_);
    stored_values_ = nullptr;
    stored_units_ = 0;
  }
  return values;
}

std::u16string_view TLine::value_or_empty(int i) const {
  settle();
  if (i < 0 || i >= value_count_) return {};
  return value(i);
}

namespace {
// Values are kept 0-separated, so a value ends at its first 0 unit.
std::u16string_view up_to_zero(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }
}  // namespace

void TLine::set_value(int i, std::u16string_view text) {
  settle();
  set_value_now(i, text);
}

// The _now methods do not settle, because settle_pending() reaches them through its callback and
// would otherwise re-enter. The edit may change the value's length; the values after it just
// shift.
void TLine::set_value_now(int i, std::u16string_view text) {
  text = up_to_zero(text);
  std::u16string& values = own_values();
  size_t begin = value_start(i);
  size_t end = values.find(u'\0', begin);
  values.replace(begin, end - begin, text);
}

void TLine::append_value(std::u16string_view text) {
  settle();
  append_value_now(text);
}

void TLine::append_value_now(std::u16string_view text) {
  std::u16string& values = own_values();
  values.append(up_to_zero(text));
  values += u'\0';
  ++value_count_;
}

void TLine::store_hit_count(int column, uint32_t hits) {
  settle();
  store_hit_count_now(column, hits);
}

// Digits come out lowest first and are then reversed: 305 yields 5, 0, 3. A line too short for the
// column is padded with empty values, so with 3 values and column 5 two are added and the count
// becomes value 5.
void TLine::store_hit_count_now(int column, uint32_t hits) {
  const int n = column < 0 ? 0 : column;
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + hits % 10);
    hits /= 10;
  } while (hits > 0);
  char16_t count[12];
  for (int k = 0; k < len; ++k) count[k] = static_cast<char16_t>(digits[len - 1 - k]);
  const std::u16string_view text(count, static_cast<size_t>(len));
  if (value_count_ > n) {
    set_value_now(n, text);
    return;
  }
  while (value_count_ < n) append_value_now(u"");
  append_value_now(text);
}

void TLine::settle_pending() const {
  TLine* self = const_cast<TLine*>(this);
  catalogue_->pending_hit_counts().settle(index(), [self](int column, uint32_t hits) {
    self->store_hit_count_now(column, hits);
  });
}

// Keeps the latest count per line. It is stored plus one, so 0 can mean nothing pending while a
// count of zero hits is still recorded; 64 bits leave room for the increment. The column is
// written before the release store, so a thread that acquires the count also sees its column.
void PendingHitCounts::record(int line_index, int column, uint32_t hits) {
  if (line_index < 0) return;
  const size_t i = static_cast<size_t>(line_index);
  if (i >= size_) reserve(std::max(i + 1, 2 * size_));
  if (hits_[i].load(std::memory_order_relaxed) == 0) pending_.fetch_add(1, std::memory_order_relaxed);
  columns_[i] = column;
  hits_[i].store(uint64_t{hits} + 1, std::memory_order_release);
}

void PendingHitCounts::reserve(size_t lines) {
  if (lines <= size_) return;
  // Atomics cannot be moved, so growth copies them one by one into a new array. No other thread
  // may be using the old one meanwhile.
  auto grown = std::make_unique<std::atomic<uint64_t>[]>(lines);
  for (size_t i = 0; i < lines; ++i)
    grown[i].store(i < size_ ? hits_[i].load(std::memory_order_relaxed) : 0, std::memory_order_relaxed);
  hits_ = std::move(grown);
  columns_.resize(lines, 0);
  size_ = lines;
}

void PendingHitCounts::clear() {
  hits_.reset();
  std::vector<int>().swap(columns_);
  size_ = 0;
  pending_.store(0, std::memory_order_release);
}

TLine::Extras& TLine::extras() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

std::vector<ColumnValue>& TLine::extra_values() { return extras().extra_values; }

ColumnValue& TLine::stored_page_text() { return extras().page_text; }

// Gives a line without values one empty value per catalogue column, so that set_value has a slot
// for each.
void TLine::ensure_values() {
  settle();
  if (value_count_ > 0 || !catalogue_) return;
  for (int i = 0; i < catalogue_->column_count(); ++i) append_value({});
  int title = catalogue_->title_column();
  if (title >= 0) set_name(std::u16string(value_or_empty(title)));
}

std::u16string TLine::page_text() const {
  if (catalogue_ && catalogue_->page_column() >= 0) return std::u16string(value_or_empty(catalogue_->page_column()));
  return extras_ ? extras_->page_text.text : std::u16string();
}

int TLine::page_number() const {
  std::u16string t = page_text();
  long long n = 0;
  for (char16_t c : t) {
    if (c < u'0' || c > u'9') break;
    n = n * 10 + (c - u'0');
    // Checked after each digit, so n cannot overflow however long the text is.
    if (n > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return static_cast<int>(n);
}

// Each pass cuts from the first ( to the first ), so "a(b)c(d)" becomes "ac". It stops when either
// is absent or the ) comes first.
std::u16string remove_parenthesised(std::u16string_view text) {
  std::u16string s(text);
  for (;;) {
    size_t open = s.find(u'(');
    size_t close = s.find(u')');
    if (open == std::u16string::npos || close == std::u16string::npos || close < open) return s;
    s.erase(open, close - open + 1);
  }
}

std::u16string TLine::value_without_parentheses(int i) const { return remove_parenthesised(value_or_empty(i)); }

// ---------------------------------------------------------------- TBook

std::u16string TBook::entry_path(int i) const {
  if (i < 0 || i >= entry_count()) return {};
  return entries_[static_cast<size_t>(i)].path;
}

std::u16string TBook::entry_note(int i) const {
  if (i < 0 || i >= entry_count()) return {};
  return entries_[static_cast<size_t>(i)].note;
}

// When every entry already has a path, p is not stored.
void TBook::set_first_free_path(const std::u16string& p) {
  for (BookEntry& e : entries_) {
    if (e.path.empty()) {
      e.path = p;
      return;
    }
  }
}

// ---------------------------------------------------------------- navigation

TBook* enclosing_book(const TElement* e) {
  if (!e) return nullptr;
  const TElement* p = e->parent();
  for (int steps = 0; p && steps < kMaxClimb; ++steps) {
    if (p->kind() == kBookKind) return static_cast<TBook*>(const_cast<TElement*>(p));
    p = p->parent();
  }
  return nullptr;
}

// Returns the element on e's chain, possibly e itself, whose parent is a book; null when no book
// lies above.
const TElement* top_line(const TElement* e) {
  for (int steps = 0; e && steps < kMaxClimb; ++steps) {
    const TElement* p = e->parent();
    if (!p) return nullptr;
    if (p->kind() == kBookKind) return e;
    e = p;
  }
  return nullptr;
}

// The match is exact, and the two scripts have separate indexes: -目录- is 3 and -目錄- is 4.
int front_matter_index(std::u16string_view name) {
  static const std::array<std::u16string_view, 9> kMarkers = {
      u"-封面-", u"-版权-", u"-版權-", u"-目录-", u"-目錄-", u"-前言-", u"-附录-", u"-附録-", u"-正文-"};
  for (size_t i = 0; i < kMarkers.size(); ++i) {
    if (kMarkers[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::u16string front_matter_of(const TElement* e) {
  const TElement* top = top_line(e);
  if (top && front_matter_index(top->name()) >= 0) return top->name();
  return {};
}

std::u16string category_path(const TElement* e) {
  if (!e || !e->parent()) return {};
  std::u16string path = e->name();
  const TElement* a = e->parent();
  // The root is left out because the loop needs a->parent(). For root, part A, part B, book X the
  // path grows from "X" to "B-X" to "A-B-X"; ancestors of other kinds are passed over.
  for (int steps = 0; a && a->parent() && steps < kMaxClimb; ++steps, a = a->parent()) {
    if (a->kind() == kPartKind) path = a->name() + u"-" + path;
  }
  return path;
}

}  // namespace corvel
