/*
 * Keeps the groups picked per facet and turns them into a test of corpus lines. test() expands the
 * picks into one flag per group, down the tree, so that passes() needs only a lookup per picked
 * facet. The test points at the groups it was made from, which must outlive it, and does not
 * follow later changes to the picks.
 */
#include "corpus/facets/facet_narrowing.h"

#include <algorithm>

namespace corvel {

void FacetNarrowing::pick_only(FacetKind kind, uint32_t group) {
  std::vector<uint32_t>& p = picked_[facet_slot(kind)];
  if (p.size() == 1 && p.front() == group) p.clear();
  else p = {group};
}

void FacetNarrowing::toggle(FacetKind kind, uint32_t group) {
  std::vector<uint32_t>& p = picked_[facet_slot(kind)];
  if (auto at = std::find(p.begin(), p.end(), group); at != p.end()) p.erase(at);
  else p.push_back(group);
}

bool FacetNarrowing::empty() const {
  return std::all_of(picked_.begin(), picked_.end(), [](const auto& p) { return p.empty(); });
}

std::u16string FacetNarrowing::label(const TextGroups& groups) const {
  std::u16string out;
  for (const FacetKind kind : kAllFacetKinds) {
    const std::vector<uint32_t>& p = picked_[facet_slot(kind)];
    if (p.empty()) continue;
    if (!out.empty()) out += u" · ";
    const FacetGroups& g = groups.facet(kind);
    for (size_t i = 0; i < p.size(); ++i) {
      if (i) out += u"、";
      if (p[i] < g.group_count()) out += g.names[p[i]];
    }
  }
  return out;
}

FacetNarrowing::Test FacetNarrowing::test(const TextGroups& groups) const {
  Test t;
  t.groups_ = &groups;
  for (const FacetKind kind : kAllFacetKinds) {
    const std::vector<uint32_t>& p = picked_[facet_slot(kind)];
    if (p.empty()) continue;
    const FacetGroups& g = groups.facet(kind);
    std::vector<bool>& accepted = t.accepted_[facet_slot(kind)];
    // Sizing the list marks the facet as picked; passes() skips a facet whose list is empty.
    accepted.assign(g.group_count(), false);
    // Ids outside the facet's groups are ignored. The loop after this one goes up through the ids,
    // so a pick travels to any depth: with 1 picked, 3 under 1 and 7 under 3, 3 is accepted before
    // 7 looks at it.
    for (uint32_t group : p)
      if (group < accepted.size()) accepted[group] = true;
    // A picked collection takes the groups under it (children follow
    // their parents in group order).
    for (uint32_t k = 0; k < g.group_count(); ++k)
      if (const uint32_t parent = g.parents[k]; parent != kNoGroup && parent < k && accepted[parent]) accepted[k] = true;
  }
  return t;
}

bool FacetNarrowing::Test::passes(uint32_t line) const {
  if (!groups_) return true;
  for (const FacetKind kind : kAllFacetKinds) {
    const std::vector<bool>& accepted = accepted_[facet_slot(kind)];
    if (accepted.empty()) continue;
    const uint32_t g = groups_->facet(kind).group_of(line);
    // A text without a group here, such as one with no tune, fails once the facet has a pick.
    if (g == kNoGroup || g >= accepted.size() || !accepted[g]) return false;
  }
  return true;
}

std::vector<uint32_t> passing_entries(const FacetNarrowing::Test& test, std::span<const uint32_t> corpus_lines) {
  std::vector<uint32_t> out;
  out.reserve(corpus_lines.size());
  for (size_t k = 0; k < corpus_lines.size(); ++k)
    if (test.passes(corpus_lines[k])) out.push_back(static_cast<uint32_t>(k));
  return out;
}

}  // namespace corvel
