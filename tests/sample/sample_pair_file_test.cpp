// On the subset folder, whose index the builder gave a pair file: phrases
// drawn from the stored texts answer the same with and without it, and the
// planned search reads less than the units' whole lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "corpus/catalogue/catalogue_head.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "text/search_alphabet.h"
#include "corpus/index/text_index.h"
#include "text/file_bytes.h"
#include "text/utf16.h"

namespace corvel {
namespace {

const std::string kSampleData = CORVEL_SAMPLE_DATA;

TEST(SamplePairFile, PhrasesFromTheStoredTextsAnswerAsWithout) {
  const std::string index = kSampleData + "/index/Veltar";
  if (!std::filesystem::exists(index + ".ndx")) GTEST_SKIP() << "no sample data folder";
  TextIndex with, without;
  ASSERT_EQ(with.open(index + ".wdx", index + ".ndx"), IndexStatus::Ok);
  ASSERT_TRUE(with.has_pair_file()) << "the builder writes one beside the index";
  ASSERT_EQ(without.open(index + ".wdx", index + ".ndx"), IndexStatus::Ok);
  without.detach_pair_file();

  // The searchable texts' store, read as UTF-16: runs of ideographs from it
  // are phrases of the texts.
  std::vector<uint8_t> store;
  ASSERT_TRUE(read_file_bytes(kSampleData + "/VeltarTO.sdt", store));
  std::u16string units(store.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(store[2 * i] | store[2 * i + 1] << 8);
  ASSERT_GT(units.size(), 1000u);
  std::mt19937_64 rng(15);
  size_t checked = 0, found = 0, planned = 0;
  while (checked < 3000) {
    const size_t len = 2 + rng() % 13;
    std::u16string q;
    for (size_t i = rng() % (units.size() - 64); i < units.size() && q.size() < len; ++i) {
      if (units[i] >= 0x4E00 && units[i] < 0xA000) q += units[i];
      else if (!q.empty()) break;
    }
    if (q.size() < 2) continue;
    if (rng() % 6 == 0) q[rng() % q.size()] = static_cast<char16_t>(0x4E00 + rng() % 0x5000);  // may not occur
    if (rng() % 6 == 0) q += q;                                                               // a repeated unit
    q = normalise_query(q);
    ++checked;
    SCOPED_TRACE(to_utf8(q));
    PhraseExplain explain;
    SearchOptions options;
    options.explain = &explain;
    const std::optional<PostingList> a = with.search(q, options), b = without.search(q);
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a) continue;
    ASSERT_EQ(a->text_count(), b->text_count());
    ASSERT_EQ(a->total_positions(), b->total_positions());
    for (auto i = a->begin(), j = b->begin(); i != a->end(); ++i, ++j) {
      ASSERT_EQ((*i).text_id, (*j).text_id);
      ASSERT_TRUE(std::ranges::equal((*i).positions, (*j).positions));
    }
    found += a->empty() ? 0 : 1;
    planned += explain.planned && explain.read_bytes < without.posting_bytes(q) ? 1 : 0;
  }
  EXPECT_GT(found, 1000u);
  EXPECT_GT(planned, 1000u);
  EXPECT_TRUE(with.has_pair_file());
}

TEST(SampleCatalogueHead, GivesTheLoadedCataloguesCountsAndFailsWhenCut) {
  // What corvel-cli search checks an index against, without loading.
  for (const std::string& path : {kSampleData + "/Veltar.sdc", author_catalogue_file(kSampleData + "/Veltar.sdc")}) {
    SCOPED_TRACE(path);
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample data folder";
    DDir loaded;
    ASSERT_TRUE(loaded.open(path));
    CatalogueHead head;
    ASSERT_TRUE(read_catalogue_head(path, head));
    EXPECT_EQ(head.lines, static_cast<uint32_t>(loaded.line_count()));
    EXPECT_EQ(head.columns, static_cast<uint32_t>(loaded.column_count()));
    // Cut inside the records before the lines: no head.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(read_file_bytes(path, bytes));
    const std::string cut = (std::filesystem::temp_directory_path() / "corvel-head-cut.sdc").string();
    bytes.resize(4096);
    ASSERT_TRUE(write_file_atomically(cut, bytes));
    EXPECT_FALSE(read_catalogue_head(cut, head));
    std::filesystem::remove(cut);
  }
}

}  // namespace
}  // namespace corvel
