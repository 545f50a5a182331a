// The pair file only speeds up: phrases answer exactly as from the units'
// lists, and a pair file that is stale, foreign or damaged is not used (or
// is set aside) with the same answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "corpus/base/fold.h"
#include "corpus/index/index_unit.h"
#include "corpus/index/open_indexes.h"
#include "corpus/index/pair_file_builds.h"
#include "corpus/index/pair_file_paths.h"
#include "corpus/index/pair_index_build.h"
#include "corpus/index/search_alphabet.h"
#include "corpus/index/text_index.h"
#include "index_test_support.h"
#include "text/file_bytes.h"
#include "text/utf16.h"
#include "tools/index_writer.h"

namespace corvel {
namespace {

using namespace testing_support;

// Every unit's list long enough for a pair: texts over a small alphabet,
// with runs of one unit (repeated units), a composed group and forms that
// fold together.
constexpr char16_t kAlphabet[] = u"之不而學習說乎明月天下一白日";
constexpr size_t kAlphabetSize = sizeof(kAlphabet) / sizeof(char16_t) - 1;

std::vector<std::u16string> make_texts(std::mt19937& rng, size_t count) {
  std::vector<std::u16string> texts;
  for (size_t t = 0; t < count; ++t) {
    std::u16string s;
    const size_t len = 20 + rng() % 200;
    while (s.size() < len) {
      const char16_t c = kAlphabet[rng() % kAlphabetSize];
      const size_t run = rng() % 10 == 0 ? 2 + rng() % 4 : 1;
      s.append(run, c);
      if (rng() % 50 == 0) s += u"[口*木]";
      if (rng() % 40 == 0) s += u"学";  // folds with 學
    }
    texts.push_back(s);
  }
  return texts;
}

class PairFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(12);
    texts = make_texts(rng, 300);
    IndexWriter w;
    for (size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(w.add_text(static_cast<uint32_t>(i), texts[i]));
    ASSERT_TRUE(w.write(wdx, ndx));
    ASSERT_EQ(plain.open(wdx, ndx), IndexStatus::Ok);
    ASSERT_FALSE(plain.has_pair_file());
    PairBuildFigures fig;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(build_pair_file(plain, bytes, &fig, {0, 64}));
    ASSERT_GT(fig.pairs, 20u);
    ASSERT_LE(bytes.size(), plain.posting_file_size() / 2);
    ASSERT_TRUE(write_file_atomically(pdx, bytes));
  }

  // The queries: phrases drawn from the texts (lengths 2 to 14, in stored
  // and in folded form), runs of one unit, and phrases that do not occur.
  std::vector<std::u16string> queries(size_t count) {
    std::mt19937 rng(7);
    std::vector<std::u16string> out;
    while (out.size() < count) {
      const std::u16string& t = texts[rng() % texts.size()];
      const size_t len = 2 + rng() % 13;
      std::u16string q = t.substr(rng() % t.size(), len);
      switch (rng() % 5) {
        case 0: q = std::u16string(2 + rng() % 6, kAlphabet[rng() % kAlphabetSize]); break;
        case 1: q[rng() % q.size()] = kAlphabet[rng() % kAlphabetSize]; break;  // may not occur
        case 2: q += u"量"; break;                                               // does not occur
        default: break;
      }
      out.push_back(normalise_query(q));
    }
    return out;
  }

  static void expect_same(TextIndex& with, TextIndex& without, const std::u16string& q) {
    SCOPED_TRACE(to_utf8(q));
    const std::optional<PostingList> a = with.search(q), b = without.search(q);
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a) return;
    ASSERT_EQ(a->text_count(), b->text_count());
    ASSERT_EQ(a->total_positions(), b->total_positions());
    for (auto i = a->begin(), j = b->begin(); i != a->end(); ++i, ++j) {
      ASSERT_EQ((*i).text_id, (*j).text_id);
      ASSERT_TRUE(std::ranges::equal((*i).positions, (*j).positions));
    }
    SearchHits ca, cb;
    ASSERT_EQ(with.search_counts(q, ca), without.search_counts(q, cb));
    EXPECT_EQ(ca.text_count, cb.text_count);
    EXPECT_EQ(ca.hit_count, cb.hit_count);
  }

  TempFolder dir;
  std::string wdx = dir.file("x.wdx"), ndx = dir.file("x.ndx"), pdx = pair_file_beside(dir.file("x.ndx"));
  std::vector<std::u16string> texts;
  TextIndex plain;
};

TEST_F(PairFile, PhrasesAnswerAsFromTheUnitsLists) {
  TextIndex with;
  ASSERT_EQ(with.open(wdx, ndx), IndexStatus::Ok);
  ASSERT_TRUE(with.has_pair_file());  // found beside the posting file
  size_t planned = 0, found = 0;
  for (const std::u16string& q : queries(3000)) {
    if (with.posting_bytes(q) < plain.posting_bytes(q)) ++planned;
    expect_same(with, plain, q);
    if (HasFatalFailure()) return;
    if (auto l = plain.search(q); l && !l->empty()) ++found;
  }
  // The pairs were used, and the phrases were not all misses.
  EXPECT_GT(planned, 500u);
  EXPECT_GT(found, 1000u);
  EXPECT_TRUE(with.has_pair_file());
}

