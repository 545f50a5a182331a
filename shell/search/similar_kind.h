#pragma once
// 相似檢索 as the search bar runs it: the similar search of the corpus
// catalogue (corpus/similar), its places turned into the result grid's
// lines with their hit counts (stored in the hit column, as a full-text
// search stores them) and the 差異 cell of each line. No window code.
//
// Ownership: keeps the catalogue's index and store (SimilarSource) between
// searches; the lines belong to the catalogue.
#include <cstdint>
#include <string>
#include <vector>

#include "corpus/similar/similar_source.h"
#include "corpus/similar/window_match.h"

namespace corvel {

class DirBase;
class TLine;
class TextScope;

struct SimilarKindResult {
  MatchRule rule;                    // as searched (K chosen for the length when not given)
  std::vector<TLine*> lines;         // ascending line index
  std::vector<uint32_t> line_hits;   // places per line
  std::vector<std::u16string> differences;  // the 差異 cell per line
  int64_t text_count = 0, hit_count = 0;
};

class SimilarKind {
 public:
  // max_differences -1: the default for the term's length. False when the
  // search was refused (the reason in *refused: the term, the store, too
  // common); true with an empty result when nothing was found.
  bool run(DirBase& catalogue, const std::u16string& term, int max_differences, bool indels, const TextScope* scope,
           SimilarKindResult& out, std::u16string* refused);
  SimilarSource& source() { return source_; }

 private:
  SimilarSource source_;
};

}  // namespace corvel
