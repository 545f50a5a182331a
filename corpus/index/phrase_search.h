#pragma once
// What a phrase search (TextIndex::search, search_counts) can be given
// beyond its query, and what it can tell beyond its answer. The features
// built on the search use these: a scope narrows the texts searched, a
// cost estimate orders the pieces of a longer query, an explanation says
// what was read.
//
//   TextScope      the texts a search may answer with, as sorted ranges of
//                  text ids (made from ranges or from a bit per text id).
//                  Applied to the candidates before anything else is read
//                  for them, so a scoped search reads no more than an
//                  unscoped one and gives the unscoped answer's texts that
//                  lie in the scope, with the same positions.
//   PhraseCost     an estimate made without reading any posting list: from
//                  the word file's list sizes and, when the index has one,
//                  the pair file's.
//   PhraseExplain  the lists a search matched, in the order it matched
//                  them, each with its size known before the search and the
//                  bytes the search actually read of it.
//
// None of these changes an answer: with or without the pair file, with a
// scope or an explanation asked for, the texts and positions are those of
// the units' lists matched in full.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace corvel {

class TextScope {
 public:
  // Every text id.
  TextScope() = default;
  // The texts of the half-open ranges [first, second); ranges may come in
  // any order, overlap or be empty.
  static TextScope of_ranges(std::vector<std::pair<uint32_t, uint32_t>> ranges);
  // Text id i is in the scope when bit i % 64 of bits[i / 64] is set.
  static TextScope of_bits(std::span<const uint64_t> bits);

  bool everything() const { return everything_; }
  bool contains(uint32_t id) const;
  // The ranges, sorted, disjoint and not touching (empty for everything).
  const std::vector<std::pair<uint32_t, uint32_t>>& ranges() const { return ranges_; }

  // Walks ascending ids in order: each call gives whether the id is in the
  // scope, moving forward from the range the last call ended in (ids must
  // not go down between calls).
  class Walker {
   public:
    explicit Walker(const TextScope& scope) : scope_(scope) {}
    bool contains(uint32_t id);

   private:
    const TextScope& scope_;
    size_t at_ = 0;
  };

 private:
  std::vector<std::pair<uint32_t, uint32_t>> ranges_;
  bool everything_ = true;
};

// One list a search matched a phrase on.
struct PhraseComponent {
  std::u16string units;          // the units the list stands for
  bool pair = false;             // a pair's or a triple's list, from the pair file
  uint32_t length = 1;           // its units: 1 a unit's list, 2 a pair's, 3 a triple's
  bool by_candidate = false;     // looked up text by text (skip data), not read whole
  uint64_t estimated_bytes = 0;  // the list's size, known before reading
  uint64_t read_bytes = 0;       // what the search read of it (0: not reached)
};

struct PhraseExplain {
  // Whether the pair file's plan answered; otherwise every unit's list was
  // read whole (no pair file, a stale or damaged one, or one unit).
  bool planned = false;
  std::vector<PhraseComponent> components;
  uint64_t estimated_bytes = 0;  // the plan's estimate, before reading
  uint64_t read_bytes = 0;       // what was read, skip data included
  void clear() { *this = PhraseExplain(); }
};

struct PhraseCost {
  // Known not to occur (a unit not indexed, or two units that never stand
  // side by side), without reading anything.
  bool absent = false;
  // The bytes the search is expected to read, and those of its cheapest
  // list (what a search of the phrase's rarest piece costs at least).
  uint64_t bytes = 0;
  uint64_t rarest_bytes = 0;
};

// What a search is asked for beyond its query.
struct SearchOptions {
  const TextScope* scope = nullptr;  // none: every text
  PhraseExplain* explain = nullptr;  // filled when given
  // False: the units' lists read whole, whatever side data there is (the
  // reference the planned search is checked against).
  bool use_side_data = true;
};

}  // namespace corvel
