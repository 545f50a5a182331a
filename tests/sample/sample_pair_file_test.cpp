// On the subset folder, whose index the builder gave a pair file: phrases
// drawn from the searchable texts answer the same planned on the pair file,
// from the units' lists, and by a scan of the texts themselves; and the
// planned search reads less than the units' whole lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "corpus/catalogue/catalogue_head.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "text/index_unit.h"
#include "text/search_alphabet.h"
#include "corpus/index/text_index.h"
#include "corpus/texts/text_store.h"
#include "text/file_bytes.h"
#include "text/utf16.h"

namespace corvel {
namespace {

const std::string kSampleData = CORVEL_SAMPLE_DATA;

// The searchable texts as units, numbered in order of first sight, with
// where each unit stands: a phrase is found by looking at every place of
// its first unit. Nothing here is shared with the index.
struct ScannedTexts {
  std::map<std::u16string, uint32_t> number;
  std::vector<std::vector<uint32_t>> texts;
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> places;  // per unit: (text, position)

  bool read(const std::string& store_path) {
    TextStore store;
    if (!store.open_store(store_path)) return false;
    for (int k = 0; k < store.text_count(); ++k) {
      texts.emplace_back();
      const std::optional<std::u16string> t = store.text(k);
      if (!t) continue;
      for (const std::u16string& u : unit_strings(*t)) {
        const auto [it, added] = number.try_emplace(u, static_cast<uint32_t>(number.size()));
        if (added) places.emplace_back();
        places[it->second].emplace_back(k, static_cast<uint32_t>(texts.back().size()));
        texts.back().push_back(it->second);
      }
    }
    return !texts.empty();
  }

  // Per text holding the phrase (by its place in the store), where each
  // occurrence ends.
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> find(std::u16string_view phrase) const {
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> out;
    std::vector<uint32_t> q;
    for (const std::u16string& u : unit_strings(phrase)) {
      const auto it = number.find(u);
      if (it == number.end()) return out;
      q.push_back(it->second);
    }
    if (q.empty()) return out;
    for (const auto& [t, p] : places[q[0]]) {
      const std::vector<uint32_t>& units = texts[t];
      if (p + q.size() > units.size() || !std::equal(q.begin(), q.end(), units.begin() + p)) continue;
      if (out.empty() || out.back().first != t) out.emplace_back(t, std::vector<uint32_t>());
      out.back().second.push_back(static_cast<uint32_t>(p + q.size() - 1));
    }
    return out;
  }
};

TEST(SamplePairFile, PhrasesFromTheTextsAnswerAsWithoutAndAsAScan) {
  const std::string index = kSampleData + "/index/Veltar";
  if (!std::filesystem::exists(index + ".ndx")) GTEST_SKIP() << "no sample data folder";
  TextIndex with, without;
  ASSERT_EQ(with.open(index + ".wdx", index + ".ndx"), IndexStatus::Ok);
  ASSERT_TRUE(with.has_pair_file()) << "the builder writes one beside the index";
  ASSERT_EQ(without.open(index + ".wdx", index + ".ndx"), IndexStatus::Ok);
  without.detach_pair_file();
  ScannedTexts scanned;
  ASSERT_TRUE(scanned.read(kSampleData + "/VeltarTO.sdt"));

  // Phrases of 2 to 30 units from random places of the texts, some with a
  // unit changed (they may not occur), some said twice over (a repeated
  // unit), some of one unit repeated.
  std::mt19937_64 rng(15);
  std::vector<std::u16string> units_of(scanned.number.size());
  for (const auto& [u, n] : scanned.number) units_of[n] = u;
  size_t checked = 0, found = 0, planned = 0;
  while (checked < 3000) {
    const std::vector<uint32_t>& t = scanned.texts[rng() % scanned.texts.size()];
    if (t.size() < 2) continue;
    const size_t len = std::min<size_t>(t.size(), 2 + (rng() % 4 == 0 ? rng() % 29 : rng() % 6));
    const size_t at = rng() % (t.size() - len + 1);
    std::u16string q;
    for (size_t i = at; i < at + len; ++i) q += units_of[t[i]];
    switch (rng() % 8) {
      case 0: q[rng() % q.size()] = static_cast<char16_t>(0x4E00 + rng() % 0x5000); break;  // may not occur
      case 1: q += q; break;
      case 2: q = std::u16string(2 + rng() % 5, q[0]); break;
      default: break;
    }
    q = normalise_query(q);
    if (unit_count(q) < 2) continue;
    ++checked;
    SCOPED_TRACE(to_utf8(q));
    PhraseExplain explain;
    SearchOptions options;
    options.explain = &explain;
    const std::optional<PostingList> a = with.search(q, options), b = without.search(q);
    ASSERT_TRUE(a.has_value());
    ASSERT_TRUE(b.has_value());
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> from_a, from_b;
    for (const PostingList::Entry e : *a) from_a.emplace_back(e.text_id, std::vector<uint32_t>(e.positions.begin(), e.positions.end()));
    for (const PostingList::Entry e : *b) from_b.emplace_back(e.text_id, std::vector<uint32_t>(e.positions.begin(), e.positions.end()));
    ASSERT_EQ(from_a, from_b);
    // The store numbers only the lines that have a text, in line order: the
    // texts must come in the same order with the same ends.
    std::vector<std::vector<uint32_t>> ends, scanned_ends;
    for (const auto& [id, e] : from_a) ends.push_back(e);
    for (const auto& [k, e] : scanned.find(q)) scanned_ends.push_back(e);
    ASSERT_EQ(ends, scanned_ends);
    found += a->empty() ? 0 : 1;
    planned += explain.planned && explain.read_bytes < without.posting_bytes(q) ? 1 : 0;
  }
  EXPECT_GT(found, 1500u);
  EXPECT_GT(planned, 2000u);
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
