/*
 * Turns the matching texts of one search into a table per facet asked for. The two spans are
 * parallel: text ids[k] has hits[k] hits. For a kind, counts go first to each text's own group,
 * then up to the parents, and only then into rows with their rates.
 */
#include "corpus/facets/facet_counts.h"

namespace corvel {

// Null when the kind was not asked for; the pointer reaches into tables and lasts only until they
// change.
const FacetTable* SearchFacets::table(FacetKind kind) const {
  for (const FacetTable& t : tables)
    if (t.kind == kind) return &t;
  return nullptr;
}

SearchFacets count_facets(const TextGroups& groups, const GroupSizeTable* sizes, std::span<const uint32_t> ids,
                          std::span<const uint32_t> hits, std::span<const FacetKind> kinds) {
  SearchFacets out;
  const size_t n = std::min(ids.size(), hits.size());
  out.texts = static_cast<int64_t>(n);
  for (size_t k = 0; k < n; ++k) out.hits += hits[k];
  out.rates_known = sizes != nullptr;
  for (const FacetKind kind : kinds) {
    const FacetGroups& facet = groups.facet(kind);
    std::vector<int64_t> texts(facet.group_count(), 0), found(facet.group_count(), 0);
    for (size_t k = 0; k < n; ++k) {
      const uint32_t g = facet.group_of(ids[k]);
      if (g == kNoGroup) continue;
      ++texts[g];
      found[g] += hits[k];
    }
    // The tree's counts roll up from the books (children follow their
    // parents in group order).
    for (size_t g = texts.size(); g-- > 0;) {
      // Going from the last group down, a group holds its children's counts before it passes them
      // on: 2 texts in group 5 reach its parent 3, then 3's parent 1.
      if (const uint32_t p = facet.parents[g]; p != kNoGroup && p < g) {
        texts[p] += texts[g];
        found[p] += found[g];
      }
    }
    FacetTable table;
    table.kind = kind;
    const std::vector<uint64_t>* characters = sizes ? &sizes->of_facet[facet_slot(kind)] : nullptr;
    for (uint32_t g = 0; g < facet.group_count(); ++g) {
      if (texts[g] == 0) continue;
      FacetRow row;
      row.group = g;
      row.texts = texts[g];
      row.hits = found[g];
      // Without a size the row keeps 0 characters and a NaN rate. 3 hits in 1,500,000 characters
      // give 2 per million.
      if (characters && g < characters->size()) {
        row.characters = (*characters)[g];
        // A group with hits has characters; none would mean sizes that
        // belong to other texts.
        row.per_million = row.characters > 0 ? static_cast<double>(row.hits) / static_cast<double>(row.characters) * 1e6
                                             : std::nan("");
      }
      table.rows.push_back(row);
    }
    out.tables.push_back(std::move(table));
  }
  return out;
}

}  // namespace corvel
