// The pair file only speeds up: phrases answer exactly as from the units'
// lists, and a pair file that is stale, foreign or damaged is not used (or
// is set aside) with the same answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "corpus/base/byte_cursor.h"
#include "corpus/base/checked_blocks.h"
#include "text/fold.h"
#include "text/index_unit.h"
#include "corpus/index/open_indexes.h"
#include "corpus/index/pair_file_builds.h"
#include "corpus/index/pair_file_paths.h"
#include "corpus/index/pair_index_build.h"
#include "text/search_alphabet.h"
#include "corpus/index/text_index.h"
#include "index_test_support.h"
#include "text/file_bytes.h"
#include "text/utf16.h"
#include "corpus/index/index_writer.h"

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
    ASSERT_TRUE(build_pair_file(plain, bytes, &fig, limits()));
    ASSERT_GT(fig.pairs, 100u);
    ASSERT_GT(fig.triples, 100u);
    ASSERT_GT(fig.skip_bytes, 0u);
    ASSERT_LE(bytes.size(), plain.posting_file_size());
    ASSERT_TRUE(write_file_atomically(pdx, bytes));
  }

  // Small enough steps that lists of this fixture carry skip records and
  // its common pairs keep their triples.
  static PairBuildLimits limits() {
    PairBuildLimits l;
    l.skip_step = 4;
    l.skip_from = 8;
    l.triple_from = 8;
    return l;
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
  size_t planned = 0, by_candidate = 0, found = 0;
  uint64_t read_planned = 0, read_whole = 0;
  for (const std::u16string& q : queries(3000)) {
    PhraseExplain explain;
    SearchOptions options;
    options.explain = &explain;
    (void)with.search(q, options);
    if (explain.planned) {
      ++planned;
      read_planned += explain.read_bytes;
      read_whole += plain.posting_bytes(q);
      for (const PhraseComponent& c : explain.components) by_candidate += c.by_candidate;
    }
    expect_same(with, plain, q);
    if (HasFatalFailure()) return;
    if (auto l = plain.search(q); l && !l->empty()) ++found;
  }
  // The plan was used, lists were checked text by text, and the phrases
  // were not all misses.
  EXPECT_GT(planned, 1000u);
  EXPECT_GT(by_candidate, 100u);
  EXPECT_LT(read_planned, read_whole / 2);
  EXPECT_GT(found, 1000u);
  EXPECT_TRUE(with.has_pair_file());
  EXPECT_EQ(with.take_side_file_notice(), "");
}

TEST_F(PairFile, AScopeKeepsTheTextsInItWithTheirPositions) {
  TextIndex with;
  ASSERT_EQ(with.open(wdx, ndx), IndexStatus::Ok);
  std::mt19937 rng(5);
  const std::vector<std::pair<uint32_t, uint32_t>> ranges = {{3, 40}, {35, 61}, {100, 101}, {180, 260}, {299, 400}};
  std::vector<uint64_t> bits(5, 0);
  for (uint32_t id = 0; id < 300; ++id)
    if (rng() % 3 == 0) bits[id / 64] |= uint64_t{1} << (id % 64);
  const TextScope scopes[] = {TextScope::of_ranges(ranges), TextScope::of_bits(bits), TextScope::of_ranges({})};
  for (const TextScope& scope : scopes)
    for (TextIndex* index : {&with, &plain})
      for (const std::u16string& q : queries(300)) {
        SCOPED_TRACE(to_utf8(q));
        const std::optional<PostingList> all = plain.search(q);
        SearchOptions options;
        options.scope = &scope;
        const std::optional<PostingList> some = index->search(q, options);
        ASSERT_EQ(all.has_value(), some.has_value());
        if (!all) continue;
        auto j = some->begin();
        for (const PostingList::Entry e : *all) {
          if (!scope.contains(e.text_id)) continue;
          ASSERT_FALSE(j == some->end());
          EXPECT_EQ((*j).text_id, e.text_id);
          EXPECT_TRUE(std::ranges::equal((*j).positions, e.positions));
          ++j;
        }
        EXPECT_TRUE(j == some->end());
        SearchHits hits;
        ASSERT_TRUE(index->search_counts(q, hits, options));
        EXPECT_EQ(static_cast<size_t>(hits.text_count), some->text_count());
        EXPECT_EQ(static_cast<uint64_t>(hits.hit_count), some->total_positions());
      }
}

