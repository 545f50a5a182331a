#include "shell/search/search_controller.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>

#include "chars/unihan.h"
#include "chars/variant_search.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/catalogue/dir_base.h"
#include "query/catalogue_query.h"
#include "query/query_hits.h"
#include "text/search_alphabet.h"
#include "text/hit_state.h"
#include "text/utf16.h"

namespace corvel {
namespace {

// In the combo's order. 相似檢索's and 組合檢索's results are full-text
// results: the same grid, columns and hit stepping (hits in the pane, in
// context, F3 and F4).
const std::vector<SearchKindInfo>& kinds_table() {
  static const std::vector<SearchKindInfo> kinds = {
      {kFullTextSearch, u"全文檢索", 1, u"全文檢索，", {u"標題", u"著者", u"朝代", u"筆數"}},
      {kTitleSearch, u"標題檢索", 2, u"標題檢索，", {u"標題", u"著者", u"朝代"}},
      {kAuthorSearch, u"著者檢索", 3, u"著者檢索，", {u"經名", u"著者", u"朝代"}},
      // The full text with a few characters changed.
      {kSimilarSearch, u"相似檢索", 1, u"相似檢索，", {u"標題", u"著者", u"朝代", u"筆數"}},
      {kQuerySearch, u"組合檢索", 1, u"組合檢索，", {u"標題", u"著者", u"朝代", u"筆數"}},
  };
  return kinds;
}

// The kinds whose results count hits (筆) as well as texts.
bool counts_hits(int kind) { return kind == kFullTextSearch || kind == kSimilarSearch || kind == kQuerySearch; }

icu::UnicodeString folded_case(std::u16string_view s) {
  icu::UnicodeString u(s.data(), static_cast<int32_t>(s.size()));
  u.foldCase();
  return u;
}

std::u16string decimal(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", n);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

int clamp_count(int64_t n) { return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n); }

// Nothing typed but blanks (the ideographic space among them).
bool is_blank(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; });
}

}  // namespace

const SearchKindInfo* search_kind_info(int kind) {
  for (const SearchKindInfo& k : kinds_table())
    if (k.kind == kind) return &k;
  return nullptr;
}

int search_kind_count() { return static_cast<int>(kinds_table().size()); }

std::string SearchController::stamp_kind() const {
  switch (result_kind_) {
    case kTitleSearch: return "title";
    case kAuthorSearch: return "author";
    case kSimilarSearch:
      return "similar --max-diff " + std::to_string(similar_rule_.max_differences) +
             (similar_rule_.indels ? " --indels" : "");
    case kQuerySearch: return "query";
    default: return "full";
  }
}

const std::vector<SearchKindInfo>& search_kinds() { return kinds_table(); }

void SearchController::add_to_history(std::u16string_view term) {
  const icu::UnicodeString wanted = folded_case(term);
  for (const std::u16string& item : history_)
    if (folded_case(item).startsWith(wanted)) return;
  history_.insert(history_.begin(), std::u16string(term));
}

