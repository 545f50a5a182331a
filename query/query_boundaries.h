#pragma once
// The verse lines and paragraphs a query's LINE, LINES, STANZA and
// WITHIN(line|stanza) are decided on, from the searchable-text store when it
// is there and sound, else from the texts themselves (read through the
// catalogue and worked out by the searchable-text module, which the store
// was made from): either way the same boundaries, so a missing or damaged
// store changes no answer, only its cost.
//
// Ownership: points at the store and the catalogue, which must outlive it.
// Either may be null; with neither it answers none (and the search is
// refused).
#include <string>

#include "corpus/results/concordance.h"
#include "query/query_search.h"

namespace corvel {

class DirBase;
class SearchableTextStore;

class StoreOrTextBoundaries : public BoundarySource {
 public:
  StoreOrTextBoundaries(const SearchableTextStore* store, const DirBase* catalogue);

  std::optional<TextBoundaries> boundaries(uint32_t text) override;
  std::string describe() const override;
  uint64_t from_store() const { return from_store_; }
  uint64_t from_texts() const { return from_texts_; }

 private:
  const SearchableTextStore* store_;
  const DirBase* catalogue_;
  std::optional<LineTextReader> reader_;
  uint64_t from_store_ = 0, from_texts_ = 0;
};

}  // namespace corvel
