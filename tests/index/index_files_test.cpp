// The index files: what the writer lays down, how the reader opens them, and
// how it fails on files that are missing, outdated or corrupt.
#include <gtest/gtest.h>

#include <cstring>

#include <random>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "corpus/base/catalogue_paths.h"
#include "text/fold.h"
#include "corpus/data_folder/data_problems.h"
#include "corpus/index/index_search.h"
#include "corpus/base/scratch_memory.h"
#include "corpus/index/text_index.h"
#include "corpus/index/word_file_walk.h"
#include "index_test_support.h"
#include "text/utf16.h"
#include "corpus/index/index_writer.h"

namespace corvel {
namespace {

using namespace testing_support;

class IndexFiles : public ::testing::Test {
 protected:
  // Texts 0: "AB", 2: "BA" -- the layout is small enough to write out by hand.
  void write_small() {
    IndexWriter w;
    ASSERT_TRUE(w.add_text(0, u"AB"));
    ASSERT_TRUE(w.add_text(2, u"BA"));
    ASSERT_TRUE(w.write(wdx, ndx));
  }
  TempFolder dir;
  std::string wdx = dir.file("Veltar.wdx"), ndx = dir.file("Veltar.ndx");
};

TEST_F(IndexFiles, Writer_SmallIndex_MatchesTheFileLayoutByteForByte) {
  write_small();
  const std::string list_a = le32(2) + le32(0) + le32(1) + le32(0) + le32(2) + le32(1) + le32(1);
  const std::string list_b = le32(2) + le32(0) + le32(1) + le32(1) + le32(2) + le32(1) + le32(0);
  EXPECT_EQ(read_bytes(ndx), list_a + list_b);
  EXPECT_EQ(read_bytes(wdx), le32(10000) + le32(2) + key(u"A") + le32(0) + key(u"B") +
                                 le32(static_cast<uint32_t>(list_a.size())));
  EXPECT_FALSE(std::filesystem::exists(wdx + ".tmp"));
}

// Runs of texts indexed by writers of their own write the files one writer
// given every text writes: units found in one run only, a run without
// texts, empty texts and runs cut inside a unit's list.
TEST_F(IndexFiles, Writer_RunsWrittenAsOne_SameBytesAsOneWriter) {
  std::mt19937 rng(3);
  std::vector<std::u16string> texts;
  for (int t = 0; t < 300; ++t) {
    std::u16string s;
    const size_t len = rng() % 40;
    // The later texts draw on units the earlier ones never use.
    for (size_t i = 0; i < len; ++i) s += static_cast<char16_t>(u'一' + rng() % (20 + t / 3));
    texts.push_back(s);
  }
  IndexWriter whole;
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(whole.add_text(static_cast<uint32_t>(i * 2), texts[i]));
  ASSERT_TRUE(whole.write(wdx, ndx));
  const std::string words = read_bytes(wdx), postings = read_bytes(ndx);
  const std::vector<std::vector<size_t>> cuts = {{}, {1}, {150}, {0, 299}, {10, 10, 200}, {50, 100, 150, 250}};
  for (const std::vector<size_t>& cut : cuts) {
    std::vector<size_t> bounds{0};
    bounds.insert(bounds.end(), cut.begin(), cut.end());
    bounds.push_back(texts.size());
    std::vector<IndexWriter> runs(bounds.size() - 1);
    std::vector<const IndexWriter*> writers;
    for (size_t r = 0; r + 1 < bounds.size(); ++r) {
      for (size_t i = bounds[r]; i < bounds[r + 1]; ++i)
        ASSERT_TRUE(runs[r].add_text(static_cast<uint32_t>(i * 2), texts[i]));
      writers.push_back(&runs[r]);
    }
    const std::string w = dir.file("runs.wdx"), n = dir.file("runs.ndx");
    ASSERT_TRUE(IndexWriter::write_runs(writers, w, n));
    EXPECT_EQ(read_bytes(w), words) << writers.size() << " runs";
    EXPECT_EQ(read_bytes(n), postings) << writers.size() << " runs";
  }
}

// The same texts written out run by run by one writer, which holds nothing
// between runs, and merged from the files: the bytes of one writer given
// every text. A run cut short fails the merge and publishes nothing.
TEST_F(IndexFiles, Writer_RunFilesMerged_SameBytesAsOneWriter) {
  std::mt19937 rng(5);
  std::vector<std::u16string> texts;
  for (int t = 0; t < 300; ++t) {
    std::u16string s;
    for (size_t i = 0, len = rng() % 40; i < len; ++i) s += static_cast<char16_t>(u'一' + rng() % (20 + t / 3));
    if (t % 50 == 7) s += u"[木*目]𠀀";
    texts.push_back(s);
  }
  IndexWriter whole;
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(whole.add_text(static_cast<uint32_t>(i * 2), texts[i]));
  ASSERT_TRUE(whole.write(wdx, ndx));
  const std::string words = read_bytes(wdx), postings = read_bytes(ndx);
  for (const std::vector<size_t>& cut : std::vector<std::vector<size_t>>{{}, {0}, {1, 299}, {10, 10, 200}}) {
    std::vector<size_t> bounds{0};
    bounds.insert(bounds.end(), cut.begin(), cut.end());
    bounds.push_back(texts.size());
    IndexWriter w;
    std::vector<std::string> runs;
    for (size_t r = 0; r + 1 < bounds.size(); ++r) {
      for (size_t i = bounds[r]; i < bounds[r + 1]; ++i) ASSERT_TRUE(w.add_text(static_cast<uint32_t>(i * 2), texts[i]));
      runs.push_back(dir.file("run" + std::to_string(r)));
      ASSERT_TRUE(w.write_run(runs.back()));
      EXPECT_EQ(w.unit_count(), 0u);
    }
    const std::string mw = dir.file("merged.wdx"), mn = dir.file("merged.ndx");
    ASSERT_TRUE(IndexWriter::merge_runs(runs, mw, mn));
    EXPECT_EQ(read_bytes(mw), words) << runs.size() << " runs";
    EXPECT_EQ(read_bytes(mn), postings) << runs.size() << " runs";
    // Ids go on ascending across runs.
    EXPECT_FALSE(w.add_text(0, u"一"));
  }
  IndexWriter w;
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(w.add_text(static_cast<uint32_t>(i), texts[i]));
  const std::string run = dir.file("cut-short");
  ASSERT_TRUE(w.write_run(run));
  std::filesystem::resize_file(run, std::filesystem::file_size(run) - 3);
  const std::string cw = dir.file("cut.wdx"), cn = dir.file("cut.ndx");
  EXPECT_FALSE(IndexWriter::merge_runs({run}, cw, cn));
  EXPECT_FALSE(std::filesystem::exists(cw));
  EXPECT_FALSE(std::filesystem::exists(cn));
}

TEST_F(IndexFiles, Writer_KeysInOrdinalOrderAndFoldedBeforeIndexing) {
  IndexWriter w;
  ASSERT_TRUE(w.add_text(0, u"乾[木*目]\\0001a01\\𠀀一"));
  ASSERT_TRUE(w.write(wdx, ndx));
  TextIndex index;
  ASSERT_EQ(index.open(wdx, ndx), IndexStatus::Ok);
  EXPECT_EQ(index.unit_count(), 4u);  // 一 干 [木*目] 𠀀; the markup run is not indexed
  PostingList list;
  ASSERT_EQ(index.lookup(u"干", list), TextIndex::Lookup::Found);
  ASSERT_EQ(list.text_count(), 1u);
  EXPECT_EQ((*list.begin()).positions[0], 0u);
  ASSERT_EQ(index.lookup(u"一", list), TextIndex::Lookup::Found);
  EXPECT_EQ((*list.begin()).positions[0], 3u);  // positions count units, not code units
  EXPECT_EQ(index.lookup(u"乾", list), TextIndex::Lookup::NotIndexed);  // lookups take folded units
  EXPECT_EQ(index.lookup(u"", list), TextIndex::Lookup::InvalidKey);
  EXPECT_EQ(index.lookup(u"一一", list), TextIndex::Lookup::InvalidKey);
  EXPECT_EQ(index.lookup(u"[木*目]", list), TextIndex::Lookup::Found);
}

TEST_F(IndexFiles, Writer_RefusesIdsThatDoNotAscend) {
  IndexWriter w;
  EXPECT_TRUE(w.add_text(3, u"一"));
  EXPECT_FALSE(w.add_text(3, u"二"));
  EXPECT_FALSE(w.add_text(1, u"二"));
  EXPECT_EQ(w.unit_count(), 1u);
}

TEST_F(IndexFiles, Writer_EmptyCatalogue_GivesAnIndexThatFindsNothingSilently) {
  IndexWriter w;
  ASSERT_TRUE(w.write(wdx, ndx));
  SearchHits r = search_index_files(wdx, ndx, u"一");
  EXPECT_EQ(r.status, IndexStatus::NoWordFile);
  EXPECT_EQ(r.text_count, 0);
}

TEST_F(IndexFiles, Open_MissingOrOutdatedWordFile_FailsSilently) {
  write_small();
  TextIndex index;
  EXPECT_EQ(index.open(dir.file("none.wdx"), ndx), IndexStatus::NoWordFile);
  write_bytes(wdx, "");
  EXPECT_EQ(index.open(wdx, ndx), IndexStatus::NoWordFile);
  // Older and newer versions alike are no index this program reads.
  for (uint32_t version : {9999u, 10001u, 20000u, 0xFFFFFFFFu}) {
    write_bytes(wdx, le32(version) + le32(1) + key(u"A") + le32(0));
    EXPECT_EQ(index.open(wdx, ndx), IndexStatus::NoWordFile) << version;
  }
  EXPECT_EQ(index_status_message(IndexStatus::NoWordFile), nullptr);
}

TEST_F(IndexFiles, Open_MissingPostingFile_ReportsTheMessageStatus) {
  write_small();
  std::filesystem::remove(ndx);
  SearchHits r = search_index_files(wdx, ndx, u"A");
  EXPECT_EQ(r.status, IndexStatus::NoPostingFile);
  EXPECT_EQ(std::u16string(index_status_message(r.status)), u"找不到索引文件！");
  EXPECT_TRUE(r.text_ids().empty());
}

TEST_F(IndexFiles, Open_WordFileOutOfOrder_StillFindsEveryUnit) {
  write_small();
  write_bytes(wdx, le32(10000) + le32(2) + key(u"B") + le32(28) + key(u"A") + le32(0));
  SearchHits r = search_index_files(wdx, ndx, u"AB");
  EXPECT_EQ(r.status, IndexStatus::Ok);
  EXPECT_EQ(r.text_ids(), (std::vector<uint32_t>{0}));
}

TEST_F(IndexFiles, WordFileOfManyKeys_AnyOrder_FindsEveryUnitsList) {
  // Enough keys for the word file to be walked in blocks, with keys of one
  // unit, of surrogate pairs (a run of them) and of a bracketed composition
  // among them.
  std::vector<std::u16string> units;
  for (char16_t c = u'一'; units.size() < 50; c += 7)
    if (fold_unit(c) == c) units.push_back(std::u16string(1, c));  // lookups take folded units
  for (const char16_t* pair : {u"\U00020001", u"\U00020002", u"\U00020005", u"\U00020400", u"\U00020401"})
    units.insert(units.begin() + 20, pair);
  units.insert(units.begin() + 35, u"[木*目]");
  IndexWriter w;
  for (uint32_t t = 0; t < 30; ++t) {
    std::u16string text;
    for (size_t k = 0; k < units.size(); ++k)
      if ((t + k) % 3 != 0) text += units[k];
    ASSERT_TRUE(w.add_text(t, text));
  }
  ASSERT_TRUE(w.write(wdx, ndx));
  auto lists = [&] {
    TextIndex index;
    EXPECT_EQ(index.open(wdx, ndx), IndexStatus::Ok);
    std::vector<std::vector<uint32_t>> out;
    for (const std::u16string& u : units) {
      PostingList list;
      EXPECT_EQ(index.lookup(u, list), TextIndex::Lookup::Found) << to_utf8(u);
      out.emplace_back(list.words().begin(), list.words().end());
    }
    return out;
  };
  const auto intact = lists();

  // The word file's entries, to write them again in another order.
  const std::string bytes = read_bytes(wdx);
  std::vector<std::string> entries;
  for (size_t at = 8; at < bytes.size();) {
    size_t end = at;
    while (bytes[end] != 0 || bytes[end + 1] != 0) end += 2;
    entries.push_back(bytes.substr(at, end + 6 - at));
    at = end + 6;
  }
  ASSERT_GE(entries.size(), 50u);
  auto rewrite = [&](std::vector<std::string> e) {
    std::string out = le32(10000) + le32(static_cast<uint32_t>(e.size()));
    for (const std::string& x : e) out += x;
    write_bytes(wdx, out);
  };
  std::vector<std::string> swapped = entries;
  std::swap(swapped[10], swapped[11]);  // inside a block of one-unit keys
  rewrite(swapped);
  EXPECT_EQ(lists(), intact);
  // Inside the run of surrogate pairs.
  const auto pair_at = std::find_if(entries.begin(), entries.end(), [](const std::string& e) {
    return (static_cast<unsigned char>(e[1]) & 0xFC) == 0xD8;
  });
  ASSERT_LT(pair_at - entries.begin() + 3, static_cast<std::ptrdiff_t>(entries.size()));
  swapped = entries;
  std::swap(swapped[pair_at - entries.begin() + 1], swapped[pair_at - entries.begin() + 2]);
  rewrite(swapped);
  EXPECT_EQ(lists(), intact);
  std::vector<std::string> reversed(entries.rbegin(), entries.rend());
  rewrite(reversed);
  EXPECT_EQ(lists(), intact);
}

TEST_F(IndexFiles, TruncatedPostingFile_AtEveryOffset_FailsCleanly) {
  IndexWriter w;
  ASSERT_TRUE(w.add_text(0, u"一二三一二"));
  ASSERT_TRUE(w.add_text(5, u"二三一"));
  ASSERT_TRUE(w.add_text(9, u"三三三"));
  ASSERT_TRUE(w.write(wdx, ndx));
  const std::string whole = read_bytes(ndx);
  const std::vector<std::u16string> queries = {u"一", u"二", u"三", u"一二", u"二三一", u"三三"};
  std::vector<SearchHits> intact;
  for (const auto& q : queries) intact.push_back(search_index_files(wdx, ndx, q));
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    write_bytes(ndx, whole.substr(0, cut));
    for (size_t q = 0; q < queries.size(); ++q) {
      SCOPED_TRACE(::testing::Message() << "cut " << cut << " query " << q);
      SearchHits r = search_index_files(wdx, ndx, queries[q]);
      if (r.status == IndexStatus::Ok) {
        EXPECT_EQ(r.text_ids(), intact[q].text_ids());
        EXPECT_EQ(r.hits(), intact[q].hits());
      } else {
        EXPECT_TRUE(r.status == IndexStatus::Corrupt || (cut == 0 && r.status == IndexStatus::NoPostingFile));
        EXPECT_TRUE(r.text_ids().empty());
      }
    }
  }
}

TEST_F(IndexFiles, TruncatedWordFile_AtEveryOffset_NeverOpens) {
  write_small();
  const std::string whole = read_bytes(wdx);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    write_bytes(wdx, whole.substr(0, cut));
    TextIndex index;
    IndexStatus s = index.open(wdx, ndx);
    EXPECT_TRUE(s == IndexStatus::Corrupt || s == IndexStatus::NoWordFile);
    EXPECT_FALSE(index.search(u"AB").has_value());
  }
}