TEST_F(PairFile, StaleForeignOrDamagedFilesAreNotUsed) {
  const std::string good = read_bytes(pdx);
  // Another index's pair file: built the same way from other texts, with
  // the sizes this one's would have had (what an edit could match).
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
    ASSERT_TRUE(build_pair_file(y, bytes, nullptr, limits()));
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
      {"fingerprint changed", with_byte(16, static_cast<char>(good[16] ^ 1)), PairIndex::OpenResult::Damaged},
      {"header hash changed", with_byte(127, static_cast<char>(good[127] ^ 1)), PairIndex::OpenResult::Damaged},
      {"other version", with_byte(8, 1), PairIndex::OpenResult::Stale},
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

// A damaged byte anywhere in the file changes no answer: in the header,
// the pairs' and the triples' lists, each table (pair starts, frequent
// pairs, bases and entries of pairs and of triples), and the block table.
// Either the file is refused when opened, or the search that reads the
// damage sets it aside, says so once, and answers from the units' lists.
TEST_F(PairFile, ADamagedByteInAnyRegionChangesNoAnswer) {
  const std::string good = read_bytes(pdx);
  auto u32_at = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(good[at + i]);
    return v;
  };
  auto u64_at = [&](size_t at) { return uint64_t{u32_at(at)} | uint64_t{u32_at(at + 4)} << 32; };
  const uint64_t lists_end = u64_at(80), table_at = u64_at(32);
  const PairFileTables t = PairFileTables::after(lists_end, u32_at(40), u32_at(64), u64_at(48), u64_at(56), u32_at(68));
  ASSERT_EQ(t.end, table_at);
  // Where the triples' lists begin: the pair bases' last entry.
  const uint64_t pairs_end = u64_at(t.pair_entries - 8);
  struct Span {
    std::string what;
    uint64_t from, to;
  };
  const std::vector<Span> spans = {{"header", 0, kPairHeaderBytes},
                                   {"pair lists", kPairHeaderBytes, pairs_end},
                                   {"triple lists", pairs_end, lists_end},
                                   {"pair starts", t.starts, t.frequent},
                                   {"frequent pairs", t.frequent, t.pair_bases},
                                   {"pair bases", t.pair_bases, t.pair_entries},
                                   {"pair entries", t.pair_entries, t.triple_bases},
                                   {"triple bases", t.triple_bases, t.triple_entries},
                                   {"triple entries", t.triple_entries, t.end},
                                   {"block table", table_at, good.size()}};
  const std::vector<std::u16string> qs = queries(250);
  std::mt19937 rng(17);
  size_t refused = 0, set_aside = 0;
  for (const Span& span : spans) {
    if (span.to <= span.from) continue;
    for (const uint64_t at : {span.from, span.from + (span.to - span.from) / 2, span.to - 1, span.from + rng() % (span.to - span.from)}) {
      SCOPED_TRACE(span.what + " byte " + std::to_string(at));
      std::string s = good;
      s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8)));
      write_bytes(pdx, s);
      TextIndex with;
      ASSERT_EQ(with.open(wdx, ndx), IndexStatus::Ok);
      const bool opened = with.has_pair_file();
      for (const std::u16string& q : qs) {
        expect_same(with, plain, q);
        if (HasFatalFailure()) return;
      }
      EXPECT_EQ(with.status(), IndexStatus::Ok);
      if (!opened) {
        ++refused;
        continue;
      }
      // The damage is in what the queries read, or in a part they never
      // touched; in the first case the file is set aside, once.
      if (!with.has_pair_file()) {
        ++set_aside;
        EXPECT_NE(with.take_side_file_notice(), "");
        EXPECT_EQ(with.take_side_file_notice(), "");
      }
    }
  }
  EXPECT_GT(refused, 3u);
  EXPECT_GT(set_aside, 3u);
}

