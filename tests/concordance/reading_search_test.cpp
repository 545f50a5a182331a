// The search in either reading of the variant sites: the readings of one
// text, and on the sample data folder a recount by brute force over every
// stored text in each reading, every site found by a phrase across it, and
// damaged side data built again with the same answers.
#include "corpus/results/reading_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "corpus/catalogue/dir_base.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/index/open_indexes.h"
#include "corpus/results/concordance.h"
#include "corpus/results/hit_context.h"
#include "text/decimal.h"
#include "text/element.h"
#include "text/index_unit.h"
#include "text/search_alphabet.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

namespace fs = std::filesystem;

std::string u8(std::u16string_view s) { return to_utf8(s); }

TEST(ReadingSearch, ReadingsOfOneText_AndEveryHitSaysWhichItIsIn) {
  // 垢 is the base reading, 穢 the revised one; the second site has no ">".
  const std::u16string stored = u"¤L0001a01¤L不¤X垢>穢§X不淨，不增¤X減§X。";
  EXPECT_EQ(u8(SearchableText(stored).text()), "\\0001a01\\不穢不淨不增");
  EXPECT_EQ(u8(SearchableText(stored, VariantReading::kBase).text()), "\\0001a01\\不垢不淨不增減");
  struct Case {
    const char16_t* term;
    uint8_t reading;  // 1 base, 2 either
    std::vector<uint8_t> found;  // HitRecord::reading of each hit, in order
  };
  const Case kCases[] = {
      {u"不垢", 1, {HitRecord::kInBaseOnly}},
      {u"不垢", 2, {HitRecord::kInBaseOnly}},
      {u"穢不", 1, {}},
      {u"穢不", 2, {HitRecord::kInRevisedOnly}},
      {u"不淨", 2, {HitRecord::kInBothReadings}},
      {u"不", 2, {HitRecord::kInBothReadings, HitRecord::kInBothReadings, HitRecord::kInBothReadings}},
      {u"增減", 2, {HitRecord::kInBaseOnly}},
  };
  for (const Case& c : kCases) {
    const std::vector<HitRecord> hits = locate_hits_in_reading(stored, normalise_query(c.term), c.reading);
    std::vector<uint8_t> got;
    for (const HitRecord& h : hits) got.push_back(h.reading);
    EXPECT_EQ(got, c.found) << u8(c.term) << " reading " << int{c.reading};
  }
  // A base-only hit counts its offset in the base reading.
  const std::vector<HitRecord> base = locate_hits_in_reading(stored, normalise_query(u"增減"), 1);
  ASSERT_EQ(base.size(), 1u);
  EXPECT_EQ(base[0].label, u"0001a01");
  EXPECT_EQ(base[0].offset, 5);  // 不垢不淨不 before it
}

// The hits-in-context page lists the hits of a reading in the pane's order
// and numbering, each with its reading, a base-only hit's context cut from
// the base reading as shown.
TEST(ReadingSearch, HitContexts_InAReading_FollowTheHitLocatorAndCutTheirOwnReading) {
  const std::u16string stored = u"¤L0001a01¤L不¤X垢>穢§X不淨，不增¤X減§X。";
  struct Case {
    const char16_t* term;
    uint8_t reading;
    std::vector<std::string> rows;  // reading: left [match] right, width 3
  };
  const Case kCases[] = {
      {u"不垢", 2, {"base: [不垢]不淨，"}},
      {u"穢不", 2, {"revised: 不[穢不]淨，不"}},
      {u"穢不", 1, {}},
      {u"增減", 1, {"base: 淨，不[增減]。"}},
      // A hit of both readings is shown in the revised one, as the pane shows it.
      {u"不", 2, {"both: [不]穢不淨", "both: 不穢[不]淨，不", "both: 不淨，[不]增。"}},
  };
  for (const Case& c : kCases) {
    const std::u16string term = normalise_query(c.term);
    const std::vector<HitContext> found = hit_contexts_in_reading(stored, term, 3, c.reading);
    const std::vector<HitRecord> located = locate_hits_in_reading(stored, term, c.reading);
    ASSERT_EQ(found.size(), located.size()) << u8(c.term);
    std::vector<std::string> rows;
    for (size_t k = 0; k < found.size(); ++k) {
      const HitContext& h = found[k];
      rows.push_back(reading_name(h.reading) + ": " + u8(h.left) + "[" + u8(h.match) + "]" + u8(h.right));
      EXPECT_EQ(h.hit, k);
      EXPECT_EQ(h.reading, located[k].reading);
      EXPECT_EQ(h.label, located[k].label);
      EXPECT_EQ(h.offset, located[k].offset);
    }
    EXPECT_EQ(rows, c.rows) << u8(c.term) << " reading " << int{c.reading};
  }
}