struct Patch {
  const char* what;
  bool in_word_file;
  size_t at;
  uint32_t value;
};

TEST_F(IndexFiles, LargeListsCutOrOverwritten_FailCleanly) {
  // Long lists, read and walked in pieces: cuts and overwritten words in
  // them (counts that run past the file, ids that stop ascending) fail
  // cleanly, never reaching past the file or the result's buffer.
  IndexWriter w;
  std::mt19937 rng(77);
  const std::u16string pieces = u"一二三四五六";
  for (uint32_t t = 0, id = 0; t < 60000; ++t) {
    id += 1 + rng() % 2;
    std::u16string s;
    for (int k = static_cast<int>(rng() % 8); k > 0; --k) s += pieces[rng() % pieces.size()];
    ASSERT_TRUE(w.add_text(id, s));
  }
  ASSERT_TRUE(w.write(wdx, ndx));
  const std::string whole = read_bytes(ndx);
  const std::vector<std::u16string> queries = {u"一二", u"三四五", u"一一"};
  std::vector<SearchHits> intact;
  for (const auto& q : queries) intact.push_back(search_index_files(wdx, ndx, q));
  for (size_t cut = 0; cut < whole.size(); cut += whole.size() / 97 + 1) {
    write_bytes(ndx, whole.substr(0, cut));
    for (size_t q = 0; q < queries.size(); ++q) {
      SearchHits r = search_index_files(wdx, ndx, queries[q]);
      if (r.status == IndexStatus::Ok) {
        EXPECT_EQ(r.hits(), intact[q].hits());
      } else {
        EXPECT_TRUE(r.text_ids().empty());
      }
    }
  }
  for (uint32_t value : {0u, 1u, 7u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    for (size_t at = 4; at + 4 <= whole.size(); at += (whole.size() / 61 + 3) & ~size_t{3}) {
      std::string bad = whole;
      std::memcpy(bad.data() + at, &value, 4);
      write_bytes(ndx, bad);
      for (const auto& q : queries) {
        SearchHits r = search_index_files(wdx, ndx, q);
        if (r.status != IndexStatus::Ok) {
          EXPECT_TRUE(r.text_ids().empty());
        }
        EXPECT_EQ(r.text_ids().size(), r.hits().size());
      }
    }
  }
}

TEST_F(IndexFiles, HugeCountsAndOffsets_AreCorruptNotAllocations) {
  write_small();
  const std::string words = read_bytes(wdx), postings = read_bytes(ndx);
  // wdx: version 0, count 4, "A" 8, its offset 12, "B" 16, its offset 20.
  // ndx: list A: T 0, (id 4, P 8, pos 12), (id 16, P 20, pos 24); list B at 28.
  const Patch patches[] = {
      {"word count", true, 4, 0xFFFFFFFF},
      {"offset past the end", true, 12, 0xFFFFFFF0},
      {"offset at the end", true, 20, static_cast<uint32_t>(postings.size())},
      {"text count", false, 0, 0xFFFFFFFF},
      {"text count of the last list", false, 28, 0x40000000},
      {"position count", false, 8, 0xFFFFFFFF},
      {"position count past the end", false, 36, 3},
  };
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    std::string w = words, n = postings;
    (p.in_word_file ? w : n).replace(p.at, 4, le32(p.value));
    write_bytes(wdx, w);
    write_bytes(ndx, n);
    for (const char16_t* q : {u"A", u"B", u"AB", u"BA"}) {
      SearchHits r = search_index_files(wdx, ndx, q);
      if (r.status != IndexStatus::Ok) {
        EXPECT_EQ(r.status, IndexStatus::Corrupt);
        EXPECT_TRUE(r.text_ids().empty());
      }
    }
    SearchHits both = search_index_files(wdx, ndx, u"AB");
    EXPECT_EQ(both.status, IndexStatus::Corrupt);
  }
}

