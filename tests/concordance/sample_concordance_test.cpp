// Hits in context on the sample subset, held against the brute-force hit
// locator and against a shown text worked out here from the string
// transforms: each hit's label and offset are the locator's, its match is
// exactly the characters the highlighting paints for it, and its contexts
// are the shown characters around them. Sorting by context is checked for
// order and stability.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "corpus/index/catalogue_search.h"
#include "corpus/results/concordance.h"
#include "corpus/catalogue/dir_base.h"
#include "text/fold.h"
#include "text/hit_paint.h"
#include "text/search_alphabet.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

const std::string kData = CORVEL_SAMPLE_DATA;
constexpr size_t kWidth = 15;

bool searchable(char16_t c) { return (c > 0x2E80 && c < 0x2FF0) || (c > 0x31BF && c < 0xFF00); }

// The end of a sample text's heading in its stored form: the texts open with
// a title paragraph ("¤@" … "§@", then "¤^") and, mostly, a byline paragraph
// in note size; whatever follows is the body.
size_t heading_end(const std::u16string& stored) {
  size_t end = stored.find(u"§@¤^");
  if (end == std::u16string::npos) return 0;
  end += 4;
  size_t at = end;
  if (stored.compare(at, 2, u"¤L") == 0) at = stored.find(u"¤L", at + 2) + 2;
  if (stored.compare(at, 2, u"¤|") != 0) return end;
  const size_t para_end = stored.find(u"¤^", at);
  const size_t span_end = stored.find(u"§|", at);
  // The byline is the note-size span with at most a note after it.
  if (para_end == std::u16string::npos || span_end > para_end) return end;
  const size_t after = span_end + 2;
  if (after != para_end && stored.compare(after, 2, u"¤#") != 0) return end;
  return para_end + 2;
}

// The shown text from the string form of markup stripping, with the line
// identifiers and markers taken out; per searchable character, its shown
// position and line label; and where the body begins in the shown text.
// (The subset holds no bracketed compositions.)
struct Oracle {
  std::u16string shown;
  std::u16string units;            // folded searchable characters
  std::vector<size_t> unit_at;     // shown position of each
  std::vector<std::u16string> unit_label;
  std::vector<int32_t> unit_offset;
  size_t body_at = 0;  // shown position of the body's first character

  explicit Oracle(const std::u16string& stored) {
    const std::u16string heading = stored.substr(0, heading_end(stored));
    const std::u16string s = strip_markup(heading) + strip_markup(stored.substr(heading.size()));
    const size_t heading_stripped = strip_markup(heading).size();
    std::u16string label(7, u' ');
    int32_t offset = 0;
    bool in_body = false;
    for (size_t i = 0; i < s.size(); ++i) {
      if (!in_body && i >= heading_stripped) {
        in_body = true;
        body_at = shown.size();
      }
      if (s[i] == u'¤' && i + 1 < s.size() && s[i + 1] == u'L') {
        const size_t close = s.find(u"¤L", i + 2);
        if (close == std::u16string::npos) {
          ++i;
          continue;
        }
        label = hit_line_label(s.substr(i + 2, close - i - 2));
        offset = 0;
        i = close + 1;
        continue;
      }
      if ((s[i] == u'¤' || s[i] == u'§') && i + 1 < s.size()) {
        ++i;
        continue;
      }
      if (searchable(s[i])) {
        units += fold_unit(s[i]);
        unit_at.push_back(shown.size());
        unit_label.push_back(label);
        unit_offset.push_back(offset++);
      }
      shown += s[i];
    }
    if (!in_body) body_at = shown.size();
  }
};

class SampleConcordanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kData + "/Veltar.sdc")) GTEST_SKIP() << "no sample data at " << kData;
    ASSERT_TRUE(catalogue_.open(kData + "/Veltar.sdc"));
  }
  CatalogueSearchResult search(std::u16string_view typed) {
    CatalogueSearchResult result;
    EXPECT_EQ(full_text_search(catalogue_, normalise_query(typed), result), IndexStatus::Ok);
    EXPECT_FALSE(result.lines.empty()) << to_utf8(typed);
    return result;
  }
  DDir catalogue_;
};

