#include "corpus/results/concordance.h"

#include <algorithm>
#include <numeric>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "text/fold.h"
#include "corpus/base/task_pool.h"
#include "corpus/index/searchable_text_store.h"
#include "text/index_unit.h"
#include "text/decimal.h"
#include "text/element.h"

namespace corvel {
namespace {

// Texts whose contexts stay in memory for the rows on screen; a screen shows
// a few dozen rows, and scrolling back should not read them again.
constexpr size_t kCachedTexts = 512;

// The term's units as the store's codes; none when one of them is not in
// the word file (then it occurs in no text).
std::optional<std::vector<uint32_t>> codes_of(const SearchableTextStore& store, std::u16string_view term) {
  std::vector<uint32_t> codes;
  bool known = true;
  for_each_unit(term, [&](size_t begin, size_t length) {
    const std::optional<uint32_t> code = store.code_of(term.substr(begin, length));
    if (code) codes.push_back(*code);
    known = known && code.has_value();
  });
  if (!known) return std::nullopt;
  return codes;
}

// The body hits of a text from the store; none when the store cannot tell
// (damaged, or set aside): the text is then read.
std::optional<size_t> body_hits_in_store(const SearchableTextStore& store, uint32_t text,
                                         const std::vector<uint32_t>& codes) {
  const std::optional<UnitCodes> units = store.units(text);
  const std::optional<TextBoundaries> bounds = units ? store.boundaries(text) : std::nullopt;
  if (!units || !bounds) return std::nullopt;
  size_t hits = 0;
  for (size_t p = bounds->body_start; p + codes.size() <= units->size(); ++p) {
    size_t k = 0;
    while (k < codes.size() && (*units)[p + k] == codes[k]) ++k;
    hits += k == codes.size();
  }
  return hits;
}

}  // namespace

LineText text_of_line(const DirBase& catalogue, int index) {
  LineText where;
  const TLine* line = catalogue.line(index);
  // Each step goes one level down, so no more steps than lines are needed;
  // that also bounds a corrupt, circular catalogue.
  for (int steps = 0; line && steps <= catalogue.line_count(); ++steps) {
    if (decimal_int(DirBase::column_value(*line, 2)) - 1 >= 0) break;
    const TElement* first = line->child_count() > 0 ? line->child(0) : nullptr;
    line = first && first->kind() == kLineKind ? static_cast<const TLine*>(first) : nullptr;
  }
  if (!line) return where;
  const TBook* book = enclosing_book(line);
  if (!book) return where;
  where.book = book->index();
  where.part = decimal_int(DirBase::column_value(*line, 2)) - 1;
  where.line = line->index();
  return where;
}

std::u16string LineTextReader::text(int line) {
  const LineText where = text_of_line(catalogue_, line);
  const TBook* book = catalogue_.book(where.book);
  if (!book) return {};
  if (!book_.is_open() || book_.book_name() != book->name()) {
    book_.close();
    if (!book_.open_book(folder_of(catalogue_.path()), book->name())) return {};
  }
  return book_.block(where.part);
}

Concordance::Concordance(const DirBase& catalogue, std::vector<TLine*> lines, std::u16string term, size_t width,
                         HitSelection selection, const SearchableTextStore* store, std::vector<std::u16string> forms,
                         SpanFinder finder, uint8_t search_reading)
    : catalogue_(catalogue),
      lines_(std::move(lines)),
      term_(std::move(term)),
      width_(width),
      selection_(selection),
      forms_(std::move(forms)),
      finder_(std::move(finder)),
      search_reading_(search_reading),
      reader_(catalogue) {
  count_rows(store);
}

Concordance::Concordance(const DirBase& catalogue, std::vector<TLine*> lines, std::u16string term,
                         std::shared_ptr<const HitFinder> finder, size_t width, HitSelection selection)
    : catalogue_(catalogue),
      lines_(std::move(lines)),
      term_(std::move(term)),
      width_(width),
      selection_(selection),
      // A finder's hits are found in each text as a span finder's are.
      finder_(finder ? SpanFinder([finder](const SearchableText& text) { return finder->find(text); }) : SpanFinder()),
      reader_(catalogue) {
  count_rows(nullptr);
}

void Concordance::count_rows(const SearchableTextStore* store) {
  counts_.reserve(lines_.size());
  const int hit_column = catalogue_.column_count();
  for (TLine* line : lines_) {
    const long long n = decimal_value(line->value_or_empty(hit_column));
    // Row numbers are 32-bit; no corpus comes near that many hits.
    counts_.push_back(static_cast<uint32_t>(std::clamp<long long>(n, 0, 1 << 30)));
  }
  if (selection_ == HitSelection::kBodyOnly) count_body_hits(store);
  starts_.reserve(lines_.size() + 1);
  starts_.push_back(0);
  for (uint32_t count : counts_) starts_.push_back(starts_.back() + count);
}

template <typename Visit>
void Concordance::for_each_result_in_parallel(Visit&& visit) {
  // Neighbouring results mostly share a book file, so each piece takes a run
  // of them and keeps its own reader.
  TaskPool& pool = TaskPool::shared();
  const size_t pieces = std::min(lines_.size(), pool.width() * 8);
  if (pieces == 0) return;
  pool.run(pieces, [&](size_t piece) {
    LineTextReader reader(catalogue_);
    const size_t from = lines_.size() * piece / pieces, to = lines_.size() * (piece + 1) / pieces;
    for (size_t r = from; r < to; ++r) visit(r, reader);
  });
}

// A text never gives more rows than the index counted, so a damaged data
// folder cannot make rows the index does not know. The store, when there is
// one that belongs to the index, answers without reading the texts; a text
// it cannot answer for is read.
void Concordance::count_body_hits(const SearchableTextStore* store) {
  // The store answers for one term in the revised reading; the forms of a
  // variant search, a finder's hits and the hits of another reading are
  // counted in the texts.
  if (store && (!store->is_open() || !forms_.empty() || finder_ || search_reading_ != 0)) store = nullptr;
  std::optional<std::vector<uint32_t>> codes;
  if (store) codes = codes_of(*store, term_);
  if (store && !codes) {
    // A unit of the term is in no text.
    std::fill(counts_.begin(), counts_.end(), 0u);
    return;
  }
  for_each_result_in_parallel([&](size_t r, LineTextReader& reader) {
    const uint32_t text = static_cast<uint32_t>(lines_[r]->index());
    std::optional<size_t> body = store ? body_hits_in_store(*store, text, *codes) : std::nullopt;
    if (!body) {
      const std::u16string stored = reader.text(lines_[r]->index());
      body = finder_                ? count_hits(stored, finder_, HitSelection::kBodyOnly)
             : search_reading_ != 0 ? hit_contexts_in_reading(stored, term_, 0, search_reading_, HitSelection::kBodyOnly).size()
             : forms_.empty()       ? count_hits(stored, term_, HitSelection::kBodyOnly)
                                    : count_hits(stored, forms_, HitSelection::kBodyOnly);
    }
    counts_[r] = static_cast<uint32_t>(std::min<size_t>(*body, counts_[r]));
  });
}

size_t Concordance::result_of(size_t text_row) const {
  return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), text_row) - starts_.begin()) - 1;
}

