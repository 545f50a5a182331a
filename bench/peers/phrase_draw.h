#pragma once
// The phrases a run of the peers benchmark times, drawn afresh from the
// export with a seed, so that no fixed list can be tuned to:
//
//   3-4, 5-8, 9-14, 15-30  phrases of that many units from random places of
//                          the texts (every place as likely as any other);
//   frequent               phrases of 3-6 units each among the 100 most
//                          frequent, from random places;
//   repeated               one unit said 2-6 times, two units alternating,
//                          and places where a unit repeats;
//   rare+frequent          3-8 units around a rare unit whose other units
//                          are all among the 500 most frequent;
//   traditional            drawn phrases typed with traditional forms
//                          (the search bar folds them; the peers are given
//                          the folded phrase, as the export holds it);
//   absent                 drawn phrases with a unit replaced or two
//                          swapped, kept only where they occur nowhere;
//   1 char, 2 chars        from random places.
#include <cstdint>
#include <string>
#include <vector>

#include "peers/searchable_export.h"

namespace corvel::bench {

struct Phrase {
  std::string group;     // the class it was drawn for
  std::u16string units;  // as the export holds it: what the peers search
  std::u16string typed;  // what the search bar is given
  Counts truth;          // count_occurrences(units)
};

struct DrawCounts {
  size_t per_length = 200;       // each of the four length classes
  size_t per_adversarial = 100;  // each of the five adversarial classes
  size_t per_short = 50;         // 1 char and 2 chars each
};

// The phrases of every class, in class order, each with its ground truth
// (counted on `jobs` threads). A class that the texts cannot fill (too few
// places qualify) is left shorter.
std::vector<Phrase> draw_phrases(const SearchableExport& texts, uint64_t seed, const DrawCounts& counts,
                                 size_t jobs);

}  // namespace corvel::bench
