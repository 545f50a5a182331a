// Local alignment against the textbook recurrence on random short strings,
// the later alignments of a text, and the count of shared pairs that the
// parallel-passage search's filter relies on.
#include "corpus/similar/local_alignment.h"

#include <gtest/gtest.h>

#include <random>

#include "similar_oracle.h"

namespace corvel {
namespace {

std::vector<uint32_t> draw(std::mt19937& random, size_t n, size_t alphabet) {
  std::vector<uint32_t> s(n);
  for (uint32_t& c : s) c = static_cast<uint32_t>(random() % alphabet);
  return s;
}

// The score of an alignment from its columns, checking that they step on
// through both sides without skipping a unit.
int rescore(const LocalAlignment& a, std::span<const uint32_t> query, std::span<const uint32_t> text,
            const AlignmentScores& s) {
  int score = 0;
  int32_t q = static_cast<int32_t>(a.query_begin), t = static_cast<int32_t>(a.text_begin);
  for (const AlignedPair& c : a.columns) {
    if (c.query_at >= 0) {
      EXPECT_EQ(c.query_at, q++);
    }
    if (c.text_at >= 0) {
      EXPECT_EQ(c.text_at, t++);
    }
    if (c.query_at >= 0 && c.text_at >= 0)
      score += query[static_cast<size_t>(c.query_at)] == text[static_cast<size_t>(c.text_at)] ? s.match : s.mismatch;
    else
      score += s.gap;
  }
  EXPECT_EQ(q, static_cast<int32_t>(a.query_end));
  EXPECT_EQ(t, static_cast<int32_t>(a.text_end));
  return score;
}

TEST(LocalAlignment, BestScore_IsTheRecurrencesAndTheColumnsScoreIt) {
  std::mt19937 random(7);
  for (const AlignmentScores scores : {AlignmentScores{}, AlignmentScores{2, -1, -2}, AlignmentScores{1, -3, -1}}) {
    for (int round = 0; round < 400; ++round) {
      const std::vector<uint32_t> query = draw(random, 1 + random() % 20, 3), text = draw(random, random() % 40, 3);
      const int want = oracle::best_local_score(query, text, scores.match, scores.mismatch, scores.gap);
      const std::vector<LocalAlignment> found = best_local_alignments(query, text, scores, 1, 1);
      if (want == 0) {
        EXPECT_TRUE(found.empty());
        continue;
      }
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].score, want);
      EXPECT_EQ(rescore(found[0], query, text, scores), want);
    }
  }
}

TEST(LocalAlignment, LaterAlignments_TakeOtherTextAndLeaveNoneAsGood) {
  std::mt19937 random(11);
  const AlignmentScores scores;
  for (int round = 0; round < 300; ++round) {
    const std::vector<uint32_t> query = draw(random, 6 + random() % 10, 4);
    // The query's own units, planted a few times with a change or two.
    std::vector<uint32_t> text = draw(random, random() % 20, 4);
    for (int copies = static_cast<int>(random() % 4); copies > 0; --copies) {
      std::vector<uint32_t> copy = query;
      copy[random() % copy.size()] = 9;
      text.insert(text.end(), copy.begin(), copy.end());
      const std::vector<uint32_t> filler = draw(random, random() % 8, 4);
      text.insert(text.end(), filler.begin(), filler.end());
    }
    const int least = 6;
    const std::vector<LocalAlignment> found = best_local_alignments(query, text, scores, least, 100);
    std::vector<uint8_t> taken(text.size(), 0);
    int last = INT32_MAX;
    for (const LocalAlignment& a : found) {
      EXPECT_GE(a.score, least);
      EXPECT_LE(a.score, last);
      last = a.score;
      EXPECT_EQ(rescore(a, query, text, scores), a.score);
      for (uint32_t t = a.text_begin; t < a.text_end; ++t) EXPECT_FALSE(taken[t]++) << "round " << round;
    }
    // What no returned alignment took holds none as good as the least.
    for (size_t from = 0; from < text.size();) {
      size_t to = from;
      while (to < text.size() && !taken[to]) ++to;
      EXPECT_LT(oracle::best_local_score(query, std::span<const uint32_t>(text).subspan(from, to - from), scores.match,
                                         scores.mismatch, scores.gap),
                least)
          << "round " << round;
      from = to + 1;
    }
  }
}

TEST(LocalAlignment, AnAlignmentOfScoreS_SharesHalfSLessOnePairs) {
  // Every alignment is made of runs of matches; two consecutive matched
  // pairs of units make a shared pair. The parallel-passage filter counts
  // on ceil(S / 2) - 1 of them for a mismatch and a gap costing 2.
  std::mt19937 random(5);
  const AlignmentScores scores;
  for (int round = 0; round < 2000; ++round) {
    const std::vector<uint32_t> query = draw(random, 4 + random() % 30, 2 + random() % 3);
    const std::vector<uint32_t> text = draw(random, 4 + random() % 60, 2 + random() % 3);
    for (const LocalAlignment& a : best_local_alignments(query, text, scores, 2, 5)) {
      int pairs = 0;
      for (size_t c = 0; c + 1 < a.columns.size(); ++c) {
        const AlignedPair &x = a.columns[c], &y = a.columns[c + 1];
        auto equal = [&](const AlignedPair& p) {
          return p.query_at >= 0 && p.text_at >= 0 &&
                 query[static_cast<size_t>(p.query_at)] == text[static_cast<size_t>(p.text_at)];
        };
        pairs += equal(x) && equal(y) ? 1 : 0;
      }
      EXPECT_GE(pairs, (a.score + 1) / 2 - 1) << "round " << round << " score " << a.score;
    }
  }
}

}  // namespace
}  // namespace corvel
