// The places of a query within K differences, on short strings of letters
// (each letter one unit): a table of the cases that matter, and agreement
// with every window measured whole on random strings.
#include "corpus/similar/window_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "similar_oracle.h"

namespace corvel {
namespace {

std::vector<uint32_t> codes(std::string_view s) { return {s.begin(), s.end()}; }

// "start:length:distance" per place.
std::string shown(const std::vector<Window>& places) {
  std::string out;
  for (const Window& w : places) {
    if (!out.empty()) out += ' ';
    out += std::to_string(w.start) + ':' + std::to_string(w.length) + ':' + std::to_string(w.distance);
  }
  return out;
}

struct PlaceCase {
  const char* query;
  const char* text;
  uint32_t k;
  bool indels;
  const char* places;
};

TEST(WindowMatch, Places_AreTheBestWindowForTheirStartAndEnd) {
  const PlaceCase cases[] = {
      {"abcdef", "xxabcdefxxabXdefxx", 1, false, "2:6:0 10:6:1"},
      {"abcdef", "xxabcdefxxabXdeXxx", 1, false, "2:6:0"},
      {"abcdef", "xxabcdefxxabXdeXxx", 2, false, "2:6:0 10:6:2"},
      // Overlapping occurrences each count, as in the phrase search.
      {"aaaa", "aaaaa", 1, false, "0:4:0 1:4:0"},
      // A window never runs past the text's end.
      {"abcdef", "xxxabcde", 1, false, ""},
      // With indels an exact occurrence is one place, not three.
      {"abcdef", "xabcdefx", 1, true, "1:6:0"},
      {"abcdef", "xabcefx", 1, true, "1:5:1"},    // d left out
      {"abcdef", "xabcZdefx", 1, true, "1:7:1"},  // Z put in
      // A changed first unit is a substitution, not a deletion.
      {"abcdef", "xZbcdefx", 1, true, "1:6:1"},
      {"abcdef", "bcdef", 1, true, "0:5:1"},
      {"abcdefgh", "abXdeYgh", 2, true, "0:8:2"},
      {"abcdefgh", "abXdeYgh", 1, true, ""},
      {"abcdef", "abcdef", 0, true, "0:6:0"},
  };
  for (const PlaceCase& c : cases) {
    const WindowMatcher matcher(codes(c.query), {c.k, c.indels});
    EXPECT_EQ(shown(matcher.places_in(codes(c.text))), c.places) << c.query << " in " << c.text << " K=" << c.k
                                                                << (c.indels ? " indels" : "");
  }
}

TEST(WindowMatch, Places_AgreeWithEveryWindowMeasuredWhole) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    const size_t alphabet = 2 + random() % 3;
    auto draw = [&](size_t n) {
      std::vector<uint32_t> s(n);
      for (uint32_t& c : s) c = static_cast<uint32_t>(random() % alphabet);
      return s;
    };
    const std::vector<uint32_t> query = draw(4 + random() % 6);
    const std::vector<uint32_t> text = draw(random() % 40);
    const MatchRule rule{static_cast<uint32_t>(random() % (largest_difference_count(query.size()) + 1)), random() % 2 == 1};
    const WindowMatcher matcher(query, rule);
    const std::vector<Window> windows = oracle::windows_within(query, text, rule);
    ASSERT_EQ(shown(matcher.places_in(text)), shown(oracle::places(windows, query.size()))) << "round " << round;
    ASSERT_EQ(shown(oracle::places(oracle::windows_within_by_rows(query, text, rule), query.size())),
              shown(oracle::places(windows, query.size())));
    // Each place's differences are as many as its distance and turn the
    // query into the window.
    for (const Window& w : matcher.places_in(text)) {
      const std::vector<Difference> diffs = matcher.differences(text, w);
      ASSERT_EQ(diffs.size(), w.distance) << "round " << round;
      // Between two edits the query and the window run equal.
      std::vector<uint32_t> rebuilt;
      size_t q = 0, t = w.start;
      auto copy_equal = [&](size_t n) {
        for (size_t i = 0; i < n; ++i, ++q, ++t) {
          ASSERT_EQ(query[q], text[t]);
          rebuilt.push_back(query[q]);
        }
      };
      for (const Difference& d : diffs) {
        if (d.text_at >= 0) {
          copy_equal(static_cast<size_t>(d.text_at) - t);
          rebuilt.push_back(text[t++]);
          if (d.query_at >= 0) ++q;
        } else {
          copy_equal(static_cast<size_t>(d.query_at) - q);
          ++q;
        }
      }
      copy_equal(query.size() - q);
      ASSERT_EQ(rebuilt, std::vector<uint32_t>(text.begin() + w.start, text.begin() + w.start + w.length));
    }
  }
}

TEST(WindowMatch, Differences_NameTheUnitsOnEachSide) {
  struct Case {
    const char* query;
    const char* text;
    bool indels;
    const char* edits;  // query unit > text unit, "-" for none
  } cases[] = {
      {"abcdef", "abXdef", false, "c>X"},
      {"abcdef", "aXcdeY", false, "b>X f>Y"},
      {"abcdef", "abcef", true, "d>-"},
      {"abcdef", "abcZdef", true, "->Z"},
      {"abcdef", "Zbcdef", true, "a>Z"},
      {"abcdef", "abcdef", true, ""},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> text = codes(c.text);
    const WindowMatcher matcher(codes(c.query), {2, c.indels});
    std::string edits;
    for (const Difference& d : matcher.differences(text, {0, static_cast<uint32_t>(text.size()), 0})) {
      if (!edits.empty()) edits += ' ';
      edits += d.query_at >= 0 ? c.query[d.query_at] : '-';
      edits += '>';
      edits += d.text_at >= 0 ? c.text[d.text_at] : '-';
    }
    EXPECT_EQ(edits, c.edits) << c.query << " / " << c.text;
  }
}

TEST(WindowMatch, DifferenceCounts_FollowTheLength) {
  // units: largest, default
  const std::pair<uint32_t, uint32_t> by_length[] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {2, 1},
                                                     {2, 1}, {3, 1}, {3, 1}, {3, 1}, {3, 1}, {3, 2}, {3, 2}};
  for (size_t n = 0; n < std::size(by_length); ++n) {
    EXPECT_EQ(largest_difference_count(n), by_length[n].first) << n;
    EXPECT_EQ(default_difference_count(n), by_length[n].second) << n;
  }
  EXPECT_EQ(largest_difference_count(200), 3u);
}

}  // namespace
}  // namespace corvel
