#pragma once
// Which group of each facet every line of a catalogue falls in: the table
// the statistics of a search count by. Built once per catalogue from its
// lines' author fields, titles and places in the tree; a search then costs
// one look-up per matching text and facet.
//
// Every facet but the tune gives every line exactly one group, so that the
// groups of a facet share out a search's texts and hits between them:
//  - dynasty: the dynasty of the line's first attribution (a line without
//    an author field of its own takes its text-level line's, as the grids
//    name it; none at all: 無朝代). Groups in the historical order the
//    author table is seeded with (dynasty_tables.h), then the table's other
//    dynasties, then any other in order of first occurrence.
//  - author: the first attribution's (dynasty, author); 無朝代 and
//    (不著撰人) for none. Groups in the author table's order. A text of two
//    authors counts for the first, as the dynasty does.
//  - collection: the line's book; the groups are the tree's parts below the
//    root and its books, in tree order, each with its parent group, so a
//    search's counts roll up from the books to the top-level collections.
//  - form: 詩, 詞, 曲, 辭賦, 文 (text_form.h), from the book and the parts
//    above it.
//  - tune: for the lines of a 詞 or 曲 book whose title names one (kNoGroup
//    for the others); the groups are the tunes folded (one group for both
//    scripts), named as first written.
//
// Ownership: holds copies of the names, no pointer into the catalogue; it
// describes the catalogue it was built from, and must be built again when
// that is reopened.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/facets/facet_kinds.h"

namespace corvel {

class DirBase;

inline constexpr uint32_t kNoGroup = UINT32_MAX;

struct FacetGroups {
  // By group id.
  std::vector<std::u16string> names;
  // A word that sets a group apart from another of its name (an author's
  // dynasty); empty for the other facets.
  std::vector<std::u16string> details;
  // The group a group lies in (the collection tree); kNoGroup at the top
  // and for every group of the other facets.
  std::vector<uint32_t> parents;
  // Per line index, the line's group (its book's, for the collection
  // facet); kNoGroup for none.
  std::vector<uint32_t> of_line;

  uint32_t group_count() const { return static_cast<uint32_t>(names.size()); }
  uint32_t group_of(uint32_t line) const { return line < of_line.size() ? of_line[line] : kNoGroup; }
  // How many levels above the group there are (0 at the top).
  uint32_t depth(uint32_t group) const;
};

// A catalogue element: what a collection group stands for.
struct ElementRef {
  int kind = -1;
  int index = -1;
  bool operator==(const ElementRef&) const = default;
};

class TextGroups {
 public:
  TextGroups() = default;
  static TextGroups build(const DirBase& catalogue);

  const FacetGroups& facet(FacetKind kind) const { return facets_[facet_slot(kind)]; }
  size_t line_count() const { return facets_[0].of_line.size(); }
  // The tree element a collection group stands for.
  ElementRef collection_element(uint32_t group) const;
  // The collection group of a part or book; kNoGroup for the root, a line
  // or an element out of range.
  uint32_t collection_group(ElementRef element) const;

 private:
  std::array<FacetGroups, kFacetKindCount> facets_;
  std::vector<ElementRef> collection_elements_;
  std::vector<uint32_t> part_groups_, book_groups_;
};

}  // namespace corvel
