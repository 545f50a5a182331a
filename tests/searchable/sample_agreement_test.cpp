// The searchable text on every text of the sample subset: the units the
// index writer put in the posting file are the module's units, place by
// place, and the paint map colours exactly the stored characters of the
// units the locator finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/text_index.h"
#include "corpus/index/word_file_walk.h"
#include "corpus/results/concordance.h"
#include "text/decimal.h"
#include "text/hit_paint.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

const std::string kData = CORVEL_SAMPLE_DATA;

// A skip or a failed ASSERT in SetUp keeps the test body from running, so the body can take both
// the catalogue and the index as open.
class SampleAgreementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kData + "/Veltar.sdc")) GTEST_SKIP() << "no sample data at " << kData;
    ASSERT_TRUE(catalogue_.open(kData + "/Veltar.sdc"));
    const std::string catalogue = kData + "/Veltar.sdc";
    ASSERT_EQ(index_.open(index_word_file(catalogue, ""), index_posting_file(catalogue, "")), IndexStatus::Ok);
  }
  // The posting file turned around: per text, the unit at each position.
  std::map<uint32_t, std::vector<std::u16string>> units_by_text() {
    std::map<uint32_t, std::vector<std::u16string>> out;
    const std::span<const char16_t> words = index_.word_file_units();
    for (const TextIndex::ListExtent& e : index_.list_extents()) {
      const std::u16string unit(words.data() + e.unit_at, word_key_length(words.data(), e.unit_at));
      std::vector<uint32_t> list(static_cast<size_t>(e.bytes / 4));
      EXPECT_TRUE(index_.postings().read(e.offset, list.size(), list.data()));
      // A list holds its number of texts, then per text the id, the number of positions and the
      // positions. {2, 5, 1, 0, 7, 2, 3, 4} puts the unit at 0 in text 5 and at 3 and 4 in text 7,
      // while at goes 1, 4, 8.
      for (size_t at = 1, k = 0; k < list[0]; ++k) {
        const uint32_t id = list[at], count = list[at + 1];
        std::vector<std::u16string>& text = out[id];
        for (uint32_t j = 0; j < count; ++j) {
          const uint32_t p = list[at + 2 + j];
          // The lists go unit by unit, so a text's positions need not arrive in order. One that no
          // list names below the highest stays an empty string.
          if (text.size() <= p) text.resize(p + 1);
          EXPECT_TRUE(text[p].empty()) << "text " << id << " position " << p << " twice";
          text[p] = unit;
        }
        at += 2 + count;
      }
    }
    return out;
  }
  DDir catalogue_;
  TextIndex index_;
};

TEST_F(SampleAgreementTest, EveryText_IndexUnitsAreTheModulesAndThePaintIsTheLocators) {
  const std::map<uint32_t, std::vector<std::u16string>> indexed = units_by_text();
  LineTextReader reader(catalogue_);
  size_t texts = 0, painted = 0;
  for (int i = 0; i < catalogue_.line_count(); ++i) {
    if (decimal_int(DirBase::column_value(*catalogue_.line(i), 2)) <= 0) continue;
    SCOPED_TRACE("line " + std::to_string(i));
    const std::u16string stored = reader.text(i);
    const SearchableText text(stored);
    const auto it = indexed.find(static_cast<uint32_t>(i));
    // The line number is the text id. A text without units has no entry in the map, which counts
    // as length 0.
    const size_t in_index = it == indexed.end() ? 0 : it->second.size();
    ASSERT_EQ(text.unit_count(), in_index);
    for (size_t p = 0; p < in_index; ++p) ASSERT_EQ(to_utf8(text.folded_unit(p)), to_utf8(it->second[p])) << p;
    texts += in_index > 0;

    // Two units from the body's start (the text's when it has no body).
    const size_t from = text.body_start() + 2 <= text.unit_count() ? text.body_start() : 0;
    // A text of fewer than two units gives no term, but one with a single unit still counts in
    // texts.
    if (from + 2 > text.unit_count()) continue;
    const std::u16string term = text.folded_unit(from) + text.folded_unit(from + 1);
    const std::vector<uint32_t> found = find_term(text, term);
    // The term may occur earlier too, so its place in found is looked up: with found {0, 4, 9} and
    // from 4, the current hit is 1. That index fits state.hits as long as locate_hits keeps the
    // order of find_term.
    const auto here = std::find(found.begin(), found.end(), static_cast<uint32_t>(from));
    ASSERT_NE(here, found.end());
    const HitState state{true, term, locate_hits(stored, term), static_cast<uint32_t>(here - found.begin()), {}};
    ASSERT_EQ(state.hits.size(), found.size());
    std::set<uint32_t> want, got;
    for (size_t p = from; p < from + 2; ++p)
      for (uint32_t c = text.unit_begin(p); c < text.unit_end(p); ++c) want.insert(text.sources()[c]);
    // The plan covers the other occurrences as well, so units not marked current are left out.
    for (const HitPaint::Unit& u : plan_hits(stored, state).units)
      if (u.current) got.insert(u.source);
    ASSERT_EQ(got, want);
    ++painted;
  }
  // Each text counted has its own key in the map, so equal numbers mean the posting file names no
  // id outside the lines walked.
  EXPECT_EQ(texts, indexed.size());
  // Limits how many texts may skip the paint check: 15 texts give 15 * 9 / 10 = 13, so at least 14
  // must be painted. With no texts at all it fails.
  EXPECT_GT(painted, texts * 9 / 10);
}

}  // namespace
}  // namespace corvel
