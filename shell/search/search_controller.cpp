#include "shell/search/search_controller.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>

#include "chars/unihan.h"
#include "chars/variant_search.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/catalogue/dir_base.h"
#include "text/search_alphabet.h"
#include "text/hit_state.h"
#include "text/utf16.h"

namespace corvel {
namespace {

const SearchKindInfo kKinds[] = {
    {u"全文檢索", 1, u"全文檢索，", {u"標題", u"著者", u"朝代", u"筆數"}},
    {u"標題檢索", 2, u"標題檢索，", {u"標題", u"著者", u"朝代"}},
    {u"著者檢索", 3, u"著者檢索，", {u"經名", u"著者", u"朝代"}},
};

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
  return kind >= 0 && kind < 3 ? &kKinds[kind] : nullptr;
}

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
  if (is_blank(typed)) {
    forget_results();
    show_without_results(kind, u"請先在檢索框中輸入要檢索的字詞");
    return false;
  }
  add_to_history(typed);
  const std::u16string term = normalise_query(typed);
  if (term.empty()) {
    // Nothing of it is in the indexes (Latin letters, punctuation): said
    // as such rather than searched.
    forget_results();
    show_without_results(kind, u"「" + std::u16string(typed) + u"」中沒有可檢索的漢字");
    view_.show_message(u"没有找到");
    return false;
  }

  // The last full-text result is shown again rather than searched again.
  if (kind == kFullTextSearch && term == hits_.term && !hit_lines_.empty() && options_ == searched_options_) {
    show(typed, kind);
    return true;
  }

  hit_lines_.clear();
  hits_.term.clear();
  hits_.forms.clear();
  forms_.clear();
  form_hits_.clear();
  CatalogueSearchResult result;
  result.text_count = text_count_;
  result.hit_count = hit_count_;
  IndexStatus status = IndexStatus::Ok;
  DirBase* directory = kind == kAuthorSearch ? author_directory_ : catalogue_;
  if (directory) {
    ++index_searches_;
    switch (kind) {
      case kFullTextSearch: {
        std::u16string refused;
        if (!search_full_text(*directory, term, status, result, &refused)) {
          forget_results();
          show_without_results(kind, refused);
          view_.show_message(refused);
          return false;
        }
        break;
      }
      case kTitleSearch: status = title_search(*directory, term, result); break;
      default: status = author_search(*directory, term, result); break;
    }
  }
  side_file_notice_ = result.side_file_notice;
  hit_lines_ = std::move(result.lines);
  hit_directory_ = directory;
  text_count_ = clamp_count(result.text_count);
  hit_count_ = clamp_count(result.hit_count);
  const char16_t* failure = index_status_message(status);
  if (failure) view_.show_message(failure);
  if (hit_lines_.empty()) {
    // The grid, its title row and the status bar say "0篇" behind the box.
    text_count_ = hit_count_ = 0;
    hits_.active = false;
    show(typed, kind);
    // A search that could not run has said why; "not found" is the answer
    // of one that ran.
    if (!failure) view_.show_message(u"没有找到");
    return false;
  }
  if (kind == kFullTextSearch) {
    hits_.active = true;
    hits_.term = term;
    hits_.forms = forms_;
    searched_options_ = options_;
  }
  show(typed, kind);
  return true;
}

bool SearchController::search_full_text(DirBase& directory, const std::u16string& term, IndexStatus& status,
                                        CatalogueSearchResult& result, std::u16string* refused) {
  if (!options_.variant_chars) {
    status = full_text_search(directory, term, result);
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
    status = full_text_search(directory, term, result);
    return true;
  }
  VariantSearchResult found;
  status = variant_full_text_search(directory, expansion.forms, found);
  if (status != IndexStatus::Ok) return true;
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

void SearchController::forget_results() {
  hit_lines_.clear();
  forms_.clear();
  form_hits_.clear();
  hits_.forms.clear();
  hit_directory_ = nullptr;
  text_count_ = hit_count_ = 0;
  hits_.active = false;
  hits_.term.clear();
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

void SearchController::show(std::u16string_view typed, int kind) {
  const SearchKindInfo* info = search_kind_info(kind);
  std::u16string counts = decimal(text_count_);
  counts += u"篇";
  if (kind == kFullTextSearch) {
    counts += u"，";
    counts += decimal(hit_count_);
    counts += u"筆";
  }
  std::u16string title_row = std::u16string(typed) + u"，" + counts;
  if (kind == kFullTextSearch && !forms_.empty()) title_row += u"（異體字通檢，" + decimal(static_cast<int>(forms_.size())) + u"種寫法）";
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
  results.hits = &hit_lines_;
  if (kind == kFullTextSearch && !forms_.empty()) {
    results.extra_headers = {u"用字"};
    results.extra_cell = [this](int row, int) {
      return row < 0 ? std::u16string() : forms_found(forms_, form_hits(static_cast<size_t>(row)));
    };
  }
  view_.show_results(results);
}

}  // namespace corvel
