#pragma once
// A search whose hits are runs of units rather than one term's occurrences
// (the spans of a 組合檢索 query): what the reading pane, its hit stepping
// and the hits in context ask of it, one text at a time. The search that
// found the texts and this finder must agree hit for hit; the finder is
// handed out by that search.
#include <cstdint>
#include <utility>
#include <vector>

namespace corvel {

class SearchableText;

struct FoundHit {
  uint32_t first = 0;  // its first unit
  uint32_t units = 0;  // how many units it covers (at least 1)
  // The runs within it that are its terms, as [begin, end) unit offsets
  // from `first`, ascending and disjoint; the units between them are the
  // span's gaps.
  std::vector<std::pair<uint32_t, uint32_t>> marks;
};

class HitFinder {
 public:
  virtual ~HitFinder() = default;
  // Every hit in the text, in text order (by first unit, then length).
  // The text must have been worked out in full (SearchableText::Detail::
  // kFull) when needs_structure() says so.
  virtual std::vector<FoundHit> find(const SearchableText& text) const = 0;
  // Whether find() reads the text's verse lines and paragraphs.
  virtual bool needs_structure() const = 0;
};

}  // namespace corvel