bool SearchController::run(std::u16string_view typed, int kind) {
  if (!catalogue_) return false;
  const SearchKindInfo* info = search_kind_info(kind);
  if (!info) return false;
  // Whatever this search finds, the hits drawn in the text on screen are
  // the last search's: they go, and the pane shows the text plain until a
  // result is opened.
  hits_.hits.clear();
  hits_.current = 0;
  view_.reset_result_row();
  view_.clear_query_error();
  if (is_blank(typed)) {
    forget_results();
    show_without_results(kind, u"請先在檢索框中輸入要檢索的字詞");
    return false;
  }
  add_to_history(typed);
  if (kind == kQuerySearch) return run_query(typed);
  const std::u16string term = normalise_query(typed);
  if (term.empty()) {
    // Nothing of it is in the indexes (Latin letters, punctuation): said
    // as such rather than searched.
    forget_results();
    show_without_results(kind, u"「" + std::u16string(typed) + u"」中沒有可檢索的漢字");
    view_.show_message(u"没有找到");
    return false;
  }

  // The last full-text result is shown again rather than searched again
  // (with the same options, in the same scope).
  if (kind == kFullTextSearch && result_kind_ == kFullTextSearch && term == hits_.term && !hits_.finder &&
      !hit_lines_.empty() &&
      options_ == searched_options_ && scope_version_ == scope_.version()) {
    clear_narrowing_quietly();
    show(typed, kind);
    return true;
  }

  hit_lines_.clear();
  line_hits_.clear();
  clear_narrowing_quietly();
  ++result_serial_;
  result_kind_ = kind;
  scope_version_ = scope_.version();
  scope_label_ = scope_.label();
  hits_.term.clear();
  hits_.forms.clear();
  hits_.search_reading = 0;
  hits_.similar = false;
  similar_cells_.clear();
  hits_.finder.reset();
  query_text_.clear();
  forms_.clear();
  form_hits_.clear();
  reading_hits_.clear();
  reading_total_ = {};
  CatalogueSearchResult result;
  result.text_count = text_count_;
  result.hit_count = hit_count_;
  IndexStatus status = IndexStatus::Ok;
  DirBase* directory = kind == kAuthorSearch ? author_directory_ : catalogue_;
  // The scope narrows the candidates inside the search; one that holds no
  // text needs no search to find nothing.
  SearchScopeState::ForSearch scoped;
  if (directory) scoped = scope_.for_catalogue(*directory);
  if (!scoped.refusal.empty()) {
    return refuse_search(kind, scoped.refusal);
  }
  const bool empty_scope = scoped.scope && scoped.lines == 0;
  if (directory && !empty_scope) {
    ++index_searches_;
    switch (kind) {
      case kFullTextSearch: {
        std::u16string refused;
        if (!search_full_text(*directory, term, scoped.scope, status, result, &refused)) {
          return refuse_search(kind, refused);
        }
        break;
      }
      case kSimilarSearch: {
        SimilarKindResult found;
        std::u16string refused;
        if (!similar_.run(*directory, term, options_.max_differences, options_.indels, scoped.scope, found, &refused)) {
          return refuse_search(kind, refused);
        }
        similar_rule_ = found.rule;
        similar_cells_ = std::move(found.differences);
        result.lines = std::move(found.lines);
        result.line_hits = std::move(found.line_hits);
        if (!result.lines.empty()) {
          result.text_count = found.text_count;
          result.hit_count = found.hit_count;
        }
        break;
      }
      case kTitleSearch: status = title_search(*directory, term, result, scoped.scope); break;
      default: status = author_search(*directory, term, result, scoped.scope); break;
    }
  }
  side_file_notice_ = result.side_file_notice;
  if (!take_result(result, status, directory, typed, kind, empty_scope)) return false;
  if (kind == kFullTextSearch || kind == kSimilarSearch) {
    hits_.active = true;
    hits_.term = term;
    hits_.forms = forms_;
    hits_.similar = kind == kSimilarSearch;
    // The similar search looks in the revised reading, the index's.
    hits_.search_reading =
        hits_.similar || options_.variant_chars ? 0 : static_cast<uint8_t>(options_.reading);
    hits_.max_differences = hits_.similar ? similar_rule_.max_differences : 0;
    hits_.indels = hits_.similar && similar_rule_.indels;
    searched_options_ = options_;
  }
  show(typed, kind);
  return true;
}