TEST_F(IndexFiles, ListLongerThanItsGap_IsCorrupt) {
  // The word file claims list B starts inside list A: A then does not end
  // where the next list begins.
  write_small();
  std::string w = read_bytes(wdx);
  w.replace(20, 4, le32(8));
  write_bytes(wdx, w);
  SearchHits r = search_index_files(wdx, ndx, u"A");
  EXPECT_EQ(r.status, IndexStatus::Corrupt);
  EXPECT_TRUE(r.text_ids().empty());
}

TEST_F(IndexFiles, WordFileOutOfOrder_ListsEndAtTheNextGreaterOffset) {
  // Entries out of order, their lists back to back in the posting file:
  // each list ends where the next one in the file begins, whichever entry
  // names it. Neighbours that claim lists 4 bytes long make both corrupt.
  write_small();
  write_bytes(wdx, le32(10000) + le32(2) + key(u"B") + le32(28) + key(u"A") + le32(0));
  for (const char16_t* q : {u"AB", u"BA"}) {
    SearchHits r = search_index_files(wdx, ndx, q);
    EXPECT_EQ(r.status, IndexStatus::Ok);
    EXPECT_EQ(r.text_ids(), (std::vector<uint32_t>{q[0] == u'A' ? 0u : 2u}));
  }
  write_bytes(wdx, le32(10000) + le32(4) + key(u"A") + le32(0) + key(u"Y") + le32(4) + key(u"B") + le32(28) +
                       key(u"Z") + le32(32));
  for (const char16_t* q : {u"A", u"B", u"AB"}) EXPECT_EQ(search_index_files(wdx, ndx, q).status, IndexStatus::Corrupt);
}

}  // namespace
}  // namespace corvel