// Both readings of every stored text, as units with their stored indices:
// the brute force the side data and the index must agree with.
struct BruteText {
  int line;
  std::vector<std::u16string> units[2];  // base, revised
  std::vector<std::pair<uint32_t, uint32_t>> sources[2];
};

ReadingHits brute_count(const BruteText& t, const std::vector<std::u16string>& want) {
  std::set<std::pair<uint32_t, uint32_t>> found[2];
  for (int r = 0; r < 2; ++r) {
    const auto& u = t.units[r];
    for (size_t p = 0; p + want.size() <= u.size(); ++p)
      if (std::equal(want.begin(), want.end(), u.begin() + static_cast<std::ptrdiff_t>(p)))
        found[r].insert({t.sources[r][p].first, t.sources[r][p + want.size() - 1].second});
  }
  ReadingHits h;
  for (const auto& f : found[0]) (found[1].count(f) ? h.both : h.base_only) += 1;
  h.revised_only = static_cast<uint32_t>(found[1].size()) - h.both;
  return h;
}

class SampleReadingSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string sample = CORVEL_SAMPLE_DATA;
    if (!fs::exists(sample + "/Veltar.sdc")) return;
    catalogue_ = new DDir;
    ASSERT_TRUE(catalogue_->open(sample + "/Veltar.sdc"));
    LineTextReader reader(*catalogue_);
    for (int line = 0; line < catalogue_->line_count(); ++line) {
      if (text_of_line(*catalogue_, line).line != line) continue;
      const std::u16string stored = reader.text(line);
      if (stored.empty()) continue;
      BruteText t{line, {}, {}};
      const SearchableText readings[] = {SearchableText(stored, VariantReading::kBase), SearchableText(stored)};
      for (int r = 0; r < 2; ++r)
        for (size_t p = 0; p < readings[r].unit_count(); ++p) {
          t.units[r].push_back(readings[r].folded_unit(p));
          t.sources[r].push_back({readings[r].first_source(p), readings[r].last_source(p)});
        }
      texts_.push_back(std::move(t));
    }
    readings_ = BaseReadings::build(*catalogue_);
  }
  static void TearDownTestSuite() {
    delete catalogue_;
    catalogue_ = nullptr;
    texts_.clear();
    readings_.reset();
  }
  void SetUp() override {
    if (!catalogue_) GTEST_SKIP() << "no sample data at " << CORVEL_SAMPLE_DATA;
  }

  // The search of a term in a reading against the brute force, line by line.
  void expect_recount(const std::u16string& term, SearchReading reading) {
    ReadingSearchResult found;
    ASSERT_EQ(reading_full_text_search(*catalogue_, term, reading, *readings_, found), IndexStatus::Ok);
    const std::vector<std::u16string> want = unit_strings(term);
    std::map<int, ReadingHits> brute;
    for (const BruteText& t : texts_) {
      const ReadingHits h = brute_count(t, want);
      if (h.in(reading) > 0) brute[t.line] = h;
    }
    ASSERT_EQ(found.lines.size(), brute.size()) << u8(term) << " " << search_reading_name(reading);
    for (size_t k = 0; k < found.lines.size(); ++k) {
      const int line = found.lines[k]->index();
      ASSERT_TRUE(brute.count(line)) << u8(term) << " line " << line;
      EXPECT_EQ(found.hits[k], brute[line]) << u8(term) << " line " << line;
      EXPECT_EQ(decimal_int(found.lines[k]->value_or_empty(catalogue_->column_count())),
                static_cast<int>(brute[line].in(reading)));
    }
  }

  static inline DDir* catalogue_ = nullptr;
  static inline std::vector<BruteText> texts_;
  static inline std::shared_ptr<const BaseReadings> readings_;
};