bool SearchController::run_query(std::u16string_view typed) {
  ParsedQuery parsed = parse_query(typed);
  if (!parsed.query) {
    // Never an empty result that looks like "nothing found": the title row
    // says the query was refused, the box shows where.
    forget_results();
    show_without_results(kQuerySearch, u"檢索式有誤：" + parsed.error.message);
    view_.show_query_error(typed, parsed.error);
    return false;
  }
  const std::u16string as_parsed = corvel::query_text(*parsed.query);
  // The last query's result is shown again rather than searched again (in
  // the same scope).
  if (hits_.finder && as_parsed == query_text_ && as_parsed == hits_.term && !hit_lines_.empty() &&
      scope_version_ == scope_.version()) {
    clear_narrowing_quietly();
    show(typed, kQuerySearch);
    return true;
  }
  hit_lines_.clear();
  line_hits_.clear();
  clear_narrowing_quietly();
  ++result_serial_;
  result_kind_ = kQuerySearch;
  scope_version_ = scope_.version();
  scope_label_ = scope_.label();
  hits_.term.clear();
  hits_.forms.clear();
  hits_.finder.reset();
  hits_.search_reading = 0;
  hits_.similar = false;
  similar_cells_.clear();
  forms_.clear();
  form_hits_.clear();
  reading_hits_.clear();
  reading_total_ = {};
  query_text_ = as_parsed;
  SearchScopeState::ForSearch scoped = scope_.for_catalogue(*catalogue_);
  if (!scoped.refusal.empty()) {
    return refuse_search(kQuerySearch, scoped.refusal);
  }
  const bool empty_scope = scoped.scope && scoped.lines == 0;
  CatalogueSearchResult result;
  std::u16string refusal;
  IndexStatus status = IndexStatus::Ok;
  if (!empty_scope) {
    ++index_searches_;
    CatalogueQueryOptions options;
    options.store = store_.for_catalogue(catalogue_->path());
    options.scope = scoped.scope;
    status = query_full_text_search(*catalogue_, *parsed.query, result, &refusal, options);
  }
  side_file_notice_ = result.side_file_notice;
  if (!refusal.empty()) {
    return refuse_search(kQuerySearch, refusal);
  }
  if (!take_result(result, status, catalogue_, typed, kQuerySearch, empty_scope)) return false;
  hits_.active = true;
  hits_.term = as_parsed;
  hits_.finder = std::make_shared<QueryHitFinder>(std::move(*parsed.query));
  show(typed, kQuerySearch);
  return true;
}

bool SearchController::search_full_text(DirBase& directory, const std::u16string& term, const TextScope* scope,
                                        IndexStatus& status, CatalogueSearchResult& result, std::u16string* refused) {
  if (!options_.variant_chars && options_.reading != SearchReading::kRevised) {
    // The side data of the base readings, built from the texts the first
    // time (well under a second for the whole corpus) and kept after.
    const std::shared_ptr<const BaseReadings> readings = base_readings_for(directory);
    if (!readings) {
      status = IndexStatus::NoWordFile;
      return true;
    }
    ReadingSearchResult found;
    status = reading_full_text_search(directory, term, options_.reading, *readings, found, scope);
    if (status != IndexStatus::Ok) return true;
    // Each line's hits in the reading searched, as a plain search gives them.
    result.line_hits.clear();
    for (const ReadingHits& h : found.hits) result.line_hits.push_back(h.in(options_.reading));
    result.lines = std::move(found.lines);
    result.text_count = found.text_count;
    result.hit_count = found.hit_count;
    reading_hits_ = std::move(found.hits);
    reading_total_ = found.total;
    return true;
  }
  if (!options_.variant_chars) {
    status = full_text_search(directory, term, result, scope);
    return true;
  }
  const UnihanIndex* unihan = shared_unihan();
  if (!unihan) {
    *refused = u"異體字通檢要用 Unihan 資料（unicode-data），現在讀不到";
    return false;
  }
  const QueryExpansion expansion = expand_query(term, *unihan);
  if (expansion.too_many()) {
    *refused = too_many_forms_message(expansion.combinations);
    return false;
  }
  // A term without variant forms is searched as it stands.
  if (expansion.forms.size() <= 1) {
    status = full_text_search(directory, term, result, scope);
    return true;
  }
  VariantSearchResult found;
  status = variant_full_text_search(directory, expansion.forms, found, scope);
  if (status != IndexStatus::Ok) return true;
  // Each line's hits, every form's together, as a plain search gives them.
  result.line_hits.assign(found.lines.size(), 0);
  for (size_t k = 0; k < found.lines.size(); ++k)
    for (size_t f = 0; f < found.form_count; ++f) result.line_hits[k] += found.hits_of(k, f);
  result.lines = std::move(found.lines);
  result.text_count = found.text_count;
  result.hit_count = found.hit_count;
  forms_ = expansion.forms;
  form_hits_ = std::move(found.form_hits);
  return true;
}

