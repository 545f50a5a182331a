// The phrase search: hand-picked cases from the index's contract, then a
// brute-force oracle over random small texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/fold.h"
#include "corpus/index/index_search.h"
#include "text/index_unit.h"
#include "text/search_alphabet.h"
#include "index_test_support.h"
#include "text/utf16.h"
#include "corpus/index/index_writer.h"
#include "corpus/index/pair_file_paths.h"
#include "corpus/index/pair_index_build.h"
#include "corpus/index/text_index.h"

namespace corvel {
namespace {

using namespace testing_support;

struct Text {
  uint32_t id;
  std::u16string source;
};

class PhraseSearch : public ::testing::Test {
 protected:
  // The index of the texts, with a pair file beside it whose every common
  // pair keeps its triples and whose lists carry skip records from a few
  // texts on, so that phrases are planned on every kind of list.
  void build(const std::vector<Text>& texts) {
    IndexWriter w;
    for (const Text& t : texts) ASSERT_TRUE(w.add_text(t.id, t.source));
    ASSERT_TRUE(w.write(wdx, ndx));
    PairBuildLimits limits;
    limits.skip_step = 2;
    limits.skip_from = 4;
    limits.triple_from = 2;
    std::string error;
    ASSERT_TRUE(write_pair_file(wdx, ndx, pair_file_beside(ndx), &error, nullptr, limits)) << error;
  }
  SearchHits find(std::u16string_view term) { return search_index_files(wdx, ndx, normalise_query(term)); }
  void expect_agrees_with_brute_force(const std::vector<Text>& texts, std::u16string_view term);

  TempFolder dir;
  std::string wdx = dir.file("x.wdx"), ndx = dir.file("x.ndx");
};

struct Expect {
  const char* term;
  std::vector<uint32_t> ids;
  std::vector<uint32_t> hits;
};

TEST_F(PhraseSearch, AnswersTheContractCases) {
  build({
      {0, from_utf8("明月照大江")},
      {1, from_utf8("春風明月")},
      {2, from_utf8("日日日")},
      {4, from_utf8("月明")},                      // both characters, not in sequence
      {7, from_utf8("一[木*目]二")},
      {8, from_utf8("明\\0001a01\\月")},           // markup between the characters
      {9, from_utf8("春风乾坤干")},
  });
  const Expect cases[] = {
      {"明月", {0, 1, 8}, {1, 1, 1}},
      {"春風", {1, 9}, {1, 1}},                // traditional query finds both forms
      {"日日", {2}, {2}},                      // overlapping occurrences both count
      {"日日日日", {}, {}},
      {"乾", {9}, {2}},                        // 乾 and 干 are one character
      {"干", {9}, {2}},
      {"[木*目]二", {7}, {1}},
      {"一[木*目]", {7}, {1}},
      {"一二", {}, {}},                        // the composition sits between them
      {"月明", {4}, {1}},
      {"明月，照", {0}, {1}},                  // punctuation is not searched
      {"龍", {}, {}},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.term);
    SearchHits r = find(from_utf8(c.term));
    EXPECT_EQ(r.status, IndexStatus::Ok);
    EXPECT_EQ(r.text_ids(), c.ids);
    EXPECT_EQ(r.hits(), c.hits);
    EXPECT_EQ(r.text_count, static_cast<int64_t>(c.ids.size()));
    int64_t sum = 0;
    for (uint32_t h : c.hits) sum += h;
    EXPECT_EQ(r.hit_count, sum);
  }
}

TEST_F(PhraseSearch, OddQueriesAreSafe) {
  build({{0, u"一二三"}, {1, u"[[[\xD800"}});
  TextIndex index;
  ASSERT_EQ(index.open(wdx, ndx), IndexStatus::Ok);
  EXPECT_FALSE(index.search(u"").has_value());
  EXPECT_FALSE(index.search(normalise_query(u"，。!?")).has_value());
  EXPECT_FALSE(index.search(u"\\\\").has_value());
  std::optional<PostingList> lone = index.search(std::u16string{0xD800});
  ASSERT_TRUE(lone.has_value());
  EXPECT_EQ(lone->text_count(), 1u);
  std::optional<PostingList> open = index.search(u"[[");
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->total_positions(), 2u);
  std::u16string long_same(10000, u'一'), long_mixed;
  for (int i = 0; i < 10000; ++i) long_mixed += static_cast<char16_t>(0x4E00 + i % 3000);
  for (const std::u16string& q : {long_same, long_mixed}) {
    std::optional<PostingList> r = index.search(q);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->empty());
  }
  EXPECT_EQ(index.status(), IndexStatus::Ok);
}