// 100 phrases around real variant sites (in either reading) and a few
// drawn from anywhere, each recounted in every reading.
TEST_F(SampleReadingSearch, EveryReading_RecountsAsTheBruteForceOverTheStoredTexts) {
  ASSERT_FALSE(readings_->texts().empty());
  std::mt19937 random(20260103);
  std::vector<std::u16string> terms;
  while (terms.size() < 100) {
    const BaseReadings::Text& text = readings_->texts()[random() % readings_->texts().size()];
    const BaseReadings::Reading& r = random() % 2 ? text.base : text.revised;
    const BaseReadings::Reading& other = &r == &text.base ? text.revised : text.base;
    std::vector<size_t> sites;
    for (size_t p = 0; p < r.size(); ++p)
      if (p >= other.size() || r.first_source[p] != other.first_source[p]) sites.push_back(p);
    if (sites.empty()) continue;
    const size_t at = sites[random() % sites.size()], length = 1 + random() % 3;
    const size_t from = at >= length - 1 ? at - random() % length : 0;
    if (from + length > r.size()) continue;
    std::u16string term;
    for (size_t p = from; p < from + length; ++p) term += r.unit(p);
    terms.push_back(term);
  }
  for (const char16_t* common : {u"明月", u"之", u"春風", u"不"}) terms.push_back(common);
  for (const std::u16string& term : terms)
    for (SearchReading reading : {SearchReading::kRevised, SearchReading::kBase, SearchReading::kEither}) {
      expect_recount(term, reading);
      if (HasFatalFailure()) return;
    }
  // The revised reading is the index's: the plain search agrees.
  for (const char16_t* common : {u"明月", u"春風"}) {
    CatalogueSearchResult plain;
    ASSERT_EQ(full_text_search(*catalogue_, common, plain), IndexStatus::Ok);
    ReadingSearchResult revised;
    reading_full_text_search(*catalogue_, common, SearchReading::kRevised, *readings_, revised);
    EXPECT_EQ(revised.hit_count, plain.hit_count);
    EXPECT_EQ(revised.text_count, plain.text_count);
  }
}

// Under either, a phrase across any site of the sample, in the reading it is
// written in, finds its text, and counts it in that reading.
TEST_F(SampleReadingSearch, Either_FindsEveryVariantSiteByAPhraseAcrossIt) {
  size_t sites = 0;
  for (const BaseReadings::Text& text : readings_->texts()) {
    for (int which = 0; which < 2; ++which) {
      const BaseReadings::Reading& r = which == 0 ? text.base : text.revised;
      const BaseReadings::Reading& other = which == 0 ? text.revised : text.base;
      for (size_t p = 0; p < r.size(); ++p) {
        if (p < other.size() && r.first_source[p] == other.first_source[p]) continue;
        // The site's unit with its neighbour (before it when it is last).
        const size_t from = p + 1 < r.size() ? p : (p > 0 ? p - 1 : p);
        const size_t to = std::min(r.size(), from + 2);
        std::u16string term;
        for (size_t q = from; q < to; ++q) term += r.unit(q);
        const std::vector<std::pair<uint32_t, ReadingHits>> found = readings_->search(term);
        const auto it = std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.first == text.id; });
        ASSERT_NE(it, found.end()) << u8(term) << " in line " << text.id;
        EXPECT_GT(which == 0 ? it->second.in(SearchReading::kBase) : it->second.in(SearchReading::kRevised), 0u);
        ++sites;
      }
    }
  }
  EXPECT_GT(sites, 100u);
}

