/*
 * Turns a search result into counts by group and for the tree, and filters its entries by the
 * picked groups. set_catalogues comes first; set_result then has prepare build the tables of the
 * corpus if they are not there yet, translates the result's lines to corpus lines and counts them.
 * narrowed works from what set_result stored: result_lines_ and result_hits_ run parallel to the
 * caller's lines, so a position in them is a position there.
 */
#include "shell/stats/search_statistics.h"

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/facets/search_scope.h"
#include "corpus/facets/text_sizes.h"
#include "text/element.h"
#include "text/utf16.h"

namespace corvel {

void SearchStatistics::set_catalogues(const DirBase* corpus, const DirBase* author_directory) {
  // The comparisons need the old pointers, so they come before the assignments. A new author
  // directory alone drops just the line map; the groups, sizes and tree depend on the corpus only.
  if (corpus != corpus_) {
    groups_.reset();
    sizes_.reset();
    sizes_note_.clear();
    tree_ = TreeHitCounts();
  }
  if (author_directory != author_directory_ || corpus != corpus_) {
    corpus_line_of_.clear();
    mapped_ = false;
  }
  corpus_ = corpus;
  author_directory_ = author_directory;
  clear_result();
}

bool SearchStatistics::prepare() {
  if (!corpus_) return false;
  // groups_ doubles as the mark that everything was built. A failed load of the sizes therefore
  // stays, with its note, until the corpus changes.
  if (groups_) return true;
  groups_ = std::make_unique<TextGroups>(TextGroups::build(*corpus_));
  std::string why;
  if (std::optional<TextSizes> s = load_text_sizes(index_word_file(corpus_->path(), ""), index_posting_file(corpus_->path(), ""),
                                                   static_cast<uint32_t>(corpus_->line_count()), &why)) {
    sizes_.emplace();
    for (const FacetKind k : kAllFacetKinds) sizes_->of_facet[facet_slot(k)] = group_sizes(groups_->facet(k), s->of_text);
  } else {
    sizes_note_ = u"不能計算每百萬字的頻率：" + from_utf8(why);
  }
  tree_.build(*corpus_);
  return true;
}

void SearchStatistics::set_result(const DirBase* searched, std::span<TLine* const> lines, std::span<const uint32_t> hits,
                                  bool with_rates) {
  clear_result();
  if (!searched || !prepare()) return;
  const bool by_author = searched != corpus_;
  if (by_author && !mapped_) {
    corpus_line_of_ = corpus_lines_of_author_catalogue(*searched);
    mapped_ = true;
  }
  std::vector<uint32_t> ids, counted_hits;
  const size_t n = std::min(lines.size(), hits.size());
  result_lines_.reserve(n);
  ids.reserve(n);
  counted_hits.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    int64_t line = lines[k] ? lines[k]->index() : -1;
    if (by_author) line = line >= 0 && static_cast<size_t>(line) < corpus_line_of_.size() ? corpus_line_of_[static_cast<size_t>(line)] : -1;
    // An entry without a corpus line keeps its place here but is left out of ids. Lines that map
    // to 7, none and 9 with hits 2, 3 and 4 are counted as 7 and 9 with 2 and 4, while the totals
    // below say 3 texts and 9 hits.
    result_lines_.push_back(line >= 0 ? static_cast<uint32_t>(line) : UINT32_MAX);
    if (line < 0) continue;
    ids.push_back(static_cast<uint32_t>(line));
    counted_hits.push_back(hits[k]);
  }
  result_hits_.assign(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(n));
  const bool rates = with_rates && sizes_.has_value();
  facets_ = count_facets(*groups_, rates ? &*sizes_ : nullptr, ids, counted_hits, kAllFacetKinds);
  // The totals are the search's own, author lines that name no text too.
  facets_.texts = static_cast<int64_t>(n);
  facets_.hits = 0;
  for (size_t k = 0; k < n; ++k) facets_.hits += hits[k];
  rates_note_ = rates ? u"" : !with_rates ? u"每百萬字的頻率只算全文檢索" : sizes_note_;
  tree_.set_result(ids, counted_hits);
  has_result_ = true;
}

void SearchStatistics::clear_result() {
  has_result_ = false;
  result_lines_.clear();
  result_hits_.clear();
  facets_ = SearchFacets();
  rates_note_.clear();
  narrowing_.clear();
  tree_.clear_result();
}

SearchStatistics::Narrowed SearchStatistics::narrowed() const {
  Narrowed out;
  if (!groups_) return out;
  const FacetNarrowing::Test test = narrowing_.test(*groups_);
  out.entries.reserve(result_lines_.size());
  for (size_t k = 0; k < result_lines_.size(); ++k) {
    // Entries without a corpus line belong to no group and are skipped, so these sums can stay
    // below the totals in facets_.
    if (result_lines_[k] == UINT32_MAX || !test.passes(result_lines_[k])) continue;
    out.entries.push_back(static_cast<uint32_t>(k));
    ++out.texts;
    out.hits += result_hits_[k];
  }
  return out;
}

}  // namespace corvel