// The file cut short in place while it is open and its chunks were checked
// already: what lies past the cut reads as zeros, and the searches that
// read there answer from the units' lists; none fails or differs.
TEST_F(PairFile, AFileCutShortInPlaceChangesNoAnswer) {
  TextIndex with;
  ASSERT_EQ(with.open(wdx, ndx), IndexStatus::Ok);
  const std::vector<std::u16string> qs = queries(300);
  for (const std::u16string& q : qs) expect_same(with, plain, q);
  ASSERT_TRUE(with.has_pair_file());
  std::filesystem::resize_file(pdx, std::filesystem::file_size(pdx) / 3);
  for (const std::u16string& q : qs) {
    expect_same(with, plain, q);
    if (HasFatalFailure()) return;
  }
  EXPECT_FALSE(with.has_pair_file());
  EXPECT_EQ(with.status(), IndexStatus::Ok);
}

// A pair file written over in place is opened again at the next search:
// here it is damaged, so it is not used, with the same answers.
TEST_F(PairFile, APairFileWrittenOverIsOpenedAgain) {
  OpenIndexes kept;
  const std::vector<std::u16string> qs = queries(100);
  std::string s = read_bytes(pdx);
  s[kPairHeaderBytes + 1] = static_cast<char>(s[kPairHeaderBytes + 1] ^ 1);
  for (const std::u16string& q : qs) {
    SearchHits without;
    plain.search_counts(q, without);
    EXPECT_EQ(kept.search(wdx, ndx, q).hit_count, without.hit_count);
  }
  write_bytes(pdx, s);
  for (const std::u16string& q : qs) {
    SearchHits without;
    plain.search_counts(q, without);
    EXPECT_EQ(kept.search(wdx, ndx, q).hit_count, without.hit_count) << to_utf8(q);
  }
  EXPECT_EQ(kept.opens(), 1u);
}

TEST_F(PairFile, ASearchThatSetsTheFileAsideSaysSoOnce) {
  // Every pair list damaged: the first search that reads one says so.
  std::string s = read_bytes(pdx);
  uint64_t lists_end = 0;
  for (int i = 7; i >= 0; --i) lists_end = (lists_end << 8) | static_cast<unsigned char>(s[80 + i]);
  for (uint64_t at = kPairHeaderBytes; at < lists_end; at += 4) s[at] = static_cast<char>(s[at] ^ 0x10);
  write_bytes(pdx, s);
  OpenIndexes indexes;
  size_t notices = 0;
  for (const std::u16string& q : queries(200)) {
    const SearchHits with = indexes.search(wdx, ndx, q);
    SearchHits without;
    plain.search_counts(q, without);
    EXPECT_EQ(with.text_count, without.text_count) << to_utf8(q);
    EXPECT_EQ(with.hit_count, without.hit_count) << to_utf8(q);
    notices += with.side_file_notice.empty() ? 0 : 1;
  }
  EXPECT_EQ(notices, 1u);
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

TEST_F(PairFile, LookedForAtTheFirstSearchThatCanUseIt) {
  TextIndex index;
  ASSERT_EQ(index.open(wdx, ndx, TextIndex::PairFileOpening::kWhenNeeded), IndexStatus::Ok);
  EXPECT_FALSE(index.has_pair_file());
  EXPECT_TRUE(index.open_pair_file_if_deferred());
  EXPECT_TRUE(index.has_pair_file());
  EXPECT_FALSE(index.open_pair_file_if_deferred());

  // The kept indexes look for it at the first phrase, not at a one-unit
  // search: a pair file put in place between the two is the one used.
  const std::string aside = dir.file("aside.pdx");
  std::filesystem::rename(pdx, aside);
  OpenIndexes kept;
  const std::u16string one_unit = normalise_query(texts.front().substr(0, 1));
  EXPECT_GT(kept.search(wdx, ndx, one_unit).hit_count, 0u);
  std::filesystem::rename(aside, pdx);
  size_t planned = 0;
  for (const std::u16string& q : queries(200)) {
    PhraseExplain explain;
    SearchOptions options;
    options.explain = &explain;
    SearchHits expected;
    ASSERT_TRUE(plain.search_counts(q, expected));
    EXPECT_EQ(kept.search(wdx, ndx, q, options).hit_count, expected.hit_count) << to_utf8(q);
    planned += explain.planned;
  }
  EXPECT_GT(planned, 0u);
  EXPECT_EQ(kept.opens(), 1u);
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