// The hits-in-context page of a search in a reading has a row with a context
// for every hit the search counted, and its rows split by reading as the
// search splits its hits; leaving out the headings' hits keeps that split.
TEST_F(SampleReadingSearch, Concordance_InAReading_HasAContextForEveryHitCounted) {
  std::vector<std::u16string> terms;
  for (const BaseReadings::Text& text : readings_->texts()) {
    if (terms.size() >= 30) break;
    for (const BaseReadings::Reading* r : {&text.base, &text.revised}) {
      const BaseReadings::Reading& other = r == &text.base ? text.revised : text.base;
      for (size_t p = 0; p + 1 < r->size(); ++p) {
        if (p < other.size() && r->first_source[p] == other.first_source[p]) continue;
        terms.push_back(std::u16string(r->unit(p)) + std::u16string(r->unit(p + 1)));
        break;
      }
    }
  }
  terms.push_back(u"明月");
  ASSERT_GE(terms.size(), 20u);
  ReadingHits rows_by_reading_total;
  for (const std::u16string& term : terms) {
    for (SearchReading reading : {SearchReading::kBase, SearchReading::kEither}) {
      ReadingSearchResult found;
      ASSERT_EQ(reading_full_text_search(*catalogue_, term, reading, *readings_, found), IndexStatus::Ok);
      for (HitSelection selection : {HitSelection::kAll, HitSelection::kBodyOnly}) {
        Concordance concordance(*catalogue_, found.lines, term, 4, selection, nullptr, {}, {},
                                static_cast<uint8_t>(reading));
        if (selection == HitSelection::kAll) {
          ASSERT_EQ(concordance.row_count(), static_cast<size_t>(found.hit_count)) << u8(term);
        }
        ReadingHits rows;
        for (size_t r = 0; r < concordance.row_count(); ++r) {
          const Concordance::Row row = concordance.row(r);
          ASSERT_NE(row.context, nullptr) << u8(term) << " row " << r;
          EXPECT_FALSE(row.context->match.empty()) << u8(term) << " row " << r;
          if (selection == HitSelection::kBodyOnly) {
            EXPECT_EQ(row.context->place, TextPlace::kBody);
          }
          (row.context->reading == HitRecord::kInBaseOnly      ? rows.base_only
           : row.context->reading == HitRecord::kInRevisedOnly ? rows.revised_only
                                                                : rows.both) += 1;
        }
        if (selection == HitSelection::kAll) {
          // A search in the base reading lists no hit of the revised one only.
          ReadingHits listed = found.total;
          if (reading == SearchReading::kBase) listed.revised_only = 0;
          EXPECT_EQ(rows, listed) << u8(term) << " " << search_reading_name(reading);
          rows_by_reading_total += rows;
        }
      }
    }
  }
  EXPECT_GT(rows_by_reading_total.base_only, 0u);
  EXPECT_GT(rows_by_reading_total.revised_only, 0u);
}

// Damaged or stale side data is built again from the texts, with the same
// answers; a good file is read rather than built.
TEST_F(SampleReadingSearch, SideFile_DamagedOrStale_IsBuiltAgainWithTheSameAnswers) {
  const std::vector<uint8_t> good = readings_->file_bytes(42);
  std::shared_ptr<const BaseReadings> back = BaseReadings::from_file(good, 42);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->texts().size(), readings_->texts().size());
  EXPECT_EQ(back->search(u"明月"), readings_->search(u"明月"));
  EXPECT_EQ(BaseReadings::from_file(good, 43), nullptr);  // another index
  for (size_t at : {size_t{9}, size_t{30}, good.size() / 2, good.size() - 1}) {
    std::vector<uint8_t> bad = good;
    bad[at] ^= 0x5A;
    EXPECT_EQ(BaseReadings::from_file(bad, 42), nullptr) << at;
  }
  EXPECT_EQ(BaseReadings::from_file(std::vector<uint8_t>(good.begin(), good.begin() + 40), 42), nullptr);

  // Through the cache folder: built once and written, then kept.
  const fs::path cache = fs::temp_directory_path() / ("reading_search_" + std::to_string(::getpid()));
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  bool built = false;
  const auto first = base_readings_for(*catalogue_, &built);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(built);
  EXPECT_NE(base_readings_for(*catalogue_, &built), nullptr);
  EXPECT_FALSE(built);
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(cache)) files += e.path().extension() == ".bsr";
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(first->search(u"不"), readings_->search(u"不"));
  ::unsetenv("XDG_CACHE_HOME");
  fs::remove_all(cache);
}

}  // namespace
}  // namespace corvel
