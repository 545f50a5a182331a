#pragma once
// A hit found by another rule than the term's occurrence (a similar
// search's place, an aligned passage, a 組合檢索 query's span), and the
// finder a search whose hits are such runs of units hands out: what the
// reading pane, its hit stepping and the hits in context ask of it, one
// text at a time. The search that found the texts and its finder must agree
// hit for hit.
#include <cstdint>
#include <utility>
#include <vector>

namespace corvel {

class SearchableText;

struct FoundSpan {
  uint32_t first = 0;   // its first unit
  uint32_t length = 0;  // how many units it covers (at least 1)
  // Its units (counted from its first) that differ from what was searched
  // for: a similar search's changed units.
  std::vector<uint32_t> differing = {};
  // A query's span: the runs within it that are its terms, as [begin, end)
  // unit offsets from `first`, ascending and disjoint; the units between
  // them are the span's gaps. Empty for a hit that is all term.
  std::vector<std::pair<uint32_t, uint32_t>> marks = {};
};

class HitFinder {
 public:
  virtual ~HitFinder() = default;
  // Every hit in the text, in text order (by first unit, then length).
  // The text must have been worked out in full (SearchableText::Detail::
  // kFull) when needs_structure() says so.
  virtual std::vector<FoundSpan> find(const SearchableText& text) const = 0;
  // Whether find() reads the text's verse lines and paragraphs.
  virtual bool needs_structure() const = 0;
};

}  // namespace corvel
