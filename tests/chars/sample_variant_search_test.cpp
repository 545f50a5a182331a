// 異體字通檢 on the sample data folder: the search of a term's variant forms
// equals the union of the plain searches of its forms, text by text and hit
// by hit, and the character card's counts are those searches' counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "chars/character_card.h"
#include "chars/unihan.h"
#include "chars/variant_search.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/catalogue_search.h"
#include "text/search_alphabet.h"
#include "text/decimal.h"
#include "text/element.h"
#include "text/utf16.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

// Checks the variant search and the character card against plain full-text searches of the same
// catalogue. SetUp opens the catalogue and a Unihan index for each test, with the index cache in a
// temporary file that TearDown removes. A search leaves its hit counts in the catalogue's own
// lines, so a later search replaces them. For that reason plain() copies the counts into a map
// before the next search runs.
class SampleVariantSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sample = CORVEL_SAMPLE_DATA;
    if (!fs::exists(sample + "/Veltar.sdc")) GTEST_SKIP() << "no sample data at " << sample;
    ASSERT_TRUE(catalogue_.open(sample + "/Veltar.sdc")) << catalogue_.open_error();
    // The process id keeps test processes that run at the same time from sharing one cache file.
    cache_ = fs::temp_directory_path() / ("sample_variant_" + std::to_string(::getpid()) + ".idx");
    index_ = UnihanIndex::open(UnihanSources{}, cache_.string());
    ASSERT_NE(index_, nullptr);
  }
  // This also runs when SetUp has skipped the test; removing a path that does not exist is not an
  // error.
  void TearDown() override { fs::remove(cache_); }

  // line index → hits, from a plain search of one form.
  std::map<int, uint32_t> plain(const std::u16string& form) {
    CatalogueSearchResult r;
    EXPECT_EQ(full_text_search(catalogue_, form, r), IndexStatus::Ok);
    std::map<int, uint32_t> out;
    // The hits stand as decimal text one place past the last real column, hence column_count() as
    // the index.
    for (TLine* line : r.lines)
      out[line->index()] = static_cast<uint32_t>(decimal_int(line->value_or_empty(catalogue_.column_count())));
    return out;
  }

  DDir catalogue_;
  fs::path cache_;
  std::unique_ptr<UnihanIndex> index_;
};

TEST_F(SampleVariantSearch, Expanded_EqualsTheUnionOfThePlainSearchesOfItsForms) {
  int with_more_forms = 0;
  for (const char16_t* typed : {u"著", u"鄰", u"著者", u"鄰里", u"着衣", u"螫", u"一"}) {
    const std::u16string term = normalise_query(typed);
    const QueryExpansion expansion = expand_query(term, *index_);
    ASSERT_FALSE(expansion.forms.empty()) << to_utf8(typed);
    with_more_forms += expansion.forms.size() > 1;
    // The plain searches first: the variant search overwrites the hit column.
    std::vector<std::map<int, uint32_t>> per_form;
    std::map<int, uint32_t> union_hits;
    for (const std::u16string& form : expansion.forms) {
      per_form.push_back(plain(form));
      // A text found under two forms appears once with its hits added: 3 under one form and 2
      // under the other make 5.
      for (const auto& [line, hits] : per_form.back()) union_hits[line] += hits;
    }
    VariantSearchResult found;
    ASSERT_EQ(variant_full_text_search(catalogue_, expansion.forms, found), IndexStatus::Ok);
    // Equal sizes alone would not prove equal sets. Each found line is also looked up in the
    // union, and the strictly rising indexes checked at the end rule out duplicates.
    ASSERT_EQ(found.lines.size(), union_hits.size()) << to_utf8(typed);
    int64_t hit_total = 0;
    for (size_t k = 0; k < found.lines.size(); ++k) {
      const int line = found.lines[k]->index();
      ASSERT_TRUE(union_hits.count(line)) << to_utf8(typed) << " line " << line;
      EXPECT_EQ(decimal_int(found.lines[k]->value_or_empty(catalogue_.column_count())),
                static_cast<int>(union_hits[line]));
      // Each form's own hits, as its plain search found them.
      for (size_t f = 0; f < expansion.forms.size(); ++f) {
        const auto it = per_form[f].find(line);
        // Forms are numbered in the order they were passed to the search, so f means the same form
        // on both sides. A form missing from a text counts as 0.
        EXPECT_EQ(found.hits_of(k, f), it == per_form[f].end() ? 0u : it->second);
      }
      hit_total += union_hits[line];
    }
    EXPECT_EQ(found.text_count, static_cast<int64_t>(union_hits.size()));
    EXPECT_EQ(found.hit_count, hit_total);
    for (size_t k = 1; k < found.lines.size(); ++k) EXPECT_LT(found.lines[k - 1]->index(), found.lines[k]->index());
  }
  // At least four of the seven terms must have several forms; with single forms the union would be
  // just one plain search.
  EXPECT_GE(with_more_forms, 4);
}

TEST_F(SampleVariantSearch, CardCounts_AreTheSearchCountsOfEachForm) {
  CorpusCharacterCounts counts(catalogue_);
  const CharacterCard card = make_character_card(U'著', index_.get(), &counts);
  ASSERT_TRUE(card.count.has_value());
  CatalogueSearchResult plain_result;
  full_text_search(catalogue_, u"著", plain_result);
  EXPECT_EQ(card.count->texts, plain_result.text_count);
  EXPECT_EQ(card.count->hits, plain_result.hit_count);
  int64_t by_dynasty = 0;
  for (const DynastyCount& d : card.by_dynasty) by_dynasty += d.count.hits;
  // The dynasty counts must add up to the total, so no hit may be left out or counted under two
  // dynasties.
  EXPECT_EQ(by_dynasty, card.count->hits);
  for (const CardVariant& v : card.variants) {
    ASSERT_TRUE(v.count.has_value());
    CatalogueSearchResult r;
    // The code point becomes UTF-16 first, as one beyond the basic plane takes two units, and is
    // then normalised like a typed query.
    full_text_search(catalogue_, normalise_query(utf16_of(v.code_point)), r);
    EXPECT_EQ(v.count->hits, r.hit_count) << code_point_name(v.code_point);
  }
}

}  // namespace
}  // namespace corvel
