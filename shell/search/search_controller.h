#pragma once
// Runs the search bar's searches: keeps the term history, normalises the
// term the way the indexes were built, answers a repeated full-text search
// from the last result, and tells its view what to show. No window code:
// the search bar and the tests drive it alike.
//
// Ownership: points at the catalogues and the hit state (owned by the main
// frame and the navigation model), which must outlive it. The hit lines
// belong to their catalogue.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/index/catalogue_search.h"
#include "corpus/results/reading_search.h"
#include "corpus/index/searchable_text_store_builds.h"
#include "query/query_parser.h"
#include "shell/search/search_scope_state.h"
#include "shell/search/similar_kind.h"

namespace corvel {

class DirBase;
class TLine;
struct HitState;

// The search kinds. The first three are the combo's first three entries;
// a kind added later takes a number of its own and its place in the table
// (search_kinds), so that a kind keeps its number wherever its entry
// stands in the combo.
enum SearchKind : int {
  kFullTextSearch = 0,
  kTitleSearch = 1,
  kAuthorSearch = 2,
  kSimilarSearch = 3,
  kQuerySearch = 4
};

// One row of the search kinds table.
struct SearchKindInfo {
  int kind;                      // SearchKind
  std::u16string name;           // the combo text
  int grid_kind;                 // result list kind of the result grid
  std::u16string status_prefix;  // "全文檢索，" ...
  std::vector<std::u16string> headers;
};
// Null for a kind that is not in the table.
const SearchKindInfo* search_kind_info(int kind);
// Every kind, in the combo's order.
const std::vector<SearchKindInfo>& search_kinds();
// How many kinds the combo lists.
int search_kind_count();

// What a search shows when it finds something.
struct SearchResults {
  int kind = kFullTextSearch;  // search kind (combo index)
  const SearchKindInfo* info = nullptr;
  std::u16string title_row;  // T, "，", "範圍：" and the scope when there is one, "，" and the counts
  DirBase* directory = nullptr;
  const std::vector<TLine*>* hits = nullptr;  // the lines to list: the result, or its narrowing
  // The same result shown again for a narrowing (or its end), not a new
  // search.
  bool narrowed = false;
  // Columns after the kind's own (the forms a variant search found:
  // "用字"), the cell of hit line `row` and extra column `extra` written by
  // extra_cell when the row is drawn.
  std::vector<std::u16string> extra_headers;
  std::function<std::u16string(int row, int extra)> extra_cell;
};

// The choices beside the search kind that change what a full-text search
// finds. Each is a small step of its own in SearchController::run.
struct FullTextOptions {
  // 異體字通檢: the variant forms of the term's characters are searched too.
  bool variant_chars = false;
  // The reading of the variant sites searched: the revised one (the
  // index's, the default), the base one or either.
  SearchReading reading = SearchReading::kRevised;
  // 相似檢索: how many characters may differ (-1: as the term's length
  // suggests), and whether one put in or left out counts as one.
  int max_differences = -1;
  bool indels = false;
  bool operator==(const FullTextOptions&) const = default;
};

class SearchView {
 public:
  // A one-button message box with this text.
  virtual void show_message(std::u16string_view text) = 0;
  // Save the result grid's widths into the list of the kind it shows now,
  // fill it with these results (none: only the title row), activate the
  // results page.
  virtual void show_results(const SearchResults& results) = 0;
  // The result grid forgets its current row, so a click on the same row
  // opens the new hits.
  virtual void reset_result_row() = 0;
  // A 組合檢索 query the language refused: say why under the search box, at
  // the place in the typed text (code units). Cleared by the next search.
  virtual void show_query_error(std::u16string_view /*typed*/, const QueryError& /*error*/) {}
  virtual void clear_query_error() {}

 protected:
  ~SearchView() = default;
};

class SearchController {
 public:
  SearchController(HitState& hits, SearchView& view) : hits_(hits), view_(view) {}

  // The corpus catalogue (full-text and title searches; null: no catalogue
  // is current and searches do nothing) and the author directory (author
  // searches; null: they find nothing).
  void set_catalogue(DirBase* catalogue) { catalogue_ = catalogue; }
  void set_author_directory(DirBase* directory) { author_directory_ = directory; }
  bool can_search() const { return catalogue_ != nullptr; }

  // The earlier terms, newest first. A term goes in only when no entry
  // begins with it (ignoring case); nothing is ever removed.
  const std::vector<std::u16string>& history() const { return history_; }
  // The history kept from an earlier run (the settings file), newest first.
  void set_history(std::vector<std::u16string> history) { history_ = std::move(history); }

  // Runs a search of `kind` for the typed term and always shows what it
  // found, through show_results: the grid, its title row and the status
  // text are the new search's, and the hits drawn in the text on screen
  // are dropped (hits().hits emptied). Returns true when something was
  // found. Nothing found: the grid is emptied under a title row with the
  // counts ("…，0篇"), "没有找到" is shown, the hit list and highlight term
  // are empty. A blank term searches nothing: the title row and the status
  // text say what to type. No catalogue: nothing happens.
  bool run(std::u16string_view typed, int kind);

  // Taken by the next full-text search (a repeat with other options runs
  // again).
  void set_full_text_options(const FullTextOptions& options) { options_ = options; }
  const FullTextOptions& full_text_options() const { return options_; }

