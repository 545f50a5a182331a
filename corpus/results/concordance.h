#pragma once
// The hits of a full-text search, one row per hit, with their contexts: the
// model under the hits-in-context view and the command line's --context.
//
// Rows are numbered from the search's result lines and the hit counts the
// search stored in them, so building a concordance of every hit reads no
// text: a row's context is cut from its text when the row is asked for (a
// few texts are kept). Sorting by context reads every text once, on the
// shared task pool; so does building a concordance of the body hits only,
// which must count them.
//
// Ownership: the concordance points at the catalogue and its lines, which
// must outlive it. A text that gives fewer hits than the index counted
// leaves the rows beyond them without a context (the index and the texts
// then disagree: a damaged data folder), never out of range.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "corpus/texts/book_text.h"
#include "corpus/results/hit_context.h"
#include "text/element.h"

namespace corvel {

class DirBase;
class SearchableTextStore;

enum class ConcordanceOrder {
  kTextOrder,     // by result line, then by hit
  kLeftContext,   // by the context left of the hit, read from the hit outwards
  kRightContext,  // by the context right of the hit
};

// Where a catalogue line's text is: its book and the block in the book's
// text file. A heading line stands for its first child line with a part
// number, as opening the line does. book -1 when there is none.
struct LineText {
  int book = -1;
  int part = -1;
  int line = -1;  // the line that carries the part number
};
LineText text_of_line(const DirBase& catalogue, int line);

// Reads the stored texts of catalogue lines, keeping one book file open.
class LineTextReader {
 public:
  explicit LineTextReader(const DirBase& catalogue) : catalogue_(catalogue) {}
  // "" when the line has no text or its book file cannot be read.
  std::u16string text(int line);

 private:
  const DirBase& catalogue_;
  BookText book_;
};

class Concordance {
 public:
  static constexpr size_t kDefaultWidth = 15;

  // lines: the search's result lines in order, each with its hit count in
  // the hit column (column_count of the catalogue). term: the normalised
  // term the search ran with. selection: every hit, or only those in the
  // texts' bodies (a result line whose hits all lie in its heading then has
  // no rows). store: the searchable-text store of the index searched, when
  // the caller has one open; it lets the body hits be counted without
  // reading the texts (a damaged one is read around), and must outlive the
  // constructor only. forms: the forms a variant search searched together
  // (the term first); empty for a plain search. finder: where a search by
  // another rule than the phrase (相似檢索) finds its hits in a text, each
  // with its own length and differing units; it must give each text as
  // many hits as its hit column counts. Empty for a phrase search.
  // search_reading: the reading of the variant sites a phrase search looked
  // in, as HitState names it (0 the revised one; 1 the base one, 2 either:
  // the lines' hit counts are then those of that reading, and each row says
  // which reading its hit is in). A search in a reading has no forms.
  Concordance(const DirBase& catalogue, std::vector<TLine*> lines, std::u16string term,
              size_t width = kDefaultWidth, HitSelection selection = HitSelection::kAll,
              const SearchableTextStore* store = nullptr, std::vector<std::u16string> forms = {},
              SpanFinder finder = {}, uint8_t search_reading = 0);
  // The hits of a search whose hits are spans (a query's): the finder gives
  // them in each text, as the search counted them; term names the search
  // (the query as parsed).
  Concordance(const DirBase& catalogue, std::vector<TLine*> lines, std::u16string term,
              std::shared_ptr<const HitFinder> finder, size_t width = kDefaultWidth,
              HitSelection selection = HitSelection::kAll);

  size_t row_count() const { return starts_.empty() ? 0 : starts_.back(); }
  const std::u16string& term() const { return term_; }
  size_t width() const { return width_; }
  HitSelection selection() const { return selection_; }
  uint8_t search_reading() const { return search_reading_; }
  // The forms a variant search searched together (the term first); empty
  // for a plain search. A row's HitContext::form indexes them.
  const std::vector<std::u16string>& forms() const { return forms_; }
  ConcordanceOrder order() const { return order_; }

  struct Row {
    const TLine* line = nullptr;  // the result line
    uint32_t hit = 0;             // the hit's index among its text's hits
    const HitContext* context = nullptr;  // valid until the next call; null: none
  };
  // Row r in the current order; a row out of range is all empty.
  Row row(size_t r);
  // The result line and hit of row r, without reading any text: the hit's
  // number among the rows of its text.
  const TLine* line_of_row(size_t r) const;
  uint32_t hit_of_row(size_t r) const;
  // The hit's number among all the text's hits, as the reading pane numbers
  // them (the same as hit_of_row when every hit is listed; otherwise the
  // text is read).
  uint32_t text_hit_of_row(size_t r);

  // For each row in text order, the row that shows it in the current order.
  std::vector<size_t> shown_rows() const;

  // Reorders the rows; stable, so equal contexts keep text order.
  void sort(ConcordanceOrder order);

  // Every row's context in text order, reading the texts one after another
  // (for export): visit(line, hit index, context or null).
  template <typename F>
  void for_each_in_text_order(F&& visit) {
    LineTextReader reader(catalogue_);
    for (size_t r = 0; r < lines_.size(); ++r) {
      const std::vector<HitContext> found = contexts_in(reader.text(lines_[r]->index()));
      for (uint32_t k = 0; k < counts_[r]; ++k) visit(lines_[r], k, k < found.size() ? &found[k] : nullptr);
    }
  }

 private:
  // Text-order row numbers.
  size_t result_of(size_t text_row) const;
  size_t text_row(size_t r) const { return permutation_.empty() ? r : permutation_[r]; }
  const std::vector<HitContext>& contexts_of(size_t result);
  std::vector<HitContext> contexts_in(const std::u16string& stored) const {
    if (finder_) return hit_contexts(stored, finder_, width_, selection_);
    if (search_reading_ != 0) return hit_contexts_in_reading(stored, term_, width_, search_reading_, selection_);
    return forms_.empty() ? hit_contexts(stored, term_, width_, selection_)
                          : hit_contexts(stored, forms_, width_, selection_);
  }
  void count_rows(const SearchableTextStore* store);
  std::vector<std::u16string> sort_keys(ConcordanceOrder order);
  // Runs visit(r, reader) for every result r, neighbouring results in one
  // piece with one reader, on the shared task pool.
  template <typename Visit>
  void for_each_result_in_parallel(Visit&& visit);
  void count_body_hits(const SearchableTextStore* store);

  const DirBase& catalogue_;
  std::vector<TLine*> lines_;
  std::vector<uint32_t> counts_;  // hits per result line, from the index
  std::vector<size_t> starts_;    // text-order row of each result's first hit; one more at the end
  std::u16string term_;
  size_t width_;
  HitSelection selection_;
  std::vector<std::u16string> forms_;
  SpanFinder finder_;
  uint8_t search_reading_ = 0;
  ConcordanceOrder order_ = ConcordanceOrder::kTextOrder;
  std::vector<uint32_t> permutation_;  // sorted row -> text-order row; empty: text order
  LineTextReader reader_;
  std::unordered_map<size_t, std::vector<HitContext>> cache_;
};

}  // namespace corvel