namespace corvel {
namespace {

using namespace testing_support;

// Damage that leaves every count and offset inside the files, so that only
// the lists' lengths can tell: each must be caught as Corrupt, never
// answered. Layout as in HugeCountsAndOffsets_AreCorruptNotAllocations.
struct Damage {
  const char* what;
  bool in_word_file;
  size_t at;       // where a u32 is overwritten; npos: nothing overwritten
  uint32_t value;
  size_t cut_front;                // bytes cut from the file's start
  std::string appended;            // bytes added at the file's end
  std::vector<const char16_t*> corrupt_queries;  // the others may still answer
};

TEST_F(IndexFiles, ListsThatDoNotEndWhereTheNextBegins_AreCorrupt) {
  write_small();
  const std::string words = read_bytes(wdx), postings = read_bytes(ndx);
  constexpr size_t kNone = std::string::npos;
  const Damage cases[] = {
      {"first list's text count lowered", false, 0, 1, 0, "", {u"A", u"AB", u"BA"}},
      {"last list's text count lowered", false, 28, 1, 0, "", {u"B", u"AB", u"BA"}},
      {"word-file offset moved by 4 bytes", true, 20, 32, 0, "", {u"A", u"B", u"AB"}},
      {"posting file's first 4 bytes cut", false, kNone, 0, 4, "", {u"A", u"B", u"AB"}},
      {"a word more after the last list", false, kNone, 0, 0, le32(0), {u"B", u"AB"}},
      {"word file's count lowered to 1", true, 4, 1, 0, "", {u"A", u"B", u"AB"}},
      {"a unit more after the word file's last entry", true, kNone, 0, 0, std::string(2, 'x'), {u"A", u"AB"}},
      {"a byte more after the word file's last entry", true, kNone, 0, 0, std::string(1, '\0'), {u"A", u"AB"}},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    std::string w = words, n = postings;
    std::string& file = d.in_word_file ? w : n;
    if (d.at != kNone) file.replace(d.at, 4, le32(d.value));
    file = file.substr(d.cut_front) + d.appended;
    write_bytes(wdx, w);
    write_bytes(ndx, n);
    for (const char16_t* q : d.corrupt_queries) {
      SearchHits r = search_index_files(wdx, ndx, q);
      EXPECT_EQ(r.status, IndexStatus::Corrupt) << to_utf8(q);
      EXPECT_TRUE(r.text_ids().empty());
    }
  }
}

TEST_F(IndexFiles, TitleWordFileWithFullTextPostings_IsCorrupt) {
  // Two indexes of different texts: the word file of one with the posting
  // file of the other puts offsets where no list begins.
  IndexWriter full, title;
  for (uint32_t t = 0; t < 40; ++t) {
    ASSERT_TRUE(full.add_text(t, std::u16string(1 + t % 5, u'一') + u"二三四五"));
    ASSERT_TRUE(title.add_text(t, t % 2 ? u"二三" : u"四"));
  }
  const std::string title_wdx = dir.file("T.wdx"), title_ndx = dir.file("T.ndx");
  ASSERT_TRUE(full.write(wdx, ndx));
  ASSERT_TRUE(title.write(title_wdx, title_ndx));
  for (const char16_t* q : {u"二", u"二三", u"四"}) {
    SearchHits r = search_index_files(title_wdx, ndx, q);
    EXPECT_EQ(r.status, IndexStatus::Corrupt) << to_utf8(q);
  }
}

TEST_F(IndexFiles, PostingFileShrinkingWhileOpen_IsCorruptNotACrash) {
  // A data folder on removable media or a network share can change under
  // an open index: the lists are read with pread, so a shorter file gives
  // a short read, never a fault.
  IndexWriter w;
  for (uint32_t t = 0; t < 20000; ++t) ASSERT_TRUE(w.add_text(t, u"一二一"));
  ASSERT_TRUE(w.write(wdx, ndx));
  TextIndex index;
  ASSERT_EQ(index.open(wdx, ndx), IndexStatus::Ok);
  std::filesystem::resize_file(ndx, std::filesystem::file_size(ndx) / 3);
  EXPECT_FALSE(index.search(u"一二").has_value());
  EXPECT_EQ(index.status(), IndexStatus::Corrupt);
}

TEST(WordFileKeys, OneKeyLengthRuleForTheWalkAndTheLookups) {
  // An empty key followed by an offset whose low half is 0 reads, by a
  // rule that looks only at the unit after the key's start, as a key of
  // one 0 unit: its offset would then be read a unit too far on.
  struct Case {
    std::u16string text;  // key, terminator, offset (two units)
    size_t length;
  };
  const Case cases[] = {
      {{u'A', 0, 0, 0}, 1},  {{0, 0, 0}, 0},  {{0, 7, 0}, 0},
      {{u'A', u'B', 0, 1, 0}, 2}, {{u'[', u'木', u']', 0, 5, 0}, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(word_key_length(c.text.data(), 0), c.length);
    WordFileKeys keys;
    ASSERT_TRUE(walk_word_file(c.text.data(), c.text.size(), 0, 1, keys));
    EXPECT_EQ(keys.end, c.text.size());
  }
}

TEST_F(IndexFiles, EmptyKeyWithOffsetZero_DoesNotShiftTheOffsetsAfterIt) {
  // Out of order, so that every entry is read: an empty key at offset 0
  // between the two real ones.
  write_small();
  write_bytes(wdx, le32(10000) + le32(3) + key(u"B") + le32(28) + key(u"") + le32(0) + key(u"A") + le32(0));
  for (const char16_t* q : {u"A", u"B", u"AB"}) {
    SearchHits r = search_index_files(wdx, ndx, q);
    EXPECT_EQ(r.status, IndexStatus::Ok) << to_utf8(q);
  }
}

TEST_F(IndexFiles, RunningOutOfMemory_IsAStatusNotAnException) {
  // Lists long enough for scratch blocks and pieces side by side; every
  // block from the n-th on fails. Each search either answers as it does
  // with memory to spare or reports OutOfMemory.
  IndexWriter w;
  std::mt19937 rng(9);
  for (uint32_t t = 0; t < 30000; ++t) {
    std::u16string s;
    for (int k = 1 + static_cast<int>(rng() % 6); k > 0; --k) s += u"一二三"[rng() % 3];
    ASSERT_TRUE(w.add_text(t, s));
  }
  ASSERT_TRUE(w.write(wdx, ndx));
  const std::vector<std::u16string> queries = {u"一", u"一二", u"一一", u"一二三", u"一一二"};
  std::vector<std::vector<uint32_t>> intact;
  for (const auto& q : queries) intact.push_back(search_index_files(wdx, ndx, q).hits());
  int failed = 0;
  for (long n = 0; n < 12; ++n)
    for (size_t q = 0; q < queries.size(); ++q) {
      SCOPED_TRACE(::testing::Message() << "after " << n << " blocks, query " << q);
      scratch_fail_after_for_testing(n);
      SearchHits r;
      EXPECT_NO_THROW(r = search_index_files(wdx, ndx, queries[q]));
      TextIndex index;
      std::optional<PostingList> list;
      scratch_fail_after_for_testing(n);
      EXPECT_NO_THROW({
        if (index.open(wdx, ndx) == IndexStatus::Ok) list = index.search(queries[q]);
      });
      scratch_fail_after_for_testing(-1);
      if (r.status == IndexStatus::Ok) {
        EXPECT_EQ(r.hits(), intact[q]);
      } else {
        EXPECT_EQ(r.status, IndexStatus::OutOfMemory);
        EXPECT_TRUE(r.text_ids().empty());
        ++failed;
      }
      if (!list) {
        EXPECT_NE(index.status(), IndexStatus::Corrupt);
      }
    }
  EXPECT_GT(failed, 0);
}

// What start-up says about an index pair it cannot use, file by file.
TEST_F(IndexFiles, CheckIndexPair_NamesTheFileAndWhatIsWrong) {
  const std::string catalogue = dir.file("Veltar.sdc");
  const std::string words = index_word_file(catalogue, ""), postings = index_posting_file(catalogue, "");
  std::filesystem::create_directories(folder_of(words));
  struct Case {
    const char* what;
    std::string word_file;  // "" leaves the sound one; "fifo" puts a FIFO there
    bool named;             // whether the word file is named as unusable
    const char* says;
  };
  const Case cases[] = {
      {"sound", "", false, ""},
      {"older version", le32(9999) + le32(2), true, "版本 9999 不是索引文件的版本"},
      {"newer version", le32(10001) + le32(2), true, "版本 10001 不是索引文件的版本"},
      {"cut in the header", le32(10000) + "\x02", true, "索引已损坏"},
      {"no entries, and bytes after", le32(10000) + le32(0) + "x", true, "条目数为 0"},
      {"no entries, nothing after", le32(10000) + le32(0), false, ""},
      {"a FIFO", "fifo", true, "不是普通檔案"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(words);
    IndexWriter w;
    ASSERT_TRUE(w.add_text(0, u"AB"));
    ASSERT_TRUE(w.write(words, postings));
    if (c.word_file == "fifo") {
      std::filesystem::remove(words);
      ASSERT_EQ(::mkfifo(words.c_str(), 0600), 0);
    } else if (!c.word_file.empty()) {
      write_bytes(words, c.word_file);
    }
    std::vector<DataProblem> problems;
    check_index_pair(catalogue, "", problems);
    if (!c.named) {
      EXPECT_TRUE(problems.empty()) << problems[0].what;
      continue;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, words);
    EXPECT_NE(problems[0].what.find(c.says), std::string::npos) << problems[0].what;
  }
}

// A posting file cut short anywhere, or grown, is named at start-up: the
// lists before the cut end past the file's end, or the last list (which
// opening the index does not read) no longer ends at it.
TEST_F(IndexFiles, CheckIndexPair_NamesACutOrGrownPostingFile) {
  const std::string catalogue = dir.file("Veltar.sdc");
  const std::string words = index_word_file(catalogue, ""), postings = index_posting_file(catalogue, "");
  std::filesystem::create_directories(folder_of(words));
  IndexWriter w;
  ASSERT_TRUE(w.add_text(0, u"ABCAB"));
  ASSERT_TRUE(w.add_text(3, u"BCD"));
  ASSERT_TRUE(w.write(words, postings));
  const std::string sound = read_bytes(postings);
  std::vector<DataProblem> problems;
  check_index_pair(catalogue, "", problems);
  EXPECT_TRUE(problems.empty()) << problems[0].what;
  for (size_t size = 4; size < sound.size(); size += 4) {
    SCOPED_TRACE("cut to " + std::to_string(size) + " of " + std::to_string(sound.size()));
    write_bytes(postings, sound.substr(0, size));
    problems.clear();
    check_index_pair(catalogue, "", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, postings);
    EXPECT_NE(problems[0].what.find("索引已损坏"), std::string::npos) << problems[0].what;
  }
  write_bytes(postings, sound + std::string(4, '\0'));
  problems.clear();
  check_index_pair(catalogue, "", problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].what.find("之后还有数据"), std::string::npos) << problems[0].what;
}

}  // namespace
}  // namespace corvel
