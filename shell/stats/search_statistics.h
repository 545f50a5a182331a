#pragma once
// What the 統計 page, the narrowing bar and the tree's counts show for the
// search on screen: the facets of its result (corpus/facets), the tree's
// hit counts and the narrowing picked in the page. No window code: the
// page and the tests drive it alike.
//
// The groups, the texts' sizes and the tree's ranges are made once per
// corpus catalogue, at the first result (or by prepare()). A result of the author search is
// counted as the corpus lines its author-catalogue lines stand for.
//
// Ownership: points at the catalogues (owned by the main frame) and at the
// result's lines (owned by their catalogue); set_catalogues() again, or
// clear_result(), before either goes.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "corpus/facets/facet_counts.h"
#include "corpus/facets/facet_narrowing.h"
#include "corpus/facets/text_groups.h"
#include "corpus/facets/tree_hit_counts.h"

namespace corvel {

class DirBase;
class TLine;

class SearchStatistics {
 public:
  void set_catalogues(const DirBase* corpus, const DirBase* author_directory);
  // Builds the groups, the sizes and the tree's ranges now; false without a
  // corpus catalogue.
  bool prepare();
  bool prepared() const { return groups_ != nullptr; }

  // A new result: the searched catalogue's lines with their hits. Rates
  // are counted for a full-text result only (with_rates): the sizes are of
  // the texts, not of their titles or authors. Clears the narrowing.
  void set_result(const DirBase* searched, std::span<TLine* const> lines, std::span<const uint32_t> hits,
                  bool with_rates);
  void clear_result();
  bool has_result() const { return has_result_; }

  const SearchFacets& facets() const { return facets_; }
  const TextGroups* groups() const { return groups_.get(); }
  const TreeHitCounts& tree_counts() const { return tree_; }
  // Each group's characters; null when the sizes could not be read.
  const GroupSizeTable* sizes() const { return sizes_ ? &*sizes_ : nullptr; }
  // Why the rates are missing (the sizes could not be read, or the result
  // is not a full-text one); "" when they are there.
  const std::u16string& rates_note() const { return rates_note_; }

  // The narrowing: the result's entries (positions in the lines given to
  // set_result) that pass it, and their texts and hits.
  FacetNarrowing& narrowing() { return narrowing_; }
  const FacetNarrowing& narrowing() const { return narrowing_; }
  struct Narrowed {
    std::vector<uint32_t> entries;
    int64_t texts = 0;
    int64_t hits = 0;
  };
  Narrowed narrowed() const;

 private:
  const DirBase* corpus_ = nullptr;
  const DirBase* author_directory_ = nullptr;
  std::unique_ptr<TextGroups> groups_;
  std::optional<GroupSizeTable> sizes_;
  std::u16string sizes_note_;
  TreeHitCounts tree_;
  std::vector<int32_t> corpus_line_of_;  // of the author directory
  bool mapped_ = false;

  bool has_result_ = false;
  std::vector<uint32_t> result_lines_;  // corpus line per entry (UINT32_MAX: none)
  std::vector<uint32_t> result_hits_;
  SearchFacets facets_;
  std::u16string rates_note_;
  FacetNarrowing narrowing_;
};

}  // namespace corvel