// The oracle: cut the folded text and the query into units and compare them
// at every position; per text that holds the phrase, where each occurrence
// ends.
using Found = std::vector<std::pair<uint32_t, std::vector<uint32_t>>>;
Found brute_force(const std::vector<Text>& texts, std::u16string_view query) {
  Found out;
  const std::vector<std::u16string> q = unit_strings(query);
  if (q.empty()) return out;
  for (const Text& t : texts) {
    const std::vector<std::u16string> units = unit_strings(fold(t.source));
    std::vector<uint32_t> ends;
    for (size_t end = q.size() - 1; end < units.size(); ++end) {
      bool match = true;
      for (size_t k = 0; k < q.size() && match; ++k) match = units[end - k] == q[q.size() - 1 - k];
      if (match) ends.push_back(static_cast<uint32_t>(end));
    }
    if (!ends.empty()) out.emplace_back(t.id, ends);
  }
  return out;
}

// The index answers term exactly as a scan of the texts does, planned on
// the pair file and from the units' lists alike.
void PhraseSearch::expect_agrees_with_brute_force(const std::vector<Text>& texts, std::u16string_view term) {
  SCOPED_TRACE(to_utf8(std::u16string(term)));
  const std::u16string query = normalise_query(term);
  const Found expected = brute_force(texts, query);
  std::vector<std::pair<uint32_t, uint32_t>> counts;
  for (const auto& [id, ends] : expected) counts.emplace_back(id, static_cast<uint32_t>(ends.size()));
  SearchHits r = search_index_files(wdx, ndx, query);
  ASSERT_EQ(r.status, IndexStatus::Ok);
  std::vector<std::pair<uint32_t, uint32_t>> got;
  r.for_each([&](uint32_t id, uint32_t n) { got.emplace_back(id, n); });
  EXPECT_EQ(got, counts);
  // The search that hands back a list, with the side data and without.
  TextIndex index;
  ASSERT_EQ(index.open(wdx, ndx), IndexStatus::Ok);
  ASSERT_TRUE(index.has_pair_file());
  for (const bool side_data : {true, false}) {
    SCOPED_TRACE(side_data ? "planned" : "whole lists");
    SearchOptions options;
    options.use_side_data = side_data;
    PhraseExplain explain;
    options.explain = &explain;
    const std::optional<PostingList> list = index.search(query, options);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(explain.planned, side_data && unit_count(query) >= 2);
    Found listed;
    for (const PostingList::Entry& e : *list) listed.emplace_back(e.text_id, std::vector<uint32_t>(e.positions.begin(), e.positions.end()));
    EXPECT_EQ(listed, expected);
    SearchHits hits;
    ASSERT_TRUE(index.search_counts(query, hits, options));
    got.clear();
    hits.for_each([&](uint32_t id, uint32_t n) { got.emplace_back(id, n); });
    EXPECT_EQ(got, counts);
  }
}

TEST_F(PhraseSearch, AgreesWithBruteForceOnRandomTexts) {
  // Few distinct pieces, so that phrases repeat and overlap often.
  const std::vector<std::u16string> pieces = {u"一", u"一", u"二", u"乾", u"干", u"三",
                                              u"[木*目]", u"𠀀", u"\\0001a01\\", u"["};
  std::mt19937 rng(20261231);
  for (int round = 0; round < 40; ++round) {
    std::vector<Text> texts;
    uint32_t id = 0;
    for (int t = 0; t < 30; ++t) {
      id += 1 + rng() % 3;
      std::u16string s;
      for (int k = static_cast<int>(rng() % 25); k > 0; --k) s += pieces[rng() % pieces.size()];
      texts.push_back({id, s});
    }
    build(texts);
    for (int qi = 0; qi < 25; ++qi) {
      std::u16string term;
      for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) term += pieces[rng() % 8];
      expect_agrees_with_brute_force(texts, term);
    }
  }
}

