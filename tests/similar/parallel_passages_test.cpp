// Parallel passages and the similar search on a folder of five short
// poems: what is reported and what is left out, duplicates marked, bad
// selections and a store that cannot be used refused with a message.
#include "corpus/similar/parallel_passages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "corpus/similar/difference_text.h"
#include "corpus/similar/similar_search.h"
#include "poem_fixture.h"
#include "text/search_alphabet.h"
#include "text/utf16.h"

namespace corvel {
namespace {

using testing_support::Poem;
using testing_support::PoemFolder;

const std::vector<Poem> kPoems = {
    {u"靜夜思", u"李白", u"床前明月光，疑是地上霜。舉頭望明月，低頭思故鄉。"},
    // The same poem as another collection has it, two characters apart.
    {u"夜思", u"李白", u"床前看月光，疑是地上霜。舉頭望山月，低頭思故鄉。"},
    // Prose quoting two lines, one of them with a change.
    {u"詩話", u"無名氏", u"古人有句云：疑是地上霜，蓋言月色也。又云：舉頭望明月，低頭思故里。其意甚遠。"},
    {u"春曉", u"孟浩然", u"春眠不覺曉，處處聞啼鳥。夜來風雨聲，花落知多少。"},
    // A refrain: the same couplet twice in one text.
    {u"月歌", u"無名氏", u"床前明月光，疑是地上霜。山中無一事，日暮掩柴扉。床前明月光，疑是地上霜。"},
};

class PoemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(index_.open(folder_.word_file(), folder_.posting_file()), IndexStatus::Ok);
    ASSERT_EQ(open_searchable_text_store(store_, index_, folder_.posting_file()), SearchableTextStore::OpenResult::kOk);
  }
  uint32_t body(uint32_t text) const { return store_.boundaries(text)->body_start; }
  // "text:at:length:score[=]" per parallel, best first ("=" for the same poem).
  std::string shown(const ParallelAnswer& a) const {
    std::string out;
    for (const Parallel& p : a.parallels) {
      if (!out.empty()) out += ' ';
      out += std::to_string(p.text) + ':' + std::to_string(p.alignment.text_begin - body(p.text)) + ':' +
             std::to_string(p.alignment.text_end - p.alignment.text_begin) + ':' + std::to_string(p.alignment.score);
      if (p.same_text) out += '=';
    }
    return out;
  }