TEST_F(PairFile, StaleForeignOrDamagedFilesAreNotUsed) {
  const std::string good = read_bytes(pdx);
  // Another index's pair file: built the same way from other texts.
  std::string foreign;
  {
    std::mt19937 rng(99);
    IndexWriter w;
    const std::vector<std::u16string> t = make_texts(rng, 300);
    for (size_t i = 0; i < t.size(); ++i) ASSERT_TRUE(w.add_text(static_cast<uint32_t>(i), t[i]));
    ASSERT_TRUE(w.write(dir.file("y.wdx"), dir.file("y.ndx")));
    TextIndex y;
    ASSERT_EQ(y.open(dir.file("y.wdx"), dir.file("y.ndx")), IndexStatus::Ok);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(build_pair_file(y, bytes, nullptr, {0, 64}));
    foreign.assign(bytes.begin(), bytes.end());
  }
  auto with_byte = [&](size_t at, char v) {
    std::string s = good;
    s[at] = v;
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    PairIndex::OpenResult opens;
  };
  const std::vector<Case> cases = {
      {"another index's", foreign, PairIndex::OpenResult::Stale},
      {"word hash changed", with_byte(40, static_cast<char>(good[40] ^ 1)), PairIndex::OpenResult::Stale},
      {"other version", with_byte(8, 2), PairIndex::OpenResult::Stale},
      {"bad magic", with_byte(0, 'X'), PairIndex::OpenResult::Damaged},
      {"truncated", good.substr(0, good.size() - 4), PairIndex::OpenResult::Damaged},
      {"one word longer", good + std::string(4, '\0'), PairIndex::OpenResult::Damaged},
      {"header only", good.substr(0, kPairHeaderBytes), PairIndex::OpenResult::Damaged},
      {"empty", "", PairIndex::OpenResult::Missing},
  };
  const std::vector<std::u16string> qs = queries(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(pdx, c.bytes);
    TextIndex with;
    ASSERT_EQ(with.open(wdx, ndx), IndexStatus::Ok);
    EXPECT_FALSE(with.has_pair_file());
    EXPECT_EQ(with.attach_pair_file(pdx), c.opens);
    for (const std::u16string& q : qs) expect_same(with, plain, q);
    EXPECT_EQ(with.status(), IndexStatus::Ok);
  }
}

TEST_F(PairFile, DamageFoundAtSearchSetsTheFileAside) {
  const std::string good = read_bytes(pdx);
  auto u64_at = [&](uint64_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(good[at + i]);
    return v;
  };
  const uint64_t count = u64_at(16), entries_at = u64_at(48);
  std::mt19937 rng(3);
  const std::vector<std::u16string> qs = queries(400);
  // What a lookup or a read checks: a block key that is not its block's
  // first, an offset off the word grid, a list whose text count does not
  // take it to where the next list begins. A search that meets one sets
  // the file aside; the answers never change.
  for (int round = 0; round < 30; ++round) {
    std::string s = good;
    const uint64_t entry = entries_at + 16 * (rng() % count);
    switch (round % 3) {
      case 0: s[kPairHeaderBytes + 8 * (rng() % ((entries_at - kPairHeaderBytes) / 8)) + 4] ^= 0x40; break;
      case 1: s[entry + 8] ^= 0x01; break;
      case 2: s[u64_at(entry + 8 - 0) + 0] ^= static_cast<char>(1 + rng() % 7); break;
    }
    write_bytes(pdx, s);
    TextIndex with;
    ASSERT_EQ(with.open(wdx, ndx), IndexStatus::Ok);
    for (const std::u16string& q : qs) {
      expect_same(with, plain, q);
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(with.status(), IndexStatus::Ok);
  }
}

TEST_F(PairFile, FoundInTheCacheFolderWhenNotBeside) {
  const std::string cache = dir.file("cache");
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const std::string cached = pair_file_in_cache(ndx, plain.word_hash());
  ASSERT_EQ(cached.rfind(cache + "/corvel/x-", 0), 0u);
  std::filesystem::create_directories(cache + "/corvel");
  std::filesystem::rename(pdx, cached);
  TextIndex with;
  ASSERT_EQ(with.open(wdx, ndx), IndexStatus::Ok);
  EXPECT_TRUE(with.has_pair_file());
  ::unsetenv("XDG_CACHE_HOME");
}

TEST_F(PairFile, BuiltInTheBackgroundWhenMissing) {
  std::filesystem::remove(pdx);
  const std::u16string q = queries(1).front();
  SearchHits before;
  ASSERT_TRUE(plain.search_counts(q, before));
  set_pair_files_built_in_background(true);
  OpenIndexes kept;
  EXPECT_EQ(kept.search(wdx, ndx, q).hit_count, before.hit_count);
  for (int i = 0; i < 200 && !std::filesystem::exists(pdx); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  set_pair_files_built_in_background(false);
  ASSERT_TRUE(std::filesystem::exists(pdx));
  TextIndex with;
  ASSERT_EQ(with.open(wdx, ndx), IndexStatus::Ok);
  EXPECT_TRUE(with.has_pair_file());
  EXPECT_EQ(kept.search(wdx, ndx, q).hit_count, before.hit_count);
}

}  // namespace
}  // namespace corvel
