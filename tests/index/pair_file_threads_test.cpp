// The pair file's build shares its walks across threads and lays the texts
// out a window at a time: the file must be the same bytes whatever the
// number of threads or windows, whether it is returned or written straight
// to its file, and an index whose units claim one place twice
// must still be refused when the units are laid out at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "corpus/base/checked_blocks.h"
#include "corpus/index/pair_index_build.h"
#include "corpus/index/text_index.h"
#include "index_test_support.h"
#include "corpus/index/index_writer.h"

namespace corvel {
namespace {

using namespace testing_support;

// Texts over a few hundred units, some far more common than others, so
// that there are many rows of pairs, many runs of them, and pairs whose
// lists are too long to be worth keeping.
std::vector<std::u16string> skewed_texts(size_t count) {
  std::mt19937 rng(5);
  std::vector<std::u16string> texts;
  for (size_t t = 0; t < count; ++t) {
    std::u16string s;
    const size_t len = 5 + rng() % 120;
    while (s.size() < len) {
      const uint32_t r = static_cast<uint32_t>(rng() % 1000);
      s += static_cast<char16_t>(0x4E00 + (r * r) / 2500);  // 0 .. 399, the low ones common
    }
    texts.push_back(s);
  }
  return texts;
}

std::vector<uint8_t> built(const TextIndex& index, const PairBuildLimits& limits, PairBuildFigures* fig = nullptr) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(build_pair_file(index, bytes, fig, limits));
  return bytes;
}

PairBuildLimits limits_of(uint64_t budget, size_t threads, uint64_t batch_places, uint64_t window_places = 1 << 30) {
  PairBuildLimits l;
  l.max_bytes = budget;
  l.threads = threads;
  l.skip_step = 4;
  l.skip_from = 8;
  l.triple_from = 8;
  l.batch_places = batch_places;
  l.window_places = window_places;
  return l;
}

TEST(PairFileThreads, SameBytesOnAnyNumberOfThreads) {
  TempFolder dir;
  const std::string wdx = dir.file("x.wdx"), ndx = dir.file("x.ndx");
  IndexWriter w;
  const std::vector<std::u16string> texts = skewed_texts(2000);
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(w.add_text(static_cast<uint32_t>(i * 3), texts[i]));
  ASSERT_TRUE(w.write(wdx, ndx));
  TextIndex index;
  ASSERT_EQ(index.open(wdx, ndx), IndexStatus::Ok);

  // The whole budget, and one that stops the triples partway; units
  // gathered all at once, and a few at a time.
  PairBuildFigures whole;
  ASSERT_FALSE(built(index, limits_of(0, 1, 1 << 22), &whole).empty());
  const uint64_t partway = whole.bytes - whole.list_bytes / 8;
  for (const uint64_t budget : {uint64_t{0}, partway}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    PairBuildFigures one_fig;
    const std::vector<uint8_t> one = built(index, limits_of(budget, 1, 1 << 22), &one_fig);
    ASSERT_GT(one_fig.pairs, 1000u);
    ASSERT_GT(one_fig.triples, 1000u);
    ASSERT_LE(one_fig.bytes, budget == 0 ? index.posting_file_size() : budget);
    if (budget != 0) {
      EXPECT_LT(one_fig.triples, whole.triples);
    }
    // The bytes as the builder has written them since the file's format
    // was fixed: a change to how it is built must not change them.
    EXPECT_EQ(hash_bytes(one.data(), one.size()), budget == 0 ? 0x026fd11c840d6e9bu : 0xf95e6e2e57493868u);
    for (const size_t threads : {2, 3, 8, 33})
      for (const uint64_t batch : {uint64_t{1} << 22, uint64_t{500}}) {
        SCOPED_TRACE("threads " + std::to_string(threads) + " batch " + std::to_string(batch));
        PairBuildFigures fig;
        EXPECT_TRUE(built(index, limits_of(budget, threads, batch), &fig) == one);
        EXPECT_EQ(fig.triples, one_fig.triples);
      }
    // The texts laid out a few at a time, their pieces joined: the same
    // bytes (windows of some tens of texts, and of some hundreds).
    for (const uint64_t window : {uint64_t{2500}, uint64_t{20000}}) {
      SCOPED_TRACE("window " + std::to_string(window));
      PairBuildFigures fig;
      EXPECT_TRUE(built(index, limits_of(budget, 3, 2000, window), &fig) == one);
      EXPECT_GT(fig.windows, 5u);
    }
  }
  // Written straight to the file.
  const std::vector<uint8_t> one = built(index, limits_of(0, 1, 1 << 22));
  for (const size_t threads : {1, 4}) {
    const std::string pdx = dir.file(std::string("x").append(std::to_string(threads)).append(".pdx"));
    std::string error;
    ASSERT_TRUE(write_pair_file(wdx, ndx, pdx, &error, nullptr, limits_of(0, threads, 1000, threads == 1 ? 1 << 30 : 9000)))
        << error;
    const std::string file = read_bytes(pdx);
    EXPECT_TRUE(std::vector<uint8_t>(file.begin(), file.end()) == one) << threads << " threads";
  }
  // A budget the pairs alone pass: no file.
  std::vector<uint8_t> none;
  PairBuildFigures none_fig;
  ASSERT_TRUE(build_pair_file(index, none, &none_fig, limits_of(whole.list_bytes / 2, 2, 1 << 22)));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none_fig.bytes, 0u);
}

// A word file and posting file written by hand: unit i's list holds, in
// text 0, the positions lists[i].
void write_index_files(const std::string& wdx, const std::string& ndx,
                       const std::vector<std::pair<char16_t, std::vector<uint32_t>>>& lists) {
  std::string words, postings;
  auto u32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  };
  u32(words, 10000);
  u32(words, static_cast<uint32_t>(lists.size()));
  for (const auto& [unit, positions] : lists) {
    words += static_cast<char>(unit & 0xFF);
    words += static_cast<char>(unit >> 8);
    words += std::string(2, '\0');
    u32(words, static_cast<uint32_t>(postings.size()));
    u32(postings, 1);
    u32(postings, 0);
    u32(postings, static_cast<uint32_t>(positions.size()));
    for (uint32_t p : positions) u32(postings, p);
  }
  write_bytes(wdx, words);
  write_bytes(ndx, postings);
}

std::vector<uint32_t> with_place(std::vector<uint32_t> v, uint32_t p) {
  v.push_back(p);
  std::sort(v.begin(), v.end());
  return v;
}

TEST(PairFileThreads, TwoUnitsInOnePlaceAreRefused) {
  TempFolder dir;
  const std::string wdx = dir.file("h.wdx"), ndx = dir.file("h.ndx");
  std::vector<uint32_t> even, odd;
  for (uint32_t p = 0; p < 400; ++p) (p % 2 ? odd : even).push_back(p);
  struct Case {
    const char* name;
    std::vector<uint32_t> second;
    bool sound;
  };
  const Case cases[] = {
      {"apart", odd, true},
      {"one shared place", with_place(odd, 398), false},
      {"the same places", even, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_index_files(wdx, ndx, {{u'乙', even}, {u'甲', c.second}});
    TextIndex index;
    ASSERT_EQ(index.open(wdx, ndx), IndexStatus::Ok);
    for (const size_t threads : {1, 2, 5}) {
      std::vector<uint8_t> bytes;
      PairBuildLimits l;
      l.threads = threads;
      EXPECT_EQ(build_pair_file(index, bytes, nullptr, l), c.sound) << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace corvel
