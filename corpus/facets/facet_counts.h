#pragma once
// The statistics of one search: per facet, per group that holds a matching
// text, the texts, the hits and the rate per million characters of that
// group's own text (all its texts, matching or not), so that a dynasty that
// wrote little is not hidden behind one that wrote much.
//
// The groups of every facet but the tune share out the search's texts and
// hits: their texts and hits add up to the search's totals (the collection
// facet's at each level of the tree). The tune facet counts the texts that
// have a tune.
//
// Rates are hits / group characters x 10^6. Without the group sizes (they
// could not be read) every rate is NaN and `rates_known` false: the caller
// says so rather than show a rate it does not have.
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "corpus/facets/text_groups.h"

namespace corvel {

struct FacetRow {
  uint32_t group = kNoGroup;
  int64_t texts = 0;
  int64_t hits = 0;
  uint64_t characters = 0;  // of the group's whole text; 0 when unknown
  double per_million = std::nan("");
};

struct FacetTable {
  FacetKind kind = FacetKind::kDynasty;
  // The groups with at least one matching text, in group order (for the
  // collection facet: tree order, a parent before its children).
  std::vector<FacetRow> rows;
};

struct SearchFacets {
  int64_t texts = 0;  // the search's totals
  int64_t hits = 0;
  bool rates_known = false;
  std::vector<FacetTable> tables;  // in the order asked for
  const FacetTable* table(FacetKind kind) const;
};

// Per facet, the characters of each group (text_sizes.h group_sizes).
struct GroupSizeTable {
  std::array<std::vector<uint64_t>, kFacetKindCount> of_facet;
};

// Counts the search's texts (ids: line indices, ascending or not; hits:
// the occurrences of each) by the groups of each kind asked for. sizes may
// be null (no rates).
SearchFacets count_facets(const TextGroups& groups, const GroupSizeTable* sizes, std::span<const uint32_t> ids,
                          std::span<const uint32_t> hits, std::span<const FacetKind> kinds);

}  // namespace corvel
