// Reading a list in pieces side by side must give what one walk gives, for
// sound lists and for damaged ones alike.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "corpus/index/phrase_match.h"
#include "corpus/index/posting_columns.h"

namespace corvel {
namespace {

std::vector<uint32_t> random_list(std::mt19937& rng, size_t texts, uint32_t max_hits, uint32_t id_step = 5) {
  // Ids well above the positions, as in a catalogue of many short texts:
  // a piece finds its first entry by how entries look.
  std::vector<uint32_t> w{static_cast<uint32_t>(texts)};
  uint32_t id = 100000;
  for (size_t t = 0; t < texts; ++t) {
    id += 1 + rng() % id_step;
    const uint32_t p = 1 + (rng() % 4 == 0 ? rng() % max_hits : 0);
    w.push_back(id);
    w.push_back(p);
    uint32_t pos = rng() % 3;
    for (uint32_t k = 0; k < p; ++k) w.push_back(pos += 1 + rng() % 7);
  }
  return w;
}

struct Decoded {
  bool ok = false;
  std::vector<uint32_t> ids, hits, heads;
  uint64_t positions = 0;
  size_t used = 0;
  size_t segments = 0;
};

Decoded decode_in(const std::vector<uint32_t>& w, size_t piece_words) {
  PostingColumns c;
  Decoded d;
  if (!c.prepare(w.size(), piece_words, 8)) return d;
  auto read = [&w](size_t at, size_t count, uint32_t* dst) {
    std::memcpy(dst, w.data() + at, count * 4);
    return true;
  };
  // Pieces in reverse: none may rely on another having run first.
  for (size_t k = c.pieces(); k-- > 0;) c.run_piece(k, read);
  d.ok = c.finish();
  if (!d.ok) return d;
  for (const PostingColumns::Segment& g : c.segments())
    for (size_t at = g.at; at < g.at + g.count; ++at) {
      d.ids.push_back(c.id(at));
      d.hits.push_back(c.hits(at));
      d.heads.push_back(c.heads()[at]);
    }
  d.positions = c.total_positions();
  d.used = c.used_words();
  d.segments = c.segments().size();
  return d;
}

void expect_same(const Decoded& a, const Decoded& b) {
  ASSERT_EQ(a.ok, b.ok);
  EXPECT_EQ(a.ids, b.ids);
  EXPECT_EQ(a.hits, b.hits);
  EXPECT_EQ(a.heads, b.heads);
  EXPECT_EQ(a.positions, b.positions);
  EXPECT_EQ(a.used, b.used);
}

TEST(PostingColumns, PiecesGiveWhatOneWalkGives_SoundOrDamaged) {
  std::mt19937 rng(11);
  int sound = 0, in_pieces = 0;
  for (int round = 0; round < 200; ++round) {
    std::vector<uint32_t> w = random_list(rng, 50 + rng() % 400, round % 2 ? 40 : 3);
    const int damage = round % 5;
    if (damage == 1) w[1 + rng() % (w.size() - 1)] = rng();                  // any word
    if (damage == 2) w[1 + rng() % (w.size() - 1)] ^= 1;                     // a near miss
    if (damage == 3) w.resize(w.size() - 1 - rng() % 5);                     // cut short
    if (damage == 4) w.insert(w.end(), {7, 1, 3});                          // runs past its end
    const Decoded whole = decode_in(w, 0);
    for (size_t piece : {size_t{16}, size_t{37}, size_t{101}}) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " piece " << piece);
      const Decoded pieces = decode_in(w, piece);
      expect_same(pieces, whole);
      if (damage == 0) {
        ++sound;
        in_pieces += pieces.segments > 1;
      }
    }
    if (damage == 0) {
      EXPECT_TRUE(whole.ok);
    }
  }
  // A sound list is always taken in its pieces, not walked again whole: a
  // piece that started at a place that only looked like an entry is walked
  // again up to where its chain meets the true one.
  EXPECT_EQ(in_pieces, sound);
}

TEST(PostingColumns, IdsThatDoNotAscendAreCorrupt) {
  const std::vector<uint32_t> w{3, 5, 1, 9, 4, 1, 2, 6, 1, 1};
  EXPECT_FALSE(decode_in(w, 0).ok);
  EXPECT_FALSE(decode_in(w, 4).ok);
}

TEST(PostingColumns, MatchAcrossPiecesEqualsMatchInOnePiece) {
  // Two units of a phrase, each list read in many pieces (so that every
  // segment keeps its own bit table, or none where ids lie far apart).
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    // Every third round the ids lie too far apart for bit tables.
    const uint32_t step = round % 3 == 0 ? 2000 : 5;
    std::vector<uint32_t> a = random_list(rng, 300, 6, step), b = random_list(rng, 500, 6, step);
    std::vector<std::vector<uint32_t>> found;
    for (size_t piece : {size_t{0}, size_t{23}}) {
      PostingColumns la, lb;
      auto load = [piece](PostingColumns& c, const std::vector<uint32_t>& w) {
        ASSERT_TRUE(c.prepare(w.size(), piece, 8));
        for (size_t k = 0; k < c.pieces(); ++k)
          c.run_piece(k, [&w](size_t at, size_t count, uint32_t* dst) {
            std::memcpy(dst, w.data() + at, count * 4);
            return true;
          });
        ASSERT_TRUE(c.finish());
      };
      load(la, a);
      load(lb, b);
      CandidateSet m = CandidateSet::of(la, la.storage(), 1).filter(lb, {0}, nullptr);
      std::vector<uint32_t> flat;
      for (const CandidateRange& g : m.ranges())
        for (size_t at = g.at; at < g.at + g.count; ++at) {
          const uint32_t* e = m.words() + m.heads()[at];
          flat.insert(flat.end(), e, e + 2 + e[1]);
        }
      found.push_back(flat);
    }
    EXPECT_EQ(found[0], found[1]);
  }
}

}  // namespace
}  // namespace corvel