  // The search's lines (the result, not its narrowing), with each line's
  // hits beside it, the catalogue they belong to and the kind of search.
  const std::vector<TLine*>& hit_lines() const { return hit_lines_; }
  const std::vector<uint32_t>& line_hits() const { return line_hits_; }
  DirBase* hit_directory() const { return hit_directory_; }
  int result_kind() const { return result_kind_; }
  // The last result's kind as an export's stamp names it (ReproductionStamp).
  std::string stamp_kind() const;
  // Changes with every search that reaches an index (not with a repeat
  // answered from the last result, nor with a narrowing).
  unsigned result_serial() const { return result_serial_; }
  // The forms the last full-text search searched together (the term first)
  // and, per hit line, its hits per form; none for a plain search.
  const std::vector<std::u16string>& forms() const { return forms_; }
  std::vector<uint32_t> form_hits(size_t hit_line) const;
  // Per hit line of a search in the base reading or either: its hits split
  // by reading; empty otherwise.
  const std::vector<ReadingHits>& reading_hits() const { return reading_hits_; }
  int text_count() const { return text_count_; }
  int hit_count() const { return hit_count_; }
  const std::u16string& status_text() const { return status_text_; }
  // How many searches went to an index (a repeat answered from the last
  // result does not count).
  int index_searches() const { return index_searches_; }
  // The similar search's index and store (kept for the parallel passages
  // too), and the rule the last similar result was found by.
  SimilarSource& similar_source() { return similar_.source(); }
  const MatchRule& similar_rule() const { return similar_rule_; }
  // The last 組合檢索 query as parsed; empty when the results are not a
  // query's.
  const std::u16string& query_text() const { return query_text_; }

  // Forgets the last result's lines and the highlight term (before its
  // catalogue closes, or when a search finds nothing).
  void forget_results();

  // The scope every search runs in (search_scope_state.h). A scope that
  // holds no text finds nothing and says so; one the searched catalogue
  // cannot take is refused with its reason.
  SearchScopeState& scope() { return scope_; }

  // Lists only the result's entries at these positions (ascending), shown
  // again through show_results with `narrowed` set; the grid, the hits in
  // context and F3/F4 then go by shown_lines(). The next search, or
  // clear_narrowing(), lists the whole result again.
  void narrow(const std::vector<uint32_t>& entries);
  void clear_narrowing();
  bool narrowed() const { return narrowed_; }
  const std::vector<TLine*>& shown_lines() const { return narrowed_ ? shown_lines_ : hit_lines_; }

 private:
  void add_to_history(std::u16string_view term);
  void show(std::u16string_view typed, int kind, bool narrowing = false);
  // The last results again, as narrowed now.
  void show_again();
  void clear_narrowing_quietly();
  // An empty result list under a title row (and status text) of note.
  void show_without_results(int kind, std::u16string_view note);
  // A search refused before it ran: no result, the reason as its title
  // row and in a message. Always false, for the caller to return.
  bool refuse_search(int kind, const std::u16string& why);
  // Keeps a search's result as the one shown; an empty one is shown as
  // "0篇" with the reason (a failure, an empty scope, or not found) and
  // gives false.
  bool take_result(CatalogueSearchResult& result, IndexStatus status, DirBase* directory, std::u16string_view typed,
                   int kind, bool empty_scope);
  // The full-text search with the options chosen. False when it was
  // refused before searching, with the reason in *refused.
  bool search_full_text(DirBase& directory, const std::u16string& term, const TextScope* scope, IndexStatus& status,
                        CatalogueSearchResult& result, std::u16string* refused);
  // A 組合檢索 query: parsed (a refusal shown under the box), answered again
  // from the last result when it is the same query in the same scope, else
  // searched.
  bool run_query(std::u16string_view typed);

  HitState& hits_;
  SearchView& view_;
  DirBase* catalogue_ = nullptr;
  DirBase* author_directory_ = nullptr;
  std::vector<std::u16string> history_;
  FullTextOptions options_;
  FullTextOptions searched_options_;  // those of the full-text result kept
  std::vector<TLine*> hit_lines_;
  std::vector<std::u16string> forms_;
  std::vector<uint32_t> form_hits_;  // hit line k's hits of form f at k * forms_.size() + f
  std::vector<uint32_t> line_hits_;
  std::vector<ReadingHits> reading_hits_;
  ReadingHits reading_total_;
  SimilarKind similar_;
  MatchRule similar_rule_;
  std::vector<std::u16string> similar_cells_;  // the 差異 cell of each hit line
  DirBase* hit_directory_ = nullptr;
  int result_kind_ = kFullTextSearch;
  unsigned result_serial_ = 0;
  SearchScopeState scope_;
  unsigned scope_version_ = 0;  // of the last search
  std::u16string scope_label_;  // of the last search
  // The last results shown, for a narrowing.
  std::u16string shown_typed_;
  int shown_kind_ = kFullTextSearch;
  bool narrowed_ = false;
  std::vector<TLine*> shown_lines_;
  std::vector<uint32_t> shown_entries_;  // the result's entry each shown line is
  int text_count_ = 0;
  int hit_count_ = 0;
  std::u16string status_text_;
  std::string side_file_notice_;  // from the last search, shown once
  int index_searches_ = 0;
  std::u16string query_text_;
  // Lines and stanzas, and a query's later terms in few texts, are read
  // from the index's searchable-text store once there is one.
  KeptSearchableTextStore store_;
};

}  // namespace corvel
