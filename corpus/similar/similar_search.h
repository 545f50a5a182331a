#pragma once
// 相似檢索: every place in the searchable text where a query stands with
// at most K of its characters changed (window_match.h says what a place
// is), found through the full-text index and checked against the
// searchable-text store.
//
// Method (pigeonhole). The query of m units is cut into K + 1 pieces of at
// least two units each. K edits can spoil at most K pieces (an edit falls
// in one piece, or between two and spoils none), so every window within K
// holds at least one piece exactly, shifted from its place in the query by
// no more than the insertions and deletions before it (none without
// indels). Each piece is found with the phrase search, the rarest first by
// the index's cost estimate; each place a piece is found at puts the
// window starts it allows (that place minus the piece's offset in the
// query, give or take K with indels) up for checking, and each start is
// checked against the stored units by a banded edit distance. Every
// window within K thus has its start checked, with every length it may
// have, and the places are chosen among them as they would be among all
// windows: recall is 1.0 by construction, and nothing is reported that the
// check did not measure.
//
// The cut is the one whose pieces the index estimates to be found least
// often in total. A query whose pieces are all common would put more
// starts up for checking than a search should take (most_candidates): it
// is refused with a message saying so, before or while the pieces are
// searched, rather than left to run.
//
// The answer needs the store: without it (missing, stale, damaged, or
// damaged while it is read) the search refuses with a message that says
// which, and never answers from part of the texts.
//
// Ownership: the search points at the index and the store, which must
// outlive it. Not thread-safe (the index is not); the checking runs on the
// shared task pool (task_pool.h), as wide as the process allows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/similar/window_match.h"

namespace corvel {

class SearchableTextStore;
class TextIndex;
class TextScope;

// The longest query a similar search takes, in units.
inline constexpr size_t kMaxSimilarUnits = 200;

enum class SimilarStatus {
  kOk,
  kBadQuery,     // too short, too long, or more differences than its length allows
  kTooCommon,    // its pieces are found at more places than a search checks
  kNoStore,      // the searchable-text store cannot be used
  kIndexFailed,  // a piece's phrase search failed (a corrupt index, no memory)
};

struct SimilarMatch {
  uint32_t text = 0;  // catalogue line index, as the index's text ids
  Window window;
  std::vector<Difference> differences;  // in text order
};

// One piece of the cut, in query order.
struct SimilarPiece {
  uint32_t first = 0;        // its first unit in the query
  uint32_t length = 0;       // its units
  uint64_t estimate = 0;     // the index's estimate of its rarest list, in bytes
  uint64_t occurrences = 0;  // where the phrase search found it (0 when not searched)
  bool searched = false;
};

struct SimilarAnswer {
  SimilarStatus status = SimilarStatus::kOk;
  std::u16string message;  // what to tell the user; empty when kOk
  std::vector<SimilarMatch> matches;  // by text, then start
  std::vector<std::u16string> query;  // the query's units
  std::vector<SimilarPiece> pieces;
  uint64_t starts_checked = 0;
  size_t text_count() const;
};

struct SimilarOptions {
  const TextScope* scope = nullptr;  // none: every text
  // The most window starts a search checks; more, and it is refused.
  uint64_t most_candidates = 4'000'000;
};

// What is wrong with searching a query of this many units with k
// differences, as the message the user is shown; empty when nothing is.
std::u16string similar_query_problem(size_t units, uint32_t k);

// The message for a store that cannot be used (open_searchable_text_store's
// result, or damage found while reading).
std::u16string similar_store_problem(bool missing, bool stale, bool damaged);

class SimilarSearch {
 public:
  SimilarSearch(TextIndex& index, const SearchableTextStore& store) : index_(index), store_(store) {}

  // normalised: the query as normalise_query makes it.
  SimilarAnswer run(std::u16string_view normalised, MatchRule rule, const SimilarOptions& options = {});

 private:
  TextIndex& index_;
  const SearchableTextStore& store_;
};

}  // namespace corvel