  PoemFolder folder_{kPoems, ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  TextIndex index_;
  SearchableTextStore store_;
};

TEST_F(PoemTest, Parallels_LeaveOutTheSelectionAndMarkTheSamePoem) {
  ParallelSearch search(index_, store_);
  // The whole of the first poem's verse.
  ParallelAnswer a = search.find_in_text(0, body(0), body(0) + 20);
  ASSERT_EQ(a.status, ParallelStatus::kOk) << to_utf8(a.message);
  // The other collection's copy (18 of 20 alike), both couplets of the
  // refrain, and the quoted line of the prose (9 units alike); not the
  // selection itself, nor the unrelated poem, nor the prose's other
  // quotation (5 units, 10 points).
  EXPECT_EQ(shown(a), "1:0:20:32= 4:0:10:20 4:20:10:20 2:17:9:18");
  // The copy's passage, opened in the pane, marks its two other characters.
  const FoundSpan copy = passage_of(a.parallels[0].alignment, a.query, store_, 1);
  EXPECT_EQ(copy.first, body(1));
  EXPECT_EQ(copy.differing, (std::vector<uint32_t>{2, 13}));

  // From the refrain: its other couplet, in its own text, is kept.
  a = search.find_in_text(4, body(4), body(4) + 10);
  ASSERT_EQ(a.status, ParallelStatus::kOk);
  EXPECT_EQ(shown(a), "0:0:10:20 4:20:10:20 1:0:10:16");

  // The same selection as free text finds its own place too.
  a = search.find(normalise_query(u"床前明月光，疑是地上霜"), {});
  EXPECT_EQ(shown(a), "0:0:10:20 4:0:10:20 4:20:10:20 1:0:10:16");

  // A higher least score keeps only the copy.
  ParallelOptions strict;
  strict.min_score = 30;
  EXPECT_EQ(shown(search.find_in_text(0, body(0), body(0) + 20, strict)), "1:0:20:32=");
}

TEST_F(PoemTest, TextParallels_ListEachLineWithTheTextsSharingIt) {
  ParallelSearch search(index_, store_);
  const TextParallelsAnswer a = search.of_text(0);
  ASSERT_EQ(a.status, ParallelStatus::kOk) << to_utf8(a.message);
  std::string lines;
  for (const LineParallels& l : a.lines) {
    lines += to_utf8(stored_units(store_, 0, l.begin, l.end)) + ":";
    for (const SharedText& t : l.texts) lines += std::to_string(t.text) + (t.same_text ? "=" : "");
    lines += " ";
  }
  // The title and byline are lines too. The copy shares every line (its
  // title 夜思 two of three units), the refrain the first couplet, the
  // prose the second (低头思故 four of five).
  EXPECT_EQ(lines, "静夜思:1= 李白:1= 床前明月光:1=4 疑是地上霜:1=4 举头望明月:1=2 低头思故乡:1=2 ");
  ASSERT_EQ(a.texts.size(), 3u);
  EXPECT_EQ(a.texts[0].text, 1u);
  EXPECT_EQ(a.texts[0].shared_lines, 6u);
  // Two lines each: the better alignment first.
  EXPECT_EQ(a.texts[1].text, 4u);
  EXPECT_EQ(a.texts[2].text, 2u);
  EXPECT_EQ(a.texts[2].shared_lines, 2u);
}

// Which copies count as the same poem: an edition with notes put in the
// verse does, by the same author under a longer byline; another writer's
// text holding the whole poem does not, nor the author's other poem that
// shares a couplet.
TEST(SamePoem, AnEditionWithNotesIsTheSamePoemAQuotationIsNot) {
  const std::vector<Poem> poems = {
      {u"靜夜思", u"李白", u"床前明月光，疑是地上霜。舉頭望明月，低頭思故鄉。"},
      {u"靜夜思", u"【唐】李白", u"床前明月光（一作看月光），疑是地上霜。舉頭望明月（一作山月），低頭思故鄉。"},
      {u"讀李詩", u"無名氏", u"余讀床前明月光疑是地上霜舉頭望明月低頭思故鄉之句而嘆"},
      {u"夜坐", u"李白", u"床前明月光，疑是地上霜。坐久寒更盡，燈殘夢未長。"},
  };
  PoemFolder folder(poems, "SamePoem");
  TextIndex index;
  SearchableTextStore store;
  ASSERT_EQ(index.open(folder.word_file(), folder.posting_file()), IndexStatus::Ok);
  ASSERT_EQ(open_searchable_text_store(store, index, folder.posting_file()), SearchableTextStore::OpenResult::kOk);
  ParallelSearch search(index, store);
  const uint32_t body = store.boundaries(0)->body_start;
  const ParallelAnswer a = search.find_in_text(0, body, body + 20);
  ASSERT_EQ(a.status, ParallelStatus::kOk) << to_utf8(a.message);
  std::map<uint32_t, bool> same;
  for (const Parallel& p : a.parallels) same[p.text] = same[p.text] || p.same_text;
  EXPECT_EQ(same, (std::map<uint32_t, bool>{{1, true}, {2, false}, {3, false}}));
}

TEST_F(PoemTest, BadSelections_AreRefusedWithAMessage) {
  ParallelSearch search(index_, store_);
  const uint32_t length = store_.length(0);
  struct Case {
    ParallelAnswer answer;
    const char16_t* says;
  } cases[] = {
      {search.find(u"", {}), u"至少6個字"},
      {search.find(normalise_query(u"床前明月"), {}), u"至少6個字"},
      {search.find(normalise_query(u"，。！？"), {}), u"至少6個字"},
      {search.find(std::u16string(10000, u'月'), {}), u"最多選取200個字"},
      {search.find_in_text(0, body(0), length + 3), u"選取不能跨篇"},
      {search.find_in_text(0, body(0), body(0) + 3), u"至少6個字"},
      {search.find_in_text(99, 0, 10), u"沒有第99篇"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer.status, ParallelStatus::kBadSelection) << to_utf8(c.says);
    EXPECT_NE(c.answer.message.find(c.says), std::u16string::npos) << to_utf8(c.answer.message);
    EXPECT_TRUE(c.answer.parallels.empty());
  }
}

TEST_F(PoemTest, SimilarSearch_RefusesQueriesItCannotAnswerWell) {
  SimilarSearch search(index_, store_);
  struct Case {
    const char16_t* query;
    uint32_t k;
    const char16_t* says;
  } cases[] = {
      {u"", 0, u"至少要兩個字"},
      {u"月", 0, u"至少要兩個字"},
      {u"床前明月光疑", 3, u"6個字的檢索詞最多容許2個字不同"},
      {u"床前明", 1, u"3個字的檢索詞最多容許0個字不同"},
  };
  for (const Case& c : cases) {
    const SimilarAnswer a = search.run(normalise_query(c.query), {c.k, false});
    EXPECT_EQ(a.status, SimilarStatus::kBadQuery) << to_utf8(c.query);
    EXPECT_NE(a.message.find(c.says), std::u16string::npos) << to_utf8(a.message);
  }
  const SimilarAnswer a = search.run(std::u16string(kMaxSimilarUnits + 1, u'月'), {1, false});
  EXPECT_EQ(a.status, SimilarStatus::kBadQuery);
  // Too common: a bound of a few places refuses before checking any.
  SimilarOptions tight;
  tight.most_candidates = 2;
  const SimilarAnswer common = search.run(normalise_query(u"床前明月光"), {1, false}, tight);
  EXPECT_EQ(common.status, SimilarStatus::kTooCommon);
  EXPECT_NE(common.message.find(u"上限2處"), std::u16string::npos) << to_utf8(common.message);
  EXPECT_TRUE(common.matches.empty());
}

TEST_F(PoemTest, SimilarSearch_ShowsEachPlaceWithItsDifferences) {
  SimilarSearch search(index_, store_);
  const SimilarAnswer a = search.run(normalise_query(u"床前明月光，疑是地上霜"), {1, false});
  ASSERT_EQ(a.status, SimilarStatus::kOk) << to_utf8(a.message);
  std::string shown;
  for (const SimilarMatch& m : a.matches)
    shown += std::to_string(m.text) + ":" + std::to_string(m.window.distance) + ":" +
             to_utf8(difference_summary(difference_pairs(a.query, store_, m.text, m.differences))) + " ";
  EXPECT_EQ(shown, "0:0: 1:1:明→看 4:0: 4:0: ");
  EXPECT_EQ(a.text_count(), 3u);
}

TEST_F(PoemTest, WithoutASoundStore_BothSearchesSaySoAndFindNothing) {
  // Damage in the units, found only when they are read.
  const std::string path = folder_.store_path();
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(20);
  const char damage[] = {'\x7f', '\x7f'};
  file.write(damage, 2);
  file.close();
  SearchableTextStore damaged;
  ASSERT_EQ(open_searchable_text_store(damaged, index_, folder_.posting_file()), SearchableTextStore::OpenResult::kOk);
  SimilarSearch similar(index_, damaged);
  SimilarAnswer a = similar.run(normalise_query(u"床前明月光疑是地上霜"), {1, true});
  EXPECT_EQ(a.status, SimilarStatus::kNoStore);
  EXPECT_NE(a.message.find(u"已損壞"), std::u16string::npos) << to_utf8(a.message);
  EXPECT_TRUE(a.matches.empty());
  ParallelSearch parallels(index_, damaged);
  EXPECT_EQ(parallels.find(normalise_query(u"床前明月光疑是地上霜"), {}).status, ParallelStatus::kNoStore);

  SearchableTextStore none;
  a = SimilarSearch(index_, none).run(normalise_query(u"床前明月光疑是地上霜"), {1, false});
  EXPECT_EQ(a.status, SimilarStatus::kNoStore);
  EXPECT_NE(a.message.find(u"沒有這個檔案"), std::u16string::npos);
  EXPECT_EQ(ParallelSearch(index_, none).of_text(0).status, ParallelStatus::kNoStore);
}

}  // namespace
}  // namespace corvel
