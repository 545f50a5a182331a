// The similar search and the parallel passages on the sample data folder:
// agreement with every window of every text measured plainly, and recall
// of passages drawn from the corpus and changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "corpus/base/catalogue_paths.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/results/concordance.h"
#include "corpus/similar/parallel_passages.h"
#include "corpus/similar/similar_hits.h"
#include "corpus/similar/similar_search.h"
#include "similar_oracle.h"
#include "text/index_unit.h"

namespace corvel {
namespace {

// The sample folder's index and store, and every text's units, read once.
class SampleSimilar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string catalogue = std::string(CORVEL_SAMPLE_DATA) + "/Veltar.sdc";
    if (!std::filesystem::exists(catalogue)) return;
    shared_ = new Shared;
    ASSERT_EQ(shared_->index.open(index_word_file(catalogue, ""), index_posting_file(catalogue, "")), IndexStatus::Ok);
    ASSERT_EQ(open_searchable_text_store(shared_->store, shared_->index, index_posting_file(catalogue, "")),
              SearchableTextStore::OpenResult::kOk);
    ASSERT_TRUE(shared_->catalogue.open(catalogue));
    for (uint32_t t = 0; t < shared_->store.text_count(); ++t) {
      const std::optional<UnitCodes> units = shared_->store.units(t);
      ASSERT_TRUE(units);
      std::vector<uint32_t>& codes = shared_->texts.emplace_back();
      for (size_t p = 0; p < units->size(); ++p) codes.push_back((*units)[p]);
      shared_->total += codes.size();
    }
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  struct Passage {
    uint32_t text = 0, start = 0, length = 0;  // where it was drawn from
    std::vector<uint32_t> codes;               // as changed
    std::u16string query;
  };

  // A passage of `least` to `most` units from a text drawn by its length,
  // with `changes` substitutions (indel: one unit put in or left out
  // instead). Its units are such that the query spells them one by one.
  static Passage draw(std::mt19937& random, size_t least, size_t most, uint32_t changes, int indel) {
    const auto& texts = shared_->texts;
    for (;;) {
      uint64_t at = std::uniform_int_distribution<uint64_t>(0, shared_->total - 1)(random);
      uint32_t t = 0;
      while (at >= texts[t].size()) at -= texts[t++].size();
      if (texts[t].size() < least) continue;
      Passage p;
      p.text = t;
      p.length = static_cast<uint32_t>(std::uniform_int_distribution<size_t>(least, std::min(most, texts[t].size()))(random));
      p.start = static_cast<uint32_t>(std::uniform_int_distribution<size_t>(0, texts[t].size() - p.length)(random));
      p.codes.assign(texts[t].begin() + p.start, texts[t].begin() + p.start + p.length);
      auto other_code = [&](uint32_t not_this) {
        for (;;) {
          const auto& some = texts[random() % texts.size()];
          if (!some.empty() && some[random() % some.size()] != not_this) return some[random() % some.size()];
        }
      };
      std::vector<size_t> positions(p.codes.size());
      for (size_t k = 0; k < positions.size(); ++k) positions[k] = k;
      std::shuffle(positions.begin(), positions.end(), random);
      for (uint32_t c = 0; c < changes; ++c) p.codes[positions[c]] = other_code(p.codes[positions[c]]);
      if (indel > 0) p.codes.insert(p.codes.begin() + 1 + static_cast<std::ptrdiff_t>(random() % (p.codes.size() - 1)), other_code(0xFFFFFFFF));
      if (indel < 0) p.codes.erase(p.codes.begin() + 1 + static_cast<std::ptrdiff_t>(random() % (p.codes.size() - 2)));
      for (uint32_t c : p.codes) p.query += shared_->store.unit_of(c);
      size_t cut = 0;
      for_each_unit(p.query, [&](size_t, size_t) { ++cut; });
      if (cut == p.codes.size()) return p;
    }
  }

  void SetUp() override {
    if (!shared_) GTEST_SKIP() << "no sample data at " << CORVEL_SAMPLE_DATA;
    reader_ = std::make_unique<LineTextReader>(shared_->catalogue);
  }
  std::unique_ptr<LineTextReader> reader_;