std::vector<uint32_t> SearchController::form_hits(size_t hit_line) const {
  const size_t n = forms_.size();
  if (n == 0 || (hit_line + 1) * n > form_hits_.size()) return {};
  return {form_hits_.begin() + static_cast<std::ptrdiff_t>(hit_line * n),
          form_hits_.begin() + static_cast<std::ptrdiff_t>((hit_line + 1) * n)};
}

void SearchController::narrow(const std::vector<uint32_t>& entries) {
  shown_lines_.clear();
  shown_entries_.clear();
  shown_lines_.reserve(entries.size());
  for (uint32_t k : entries) {
    if (k >= hit_lines_.size()) continue;
    shown_lines_.push_back(hit_lines_[k]);
    shown_entries_.push_back(k);
  }
  narrowed_ = true;
  show_again();
}

void SearchController::clear_narrowing() {
  if (!narrowed_) return;
  clear_narrowing_quietly();
  show_again();
}

void SearchController::clear_narrowing_quietly() {
  narrowed_ = false;
  shown_lines_.clear();
  shown_entries_.clear();
}

void SearchController::show_again() {
  if (hit_lines_.empty()) return;
  // The grid's current row names a line of the list it showed: a click on
  // a row of the new list is to open it.
  view_.reset_result_row();
  show(shown_typed_, shown_kind_, true);
}

void SearchController::forget_results() {
  hit_lines_.clear();
  reading_hits_.clear();
  reading_total_ = {};
  hits_.search_reading = 0;
  forms_.clear();
  form_hits_.clear();
  hits_.forms.clear();
  line_hits_.clear();
  clear_narrowing_quietly();
  ++result_serial_;
  hit_directory_ = nullptr;
  text_count_ = hit_count_ = 0;
  hits_.active = false;
  hits_.term.clear();
  hits_.similar = false;
  similar_cells_.clear();
  hits_.finder.reset();
  query_text_.clear();
}

bool SearchController::refuse_search(int kind, const std::u16string& why) {
  forget_results();
  show_without_results(kind, why);
  view_.show_message(why);
  return false;
}

bool SearchController::take_result(CatalogueSearchResult& result, IndexStatus status, DirBase* directory,
                                   std::u16string_view typed, int kind, bool empty_scope) {
  hit_lines_ = std::move(result.lines);
  line_hits_ = std::move(result.line_hits);
  hit_directory_ = directory;
  text_count_ = clamp_count(result.text_count);
  hit_count_ = clamp_count(result.hit_count);
  const char16_t* failure = index_status_message(status);
  if (failure) view_.show_message(failure);
  if (!hit_lines_.empty()) return true;
  // The grid, its title row and the status bar say "0篇" behind the box.
  text_count_ = hit_count_ = 0;
  hits_.active = false;
  show(typed, kind);
  // A search that could not run has said why; "not found" is the answer
  // of one that ran (in a scope that holds no text, that it holds none).
  if (!failure)
    view_.show_message(empty_scope ? u"範圍「" + scope_label_ + u"」中沒有經文" : std::u16string(u"没有找到"));
  return false;
}

void SearchController::show_without_results(int kind, std::u16string_view note) {
  const SearchKindInfo* info = search_kind_info(kind);
  status_text_ = info->status_prefix + std::u16string(note);
  SearchResults results;
  results.kind = kind;
  results.info = info;
  results.title_row = note;
  results.directory = nullptr;
  results.hits = &hit_lines_;
  view_.show_results(results);
}