TEST_F(PhraseSearch, AgreesWithBruteForceWhenManyTextsHoldEachUnit) {
  // Tens of thousands of texts, each unit in some of them only: long lists
  // whose ids interleave at random, as two common characters do. The lists
  // are long enough to be read and matched in pieces side by side.
  const std::vector<std::u16string> pieces = {u"一", u"二", u"三", u"四", u"五", u"六"};
  std::mt19937 rng(1231);
  {
    std::vector<Text> texts;
    uint32_t id = 0;
    for (int t = 0; t < 60000; ++t) {
      id += 1 + rng() % 2;
      std::u16string s;
      for (int k = static_cast<int>(rng() % 8); k > 0; --k) s += pieces[rng() % pieces.size()];
      // Runs of one unit in a third of the texts, so that the entries that
      // cross from one piece of its list to the next hold them too.
      if (rng() % 3 == 0) s += std::u16string(2 + rng() % 4, u'一') + pieces[rng() % pieces.size()];
      // A few texts that hold units thousands of times, the last among
      // them: the matching shares its work by words, not by texts.
      if (t == 30000 || t >= 59997)
        for (int k = 0; k < 3000; ++k) s += pieces[rng() % 2];
      if (t == 59999) s += std::u16string(2000, u'一');
      texts.push_back({id, s});
    }
    build(texts);
    for (const char16_t* term : {u"一二", u"二一", u"一一", u"三四五", u"一二一", u"六五四三", u"一一一", u"一一一一",
                                 u"一二一二", u"五五五五五"}) {
      expect_agrees_with_brute_force(texts, term);
    }
  }
}

TEST_F(PhraseSearch, AgreesWithBruteForceWhenOnlyTheLastTextsHoldThePhrase) {
  // Thousands of candidates, matched in ranges side by side, and only the
  // last range keeps any.
  std::vector<Text> texts;
  for (uint32_t t = 0; t < 3000; ++t) texts.push_back({t, u"二一"});
  for (uint32_t t = 3000; t < 3005; ++t) texts.push_back({t, u"一二"});
  build(texts);
  expect_agrees_with_brute_force(texts, u"一二");
}

TEST_F(PhraseSearch, AgreesWithBruteForceWhenAPieceOfTheListStartsFalsely) {
  // Texts of one unit repeated: runs of small ascending positions that read
  // as entries, so that a piece of the list starts at a false one and is
  // walked again.
  std::vector<Text> texts;
  for (uint32_t t = 0; t < 20000; ++t) texts.push_back({t, std::u16string(3 + t * t % 7, u'一') + u"二"});
  build(texts);
  for (const char16_t* term : {u"一一", u"一一一", u"一一一一一一一", u"一一二"}) expect_agrees_with_brute_force(texts, term);
}

TEST(IndexSources, FullTextTitleAndAuthorSources) {
  EXPECT_EQ(to_utf8(full_text_source(from_utf8("¤L0001a01¤L如是¤#1#注§#我聞，¤X甲>乙§X¤L0001a02¤L一時"))),
            "\\0001a01\\如是我闻乙\\0001a02\\一时");
  EXPECT_EQ(unit_count(full_text_source(from_utf8("¤L0001a01¤L如是"))), 2u);
  EXPECT_EQ(to_utf8(title_source(from_utf8("金剛經(節錄)注（卷上(一)）"))), "金刚经注卷上");  // full-width brackets stay, then go as punctuation
  EXPECT_EQ(to_utf8(title_source(from_utf8("般若(心經"))), "般若心经");  // unclosed: kept
  EXPECT_EQ(to_utf8(author_source({u"鳩摩羅什", u"玄奘"})), "鳩摩羅什_玄奘");
  EXPECT_EQ(author_source({}), u"");
}

}  // namespace
}  // namespace corvel