  struct Shared {
    DDir catalogue;
    TextIndex index;
    SearchableTextStore store;
    std::vector<std::vector<uint32_t>> texts;
    uint64_t total = 0;
  };
  static Shared* shared_;
};
SampleSimilar::Shared* SampleSimilar::shared_ = nullptr;

std::string shown(uint32_t text, const Window& w) {
  return std::to_string(text) + ":" + std::to_string(w.start) + ":" + std::to_string(w.length) + ":" + std::to_string(w.distance);
}

// K and indels; each runs a share of the 200 random queries.
class SampleOracle : public SampleSimilar, public ::testing::WithParamInterface<std::pair<uint32_t, bool>> {};

TEST_P(SampleOracle, SimilarSearch_FindsWhatEveryWindowMeasuredFinds) {
  const auto [k, indels] = GetParam();
  std::mt19937 random(1000 + k * 2 + (indels ? 1 : 0));
  SimilarSearch search(shared_->index, shared_->store);
  for (int q = 0; q < 34; ++q) {
    // Changed by up to K, so that there is something to find near the
    // passage and elsewhere.
    const uint32_t changes = static_cast<uint32_t>(random() % (k + 1));
    Passage p = draw(random, 6, 30, indels ? 0 : changes, 0);
    // With indels, each change a substitution, an insertion or a deletion
    // (a unit of the passage itself stands in for a new one).
    for (uint32_t c = 0; indels && c < changes; ++c) {
      const size_t at = random() % p.codes.size();
      switch (random() % 3) {
        case 0: p.codes.erase(p.codes.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 1: p.codes.insert(p.codes.begin() + static_cast<std::ptrdiff_t>(at), p.codes[random() % p.codes.size()]); break;
        default: p.codes[at] = p.codes[random() % p.codes.size()]; break;
      }
    }
    p.query.clear();
    for (uint32_t c : p.codes) p.query += shared_->store.unit_of(c);
    const MatchRule rule{std::min(k, largest_difference_count(p.codes.size())), indels};
    std::string want;
    for (uint32_t t = 0; t < shared_->texts.size(); ++t)
      for (const Window& w : oracle::places(oracle::windows_within_by_rows(p.codes, shared_->texts[t], rule), p.codes.size()))
        want += shown(t, w) + " ";
    const SimilarAnswer answer = search.run(p.query, rule);
    ASSERT_EQ(answer.status, SimilarStatus::kOk);
    std::string got;
    for (const SimilarMatch& m : answer.matches) got += shown(m.text, m.window) + " ";
    ASSERT_EQ(got, want) << "query " << q << " K=" << rule.max_differences << (indels ? " indels" : "");
    // The text opened from a result shows the same places, found in its
    // stored text.
    for (size_t m = 0; m < answer.matches.size() && m < 40; ++m) {
      if (m > 0 && answer.matches[m].text == answer.matches[m - 1].text) continue;
      const uint32_t t = answer.matches[m].text;
      std::string in_store, in_text;
      for (const SimilarMatch& x : answer.matches)
        if (x.text == t) in_store += std::to_string(x.window.start) + ":" + std::to_string(x.window.length) + " ";
      for (const FoundSpan& span : similar_spans(SearchableText(reader_->text(static_cast<int>(t))), p.query, rule))
        in_text += std::to_string(span.first) + ":" + std::to_string(span.length) + " ";
      ASSERT_EQ(in_text, in_store) << "text " << t;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ByDifferences, SampleOracle,
                         ::testing::Values(std::make_pair(0u, false), std::make_pair(1u, false), std::make_pair(2u, false),
                                           std::make_pair(0u, true), std::make_pair(1u, true), std::make_pair(2u, true)),
                         [](const auto& info) {
                           std::string name = "K";
                           name += std::to_string(info.param.first);
                           name += info.param.second ? "Indels" : "Substitutions";
                           return name;
                         });

TEST_F(SampleSimilar, PlantedPassages_AreAllFoundWithTheirSource) {
  std::mt19937 random(424242);
  SimilarSearch similar(shared_->index, shared_->store);
  ParallelSearch parallels(shared_->index, shared_->store);
  size_t found = 0, sources = 0, too_short = 0;
  const size_t planted = 2500;
  for (size_t n = 0; n < planted; ++n) {
    // 2,000 with 0 to 2 substitutions, then 500 with a unit put in or left out.
    const bool indel = n >= 2000;
    const int put_in = indel ? (n % 2 ? 1 : -1) : 0;
    const uint32_t changes = indel ? 0 : static_cast<uint32_t>(n % 3);
    const Passage p = draw(random, 6, 30, changes, put_in);
    const MatchRule rule{indel ? 1u : changes, indel};
    const SimilarAnswer answer = similar.run(p.query, rule);
    ASSERT_EQ(answer.status, SimilarStatus::kOk) << n;
    bool hit = false;
    for (const SimilarMatch& m : answer.matches) {
      const bool overlaps = m.window.start < p.start + p.length && p.start < m.window.start + m.window.length;
      // Without indels the passage's own window is a place; with them a
      // place within one edit covers it.
      hit |= m.text == p.text && m.window.distance <= rule.max_differences &&
             (indel ? overlaps : m.window.start == p.start);
    }
    found += hit;
    EXPECT_TRUE(hit) << "passage " << n << " of text " << p.text << " at " << p.start << " length " << p.length
                     << " query " << p.codes.size() << " places " << [&] {
                          std::string s;
                          for (const SimilarMatch& m : answer.matches)
                            if (m.text == p.text) s += shown(m.text, m.window) + " ";
                          return s;
                        }();

    // A selection is six units at least: a six-unit passage left one
    // short is the similar search's alone.
    if (p.codes.size() < kLeastSelectionUnits) {
      ++too_short;
      continue;
    }
    // The alignment of the passage with its source scores at least this.
    const int least = indel ? (put_in > 0 ? 2 * static_cast<int>(p.length) - 2 : 2 * static_cast<int>(p.length) - 4)
                            : 2 * static_cast<int>(p.length) - 4 * static_cast<int>(changes);
    ParallelOptions options;
    options.min_score = std::max(least, 4);
    const ParallelAnswer aligned = parallels.find(p.query, {}, options);
    ASSERT_EQ(aligned.status, ParallelStatus::kOk) << n;
    bool source = false;
    for (const Parallel& a : aligned.parallels)
      source |= a.text == p.text && a.alignment.text_begin < p.start + p.length && p.start < a.alignment.text_end &&
                a.alignment.score >= least;
    sources += source;
    EXPECT_TRUE(source) << "passage " << n << " of text " << p.text << " at " << p.start << " least " << least;
  }
  std::printf("planted passages: %zu of %zu found by the similar search, %zu of %zu sources by the parallels "
              "(%zu shorter than a selection)\n",
              found, planted, sources, planted - too_short, too_short);
}

}  // namespace
}  // namespace corvel
