#pragma once
// A narrowing of a search's result to groups picked in its statistics: a
// text passes a facet when its group is one of those picked there (or lies
// under one, in the collection tree), and passes the narrowing when it
// passes every facet that has a pick. No pick: every text passes.
//
// The narrowing holds group ids of one TextGroups; it is cleared when the
// groups are built again or another search runs.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "corpus/facets/text_groups.h"

namespace corvel {

class TLine;

class FacetNarrowing {
 public:
  // A plain click: the group alone is picked in its facet (the other
  // facets keep theirs). Picking the only picked group again clears the
  // facet.
  void pick_only(FacetKind kind, uint32_t group);
  // Ctrl+click: the group joins the facet's picks, or leaves them.
  void toggle(FacetKind kind, uint32_t group);
  // The facet's picks become exactly these (a list's selection).
  void set_picks(FacetKind kind, std::vector<uint32_t> groups) { picked_[facet_slot(kind)] = std::move(groups); }
  void clear() { picked_ = {}; }
  bool empty() const;
  const std::vector<uint32_t>& picked(FacetKind kind) const { return picked_[facet_slot(kind)]; }

  // What the bar above the grid says: per facet with picks, the group
  // names joined by "、", the facets joined by " · ".
  std::u16string label(const TextGroups& groups) const;

  // A test of corpus line indices against the narrowing, made once for a
  // result.
  class Test {
   public:
    bool passes(uint32_t line) const;

   private:
    friend class FacetNarrowing;
    const TextGroups* groups_ = nullptr;
    std::array<std::vector<bool>, kFacetKindCount> accepted_;  // per facet with picks, by group
  };
  Test test(const TextGroups& groups) const;

 private:
  std::array<std::vector<uint32_t>, kFacetKindCount> picked_;
};

// The entries of a result (lines, their hits and the corpus line each
// stands for, parallel) that pass, in order: their positions in the result.
std::vector<uint32_t> passing_entries(const FacetNarrowing::Test& test, std::span<const uint32_t> corpus_lines);

}  // namespace corvel