void SearchController::show(std::u16string_view typed, int kind, bool narrowing) {
  shown_typed_ = std::u16string(typed);
  shown_kind_ = kind;
  const SearchKindInfo* info = search_kind_info(kind);
  std::u16string counts = decimal(text_count_);
  counts += u"篇";
  if (counts_hits(kind)) {
    counts += u"，";
    counts += decimal(hit_count_);
    counts += u"筆";
  }
  // A query's header repeats it as it was read, every group in parentheses.
  std::u16string title_row = (kind == kQuerySearch ? query_text_ : std::u16string(typed)) + u"，";
  if (!scope_label_.empty()) title_row += u"範圍：" + scope_label_ + u"，";
  title_row += counts;
  if (kind == kFullTextSearch && !forms_.empty()) title_row += u"（異體字通檢，" + decimal(static_cast<int>(forms_.size())) + u"種寫法）";
  if (kind == kFullTextSearch && !reading_hits_.empty()) {
    title_row += searched_options_.reading == SearchReading::kBase ? u"（底本用字；" : u"（兩讀皆檢；";
    title_row += u"兩讀" + decimal(clamp_count(reading_total_.both)) + u"筆，僅底本" +
                 decimal(clamp_count(reading_total_.base_only)) + u"筆，僅修訂" +
                 decimal(clamp_count(reading_total_.revised_only)) + u"筆）";
  }
  if (kind == kSimilarSearch)
    title_row += u"（容許" + decimal(static_cast<int>(similar_rule_.max_differences)) + u"字不同" +
                 (similar_rule_.indels ? u"，含增刪" : u"") + u"）";
  status_text_ = info->status_prefix + title_row;
  // Said once, with the search that found the pair file damaged.
  if (!side_file_notice_.empty()) {
    status_text_.push_back(u'\u3000');
    status_text_.append(from_utf8(side_file_notice_));
  }
  side_file_notice_.clear();
  SearchResults results;
  results.kind = kind;
  results.info = info;
  results.title_row = title_row;
  results.directory = hit_directory_;
  results.hits = &shown_lines();
  results.narrowed = narrowing;
  if (kind == kFullTextSearch && !reading_hits_.empty()) {
    // 筆數 split: found in both readings, in the base only, in the revised
    // only. A narrowed grid's row k shows the result's entry shown_entries_[k].
    results.extra_headers = {u"兩讀", u"僅底本", u"僅修訂"};
    results.extra_cell = [this](int row, int extra) {
      if (row < 0) return std::u16string();
      size_t entry = static_cast<size_t>(row);
      if (narrowed_) entry = entry < shown_entries_.size() ? shown_entries_[entry] : SIZE_MAX;
      if (entry >= reading_hits_.size()) return std::u16string();
      const ReadingHits& h = reading_hits_[entry];
      return decimal(static_cast<int>(extra == 0 ? h.both : extra == 1 ? h.base_only : h.revised_only));
    };
  }
  if (kind == kFullTextSearch && !forms_.empty()) {
    results.extra_headers = {u"用字"};
    // A narrowed grid's row k shows the result's entry shown_entries_[k].
    results.extra_cell = [this](int row, int) {
      if (row < 0) return std::u16string();
      size_t entry = static_cast<size_t>(row);
      if (narrowed_) entry = entry < shown_entries_.size() ? shown_entries_[entry] : SIZE_MAX;
      return entry == SIZE_MAX ? std::u16string() : forms_found(forms_, form_hits(entry));
    };
  }
  if (kind == kSimilarSearch) {
    results.extra_headers = {u"差異"};
    results.extra_cell = [this](int row, int) {
      if (row < 0) return std::u16string();
      size_t entry = static_cast<size_t>(row);
      if (narrowed_) entry = entry < shown_entries_.size() ? shown_entries_[entry] : SIZE_MAX;
      return entry < similar_cells_.size() ? similar_cells_[entry] : std::u16string();
    };
  }
  view_.show_results(results);
}

}  // namespace corvel
