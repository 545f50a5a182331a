#pragma once
// 查找相似段落: the passages of the corpus that run parallel to a
// selection, by local alignment on the folded text (local_alignment.h),
// and for a whole text, which other texts share a passage with each of its
// verse lines (本篇相似段落).
//
// Method (seed and extend) and what it guarantees. With a mismatch and a
// gap unit each costing at least what a match gains (the default: +2, -2,
// -2), an alignment of score S has at least ceil(S / 2) - 1 shared pairs:
// places where two consecutive query units stand against two consecutive
// text units equal to them. (Its M matches fall into runs; between two
// runs lies at least one column costing at least 2, so S <= 2M - 2(R - 1)
// for R runs, and the runs hold M - R >= S / 2 - 1 pairs.) So:
//  - seeds: every pair of consecutive query units is looked up with the
//    phrase search, giving each place in the corpus where it stands;
//  - filter: a stretch of a text is aligned only when the seeds in it come
//    from at least ceil(min_score / 2) - 1 different query pairs within a
//    width an alignment of min_score can span (twice the query);
//  - extend: each stretch that passes is aligned whole (Smith–Waterman),
//    its best alignments taken one after another (local_alignment.h).
// Every alignment of the selection that scores at least min_score thus
// overlaps, in its text, a passage reported with at least its score: the
// filter passes every stretch where such an alignment lies, and the
// extension finds it there. (A mismatch cost of 1, with +2 for a match,
// would let an alignment of alternate matches and mismatches score without
// limit while sharing no pair at all: no seed of any length could then
// promise anything, which is why the mismatch costs 2.)
//
// The passage the selection itself is taken from is left out; the other
// passages of its own text are not. A text that holds the same poem as the
// selection's text (its body the same but for a tenth of its units, as in
// another collection; or, under a byline holding the other's, all but a
// tenth of the shorter body in order in one at most twice as long, as in
// an edition with notes put in the verse) is kept and marked same_text.
//
// Bounds: a selection of 6 to 200 units; a pair search whose seeds run past
// most_seeds is refused with a message, never left to run. The store is
// needed as for the similar search (similar_search.h).
//
// Ownership: the search points at the index and the store, which must
// outlive it; not thread-safe; the alignment runs on the shared task pool.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "corpus/index/posting_list.h"
#include "corpus/similar/local_alignment.h"
#include "text/searchable_text.h"

namespace corvel {

class SearchableTextStore;
class TextIndex;
class TextScope;

inline constexpr size_t kLeastSelectionUnits = 6;
inline constexpr size_t kMostSelectionUnits = 200;
// A 10-unit quotation with one unit changed, dropped or added scores 16 to
// 18: the least score that still finds it.
inline constexpr int kDefaultParallelScore = 16;
// The longest text whose parallels are looked for line by line.
inline constexpr size_t kMostTextUnits = 4000;

enum class ParallelStatus { kOk, kBadSelection, kTooCommon, kNoStore, kIndexFailed };

struct ParallelOptions {
  int min_score = kDefaultParallelScore;
  AlignmentScores scores;
  uint64_t most_seeds = 4'000'000;
  const TextScope* scope = nullptr;
};

// Where the selection was taken from: the passage left out. No text: the
// query is free text.
struct SelectionPlace {
  static constexpr uint32_t kNoText = 0xFFFFFFFFu;
  uint32_t text = kNoText;
  uint32_t begin = 0, end = 0;  // units of that text
};

struct Parallel {
  uint32_t text = 0;
  LocalAlignment alignment;  // text positions in the whole text
  bool same_text = false;    // the same poem as the selection's text
};

struct ParallelAnswer {
  ParallelStatus status = ParallelStatus::kOk;
  std::u16string message;  // what to tell the user; empty when kOk
  std::vector<Parallel> parallels;  // best score first, then text, then place
  std::vector<uint32_t> query;      // the selection as codes
  uint64_t seeds = 0;               // seed places found
  uint64_t stretches = 0;           // stretches aligned
};

// One verse line of a text with the texts that share an aligned passage
// with it, most shared first.
struct SharedText {
  uint32_t text = 0;
  int best_score = 0;        // of the alignments that cover this line (or the text)
  uint32_t shared_lines = 0;  // lines of the whole text it shares
  bool same_text = false;
  FoundSpan passage;         // that best alignment's passage in the text
};
struct LineParallels {
  uint32_t begin = 0, end = 0;  // the line's units in the text
  std::vector<SharedText> texts;
};
struct TextParallelsAnswer {
  ParallelStatus status = ParallelStatus::kOk;
  std::u16string message;
  std::vector<LineParallels> lines;  // every verse line of the text, in order
  std::vector<SharedText> texts;     // every text sharing a line, most shared first
};

// The passage of an alignment in its text, with the units of it that
// differ from the query (unequal to the unit they face, or facing a gap).
FoundSpan passage_of(const LocalAlignment& alignment, const std::vector<uint32_t>& query,
                     const SearchableTextStore& store, uint32_t text);

// What is wrong with a selection of this many units; empty when nothing.
std::u16string selection_problem(size_t units);

class ParallelSearch {
 public:
  ParallelSearch(TextIndex& index, const SearchableTextStore& store) : index_(index), store_(store) {}

  // The parallels of a selection given as normalised text.
  ParallelAnswer find(std::u16string_view normalised, const SelectionPlace& place, const ParallelOptions& options = {});
  // The parallels of units [begin, end) of a text (the selection's place).
  ParallelAnswer find_in_text(uint32_t text, uint32_t begin, uint32_t end, const ParallelOptions& options = {});
  // Every verse line of a text with the other texts that share an aligned
  // passage with it: the text is cut into stretches of 200 units, one
  // from every hundredth unit, and each stretch's parallels are found as a
  // selection's, its own text left out. A line shares a passage with a
  // text when an alignment matches at least half its units (two at least).
  // Every alignment that lies within one stretch is found so, which every
  // alignment over 100 units or fewer of this text does. Texts longer than
  // kMostTextUnits are refused with a message.
  TextParallelsAnswer of_text(uint32_t text, const ParallelOptions& options = {});

 private:
  ParallelAnswer find_codes(std::vector<uint32_t> codes, const SelectionPlace& place, const ParallelOptions& options,
                            bool leave_out_text);
  // The places of a pair of units (codes), through the phrase search; kept
  // for the life of one of_text.
  const PostingList* pair_places(uint32_t first, uint32_t second, const ParallelOptions& options, bool& failed);
  bool same_text(uint32_t a, uint32_t b);

  TextIndex& index_;
  const SearchableTextStore& store_;
  std::unordered_map<uint64_t, PostingList> pairs_;
  std::unordered_map<uint64_t, bool> same_;
};

}  // namespace corvel
