/*
 * Maps facet kinds to their fixed names and captions, and names back to kinds by trying facet_name
 * on each kind, so the two directions cannot disagree.
 */
#include "corpus/facets/facet_kinds.h"

namespace corvel {

std::string_view facet_name(FacetKind kind) {
  switch (kind) {
    case FacetKind::kDynasty: return "dynasty";
    case FacetKind::kCollection: return "collection";
    case FacetKind::kAuthor: return "author";
    case FacetKind::kForm: return "form";
    case FacetKind::kTune: return "tune";
  }
  // Reached only by a value outside the enum.
  return "";
}

// The match is exact: "Dynasty" finds nothing.
std::optional<FacetKind> facet_of_name(std::string_view name) {
  for (const FacetKind kind : kAllFacetKinds)
    if (facet_name(kind) == name) return kind;
  return std::nullopt;
}

std::u16string_view facet_caption(FacetKind kind) {
  switch (kind) {
    case FacetKind::kDynasty: return u"朝代";
    case FacetKind::kCollection: return u"叢書";
    case FacetKind::kAuthor: return u"著者";
    case FacetKind::kForm: return u"體裁";
    case FacetKind::kTune: return u"詞牌曲牌";
  }
  return u"";
}

}  // namespace corvel