const TLine* Concordance::line_of_row(size_t r) const {
  if (r >= row_count()) return nullptr;
  return lines_[result_of(text_row(r))];
}

uint32_t Concordance::hit_of_row(size_t r) const {
  if (r >= row_count()) return 0;
  const size_t t = text_row(r);
  return static_cast<uint32_t>(t - starts_[result_of(t)]);
}

const std::vector<HitContext>& Concordance::contexts_of(size_t result) {
  auto it = cache_.find(result);
  if (it != cache_.end()) return it->second;
  if (cache_.size() >= kCachedTexts) cache_.clear();
  return cache_[result] = contexts_in(reader_.text(lines_[result]->index()));
}

uint32_t Concordance::text_hit_of_row(size_t r) {
  if (selection_ == HitSelection::kAll) return hit_of_row(r);
  const Row shown = row(r);
  return shown.context ? shown.context->hit : shown.hit;
}

Concordance::Row Concordance::row(size_t r) {
  Row row;
  if (r >= row_count()) return row;
  const size_t t = text_row(r);
  const size_t result = result_of(t);
  row.line = lines_[result];
  row.hit = static_cast<uint32_t>(t - starts_[result]);
  const std::vector<HitContext>& found = contexts_of(result);
  if (row.hit < found.size()) row.context = &found[row.hit];
  return row;
}

std::vector<std::u16string> Concordance::sort_keys(ConcordanceOrder order) {
  std::vector<std::u16string> keys(row_count());
  for_each_result_in_parallel([&](size_t r, LineTextReader& reader) {
    const std::vector<HitContext> found = contexts_in(reader.text(lines_[r]->index()));
    const size_t n = std::min<size_t>(found.size(), counts_[r]);
    for (size_t k = 0; k < n; ++k) {
      // As the contexts are shown: one that stops at the heading/body
      // boundary ends in the mark.
      std::u16string key = order == ConcordanceOrder::kLeftContext ? shown_left(found[k]) : shown_right(found[k]);
      if (order == ConcordanceOrder::kLeftContext) std::reverse(key.begin(), key.end());
      // Traditional and simplified forms sort together, as they are found together.
      fold_in_place(key);
      keys[starts_[r] + k] = std::move(key);
    }
  });
  return keys;
}

std::vector<size_t> Concordance::shown_rows() const {
  std::vector<size_t> shown(row_count());
  for (size_t r = 0; r < shown.size(); ++r) shown[text_row(r)] = r;
  return shown;
}

void Concordance::sort(ConcordanceOrder order) {
  order_ = order;
  if (order == ConcordanceOrder::kTextOrder) {
    permutation_.clear();
    return;
  }
  const std::vector<std::u16string> keys = sort_keys(order);
  std::vector<uint32_t> rows(row_count());
  std::iota(rows.begin(), rows.end(), 0u);
  std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  permutation_ = std::move(rows);
}

}  // namespace corvel
