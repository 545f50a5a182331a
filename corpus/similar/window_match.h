#pragma once
// What counts as a place where a query is found with a few characters
// changed (相似檢索), defined once over sequences of unit codes, for the
// corpus-wide search (similar_search.h), the hits located in the part on
// screen (similar_hits.h) and the tests' plain oracle alike.
//
// A window is a run of units [start, start + length) of one text; its
// distance is the number of edits that turn the query into it:
//  - without indels, substitutions only: windows as long as the query, the
//    distance the number of positions whose units differ;
//  - with indels, the edit (Levenshtein) distance: a substituted, an
//    inserted or a deleted unit each count one, so windows run from
//    m - K to m + K units for a query of m units and at most K edits.
// The places reported are the windows of distance <= K that are the best
// window for their start and also the best window for their end, "best"
// by the key (distance, |length - m|, length, start) compared in that
// order. Without indels every start has one window, so this is every
// window within K (overlapping ones included, as the phrase search counts
// overlapping occurrences). With indels it keeps one place where an exact
// occurrence would otherwise also be reported one unit wider and one unit
// narrower on either side; the window with the lowest key in the whole
// text is always kept, so no region that holds a window within K is left
// without a place.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvel {

// How far a window may differ from the query.
struct MatchRule {
  uint32_t max_differences = 0;  // K
  bool indels = false;           // false: substitutions only
  bool operator==(const MatchRule&) const = default;
};

// The most differences a query of this many units may be searched with:
// each of the K + 1 pieces a query is cut into (similar_search.h) keeps at
// least two units, so that a piece means something to the index, and no
// more than 3 in any case.
uint32_t largest_difference_count(size_t query_units);
// What a search takes when the user names no number: 1 up to 11 units, 2
// from 12 (never more than the length allows).
uint32_t default_difference_count(size_t query_units);

// A code that no query unit has (a text unit the query does not hold).
inline constexpr uint32_t kForeignUnit = 0xFFFFFFFFu;

struct Window {
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t distance = 0;
  bool operator==(const Window&) const = default;
};

// One edit that turns the query into a window: a substitution (both set),
// a unit of the query missing from the window (text_at -1) or a unit of
// the window not in the query (query_at -1). Positions: in the query, and
// in the text (not in the window).
struct Difference {
  int32_t query_at = -1;
  int32_t text_at = -1;
  bool operator==(const Difference&) const = default;
};

class WindowMatcher {
 public:
  WindowMatcher(std::vector<uint32_t> query, MatchRule rule);

  size_t query_size() const { return query_.size(); }
  const MatchRule& rule() const { return rule_; }

  // Every window of distance <= K that starts at `start` of the text (one
  // at most without indels), appended to out.
  void windows_at(std::span<const uint32_t> text, uint32_t start, std::vector<Window>& out) const;

  // Keeps of the windows of one text (as windows_at gives them, in any
  // order, duplicates allowed) the places the header defines, sorted by
  // start. It must be given every window within K that shares a start or
  // an end with a window it is given.
  void keep_places(std::vector<Window>& windows) const;

  // Every place of the query in the text, looking at every start.
  std::vector<Window> places_in(std::span<const uint32_t> text) const;

  // The edits that turn the query into the window, in text order; an
  // alignment of least cost, preferring a substitution to a deletion and a
  // deletion to an insertion where several are.
  std::vector<Difference> differences(std::span<const uint32_t> text, const Window& window) const;

 private:
  std::vector<uint32_t> query_;
  MatchRule rule_;
};

}  // namespace corvel