TEST_F(SampleConcordanceTest, ContextsAreTheCharactersAroundTheLocatedHits) {
  int64_t heading_hits = 0, stopped = 0;
  for (std::u16string typed : {u"明月", u"之", u"山水", u"不知", u"人間"}) {
    SCOPED_TRACE(to_utf8(typed));
    const std::u16string term = normalise_query(typed);
    const CatalogueSearchResult result = search(typed);
    LineTextReader reader(catalogue_);
    const size_t texts = std::min<size_t>(result.lines.size(), 150);
    int64_t checked = 0;
    for (size_t r = 0; r < texts; ++r) {
      const std::u16string stored = reader.text(result.lines[r]->index());
      const std::vector<HitContext> got = hit_contexts(stored, term, kWidth);
      const std::vector<HitRecord> located = locate_hits(stored, term);
      ASSERT_EQ(got.size(), located.size()) << "line " << result.lines[r]->index();
      // The index counts the same hits.
      EXPECT_EQ(std::to_string(got.size()), to_utf8(result.lines[r]->value_or_empty(catalogue_.column_count())));
      const Oracle oracle(stored);
      size_t k = 0;
      for (size_t at = oracle.units.find(term); at != std::u16string::npos; at = oracle.units.find(term, at + 1), ++k) {
        ASSERT_LT(k, got.size());
        const HitContext& hit = got[k];
        EXPECT_EQ(hit.label, located[k].label);
        EXPECT_EQ(hit.offset, located[k].offset);
        EXPECT_EQ(hit.label, oracle.unit_label[at]);
        EXPECT_EQ(hit.offset, oracle.unit_offset[at]);
        const size_t first = oracle.unit_at[at], last = oracle.unit_at[at + term.size() - 1];
        EXPECT_EQ(hit.match, oracle.shown.substr(first, last - first + 1));
        // A body hit's left context stays in the body, a heading hit's right
        // one in the heading.
        const bool in_body = first >= oracle.body_at;
        EXPECT_EQ(hit.place == TextPlace::kBody, in_body);
        const size_t left_limit = in_body ? oracle.body_at : 0;
        const size_t right_limit = in_body ? oracle.shown.size() : oracle.body_at;
        const size_t from = std::max(first > kWidth ? first - kWidth : 0, left_limit);
        EXPECT_EQ(hit.left, oracle.shown.substr(from, first - from));
        EXPECT_EQ(hit.left_stops, left_limit > 0 && first < left_limit + kWidth);
        const size_t to = std::max(std::min(last + 1 + kWidth, right_limit), last + 1);
        EXPECT_EQ(hit.right, oracle.shown.substr(last + 1, to - last - 1));
        EXPECT_EQ(hit.right_stops, right_limit < oracle.shown.size() && last + 1 + kWidth > right_limit);
        // The highlighting paints exactly the characters found.
        if (k < 3) {
          HitState state{true, term, located, static_cast<uint32_t>(k), {}};
          uint32_t lo = UINT32_MAX, hi = 0;
          for (const HitPaint::Unit& u : plan_hits(stored, state).units) {
            if (!u.current) continue;
            lo = std::min(lo, u.source);
            hi = std::max(hi, u.source);
          }
          EXPECT_EQ(lo, hit.first_source);
          EXPECT_EQ(hi, hit.last_source);
        }
        ++checked;
        heading_hits += hit.place != TextPlace::kBody;
        stopped += hit.left_stops || hit.right_stops;
      }
      EXPECT_EQ(k, got.size());
    }
    EXPECT_GT(checked, 0);
  }
  EXPECT_GT(heading_hits, 0);
  EXPECT_GT(stopped, 0);
}

TEST_F(SampleConcordanceTest, SortsByContextStablyAndKeepsEveryRow) {
  const CatalogueSearchResult result = search(u"之");
  Concordance concordance(catalogue_, result.lines, normalise_query(u"之"));
  ASSERT_EQ(static_cast<int64_t>(concordance.row_count()), result.hit_count);
  std::vector<std::pair<int, uint32_t>> text_order;
  for (size_t r = 0; r < concordance.row_count(); ++r)
    text_order.emplace_back(concordance.line_of_row(r)->index(), concordance.hit_of_row(r));
  ASSERT_TRUE(std::is_sorted(text_order.begin(), text_order.end()));

  for (ConcordanceOrder order : {ConcordanceOrder::kLeftContext, ConcordanceOrder::kRightContext}) {
    concordance.sort(order);
    std::vector<std::pair<int, uint32_t>> sorted;
    std::u16string previous_key;
    std::pair<int, uint32_t> previous_row{-1, 0};
    for (size_t r = 0; r < concordance.row_count(); ++r) {
      const Concordance::Row row = concordance.row(r);
      ASSERT_NE(row.context, nullptr);
      std::u16string key = order == ConcordanceOrder::kLeftContext ? shown_left(*row.context) : shown_right(*row.context);
      if (order == ConcordanceOrder::kLeftContext) std::reverse(key.begin(), key.end());
      key = fold(key);
      const std::pair<int, uint32_t> here{row.line->index(), row.hit};
      if (r > 0) {
        ASSERT_LE(previous_key, key) << "row " << r;
        if (previous_key == key) {
          ASSERT_LT(previous_row, here) << "equal contexts keep text order, row " << r;
        }
      }
      previous_key = key;
      previous_row = here;
      sorted.push_back(here);
    }
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, text_order);
  }
  concordance.sort(ConcordanceOrder::kTextOrder);
  EXPECT_EQ(concordance.line_of_row(0)->index(), text_order.front().first);
}

}  // namespace
}  // namespace corvel
