// The query search against a brute-force oracle on the sample subset: 1,000
// random queries of every operator and nesting, drawn from the folder's own
// texts, each evaluated over every stored searchable text by plain
// comparison of units and plain loops over the stored line and stanza
// starts. The index search must give the oracle's texts, hits and spans;
// the reading pane's finder the same spans in the texts themselves; and the
// answer must not change when no spans are kept, without the pair file's
// plans or without the store (lines then read from the texts).
//
// The queries are drawn with a seed from the clock, printed; set
// CORVEL_QUERY_SEED to repeat a run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "corpus/results/concordance.h"
#include "query/query_boundaries.h"
#include "query/query_hits.h"
#include "query/query_parser.h"
#include "query/query_search.h"
#include "text/index_unit.h"
#include "text/searchable_text.h"
#include "text/utf16.h"

namespace corvel {
namespace {

// Runs random queries through the index search and through an evaluator made of plain loops, and
// demands equal results. The suite opens the sample data once and copies every text's unit codes
// and line and paragraph starts into memory; Oracle and QueryDraw both work from those copies. In
// each round QueryDraw writes a query as a user would type it, the parser turns it into a tree,
// and Oracle's map from text number to spans becomes the reference for the searches and the
// finder.
const std::string kData = CORVEL_SAMPLE_DATA;
// Shapes take turns, so 1000 queries over 12 shapes give the first four 84 each and the others 83.
constexpr size_t kQueries = 1000;

// Builds a query by appending its pieces: GCC 12 warns falsely (-Wrestrict)
// on chains of operator+ that start from a literal or a temporary.
template <class... Pieces>
std::u16string joined(const Pieces&... pieces) {
  std::u16string s;
  ((s += pieces), ...);
  return s;
}

// ---- the oracle: plain loops over the store's units ----

struct PlainText {
  std::vector<uint32_t> codes;
  // Ascending positions in codes. Each line or paragraph runs up to the next start, and the last
  // one to the end of the text.
  std::vector<uint32_t> line_starts, paragraph_starts;
};

using PlainSpans = std::set<std::pair<uint32_t, uint32_t>>;  // [start, end)

// Evaluates one query at a time: evaluate() leaves the query, its terms' codes and the current
// text in members, and the recursive spans() reads them. The texts and the store are held by
// reference and must outlive it.
class Oracle {
 public:
  Oracle(const std::vector<PlainText>& texts, const SearchableTextStore& store) : texts_(texts), store_(store) {
    // Which texts hold each code: only to skip texts a term cannot be in.
    for (uint32_t t = 0; t < texts_.size(); ++t) {
      // The set lists a text once per code, however often the code occurs in it.
      std::set<uint32_t> seen(texts_[t].codes.begin(), texts_[t].codes.end());
      for (uint32_t c : seen) {
        if (holding_.size() <= c) holding_.resize(c + 1);
        holding_[c].push_back(t);
      }
    }
  }

  // Per text with a hit, its spans.
  std::map<uint32_t, PlainSpans> evaluate(const Query& q) {
    q_ = &q;
    std::set<uint32_t> texts;  // a text where no term occurs has no span
    codes_.assign(q.terms.size(), {});
    for (size_t t = 0; t < q.terms.size(); ++t) {
      std::vector<std::vector<uint32_t>>& pieces = codes_[t];
      bool known = true;
      for (const TermPiece& p : q.terms[t].pieces) {
        pieces.emplace_back();
        for (const std::u16string& u : unit_strings(p.units)) {
          const std::optional<uint32_t> code = store_.code_of(u);
          known = known && code.has_value();
          // The 0 only fills the place of a unit the store doesn't know. It is never compared,
          // because such a term's pieces are cleared below.
          pieces.back().push_back(code.value_or(0));
        }
      }
      if (!known) {
        // An empty list marks a term that can't occur. term() then returns no spans, while the
        // rest of the query is still evaluated.
        pieces.clear();
        continue;
      }
      // A match has to begin with the first unit of the first piece, so the texts holding that
      // unit include every text where the term occurs. Negated terms add texts too, which costs
      // time but changes no result.
      const uint32_t first = pieces[0][0];
      if (first < holding_.size()) texts.insert(holding_[first].begin(), holding_[first].end());
    }
    std::map<uint32_t, PlainSpans> out;
    for (uint32_t t : texts) {
      text_ = &texts_[t];
      PlainSpans s = spans(q.root);
      if (!s.empty()) out[t] = std::move(s);
    }
    return out;
  }

 private:
  bool piece_at(const std::vector<uint32_t>& piece, uint32_t p) const {
    // The end is checked before any code is read, since a wide gap can place a piece beyond the
    // text.
    if (p + piece.size() > text_->codes.size()) return false;
    for (size_t k = 0; k < piece.size(); ++k)
      if (text_->codes[p + k] != piece[k]) return false;
    return true;
  }
  // The least end of term t's pieces from piece i placed at p; 0: none.
  uint32_t match_from(size_t t, size_t i, uint32_t p) const {
    const auto& pieces = codes_[t];
    if (!piece_at(pieces[i], p)) return 0;
    const uint32_t after = p + static_cast<uint32_t>(pieces[i].size());
    if (i + 1 == pieces.size()) return after;
    const TermPiece& next = q_->terms[t].pieces[i + 1];
    // 0 can mean "none" because a match ends at 1 or later. For 江*月 on 江月月, gap 0 ends at 2 and
    // gap 1 at 3, so 2 is returned.
    uint32_t best = 0;
    for (uint32_t gap = next.min_gap; gap <= next.max_gap; ++gap) {
      const uint32_t end = match_from(t, i + 1, after + gap);
      if (end != 0 && (best == 0 || end < best)) best = end;
    }
    return best;
  }
  PlainSpans term(size_t t) const {
    PlainSpans out;
    if (codes_[t].empty()) return out;
    // Each start is tried by itself, so overlapping occurrences all count: 山山 in 山山山 gives [0,2)
    // and [1,3).
    for (uint32_t p = 0; p < text_->codes.size(); ++p)
      if (const uint32_t end = match_from(t, 0, p)) out.insert({p, end});
    return out;
  }
  static size_t index_in(const std::vector<uint32_t>& starts, uint32_t p) {
    // Finds the last start at or before p: with starts 0, 5, 9, position 5 gives 1 and position 8
    // also gives 1. Anything before the second start gives 0.
    size_t k = 0;
    while (k + 1 < starts.size() && starts[k + 1] <= p) ++k;
    return k;
  }
  // a must come from the left operand and b from the right, as BEFORE depends on the order. Spans
  // that overlap are never related, whatever the operator.
  bool related(const QueryNode& n, std::pair<uint32_t, uint32_t> a, std::pair<uint32_t, uint32_t> b) const {
    const bool disjoint = a.second <= b.first || b.second <= a.first;
    if (!disjoint) return false;
    const uint32_t from = std::min(a.first, b.first), to = std::max(a.second, b.second);
    switch (n.op) {
      case QueryOp::kNear: {
        // Counts the units lying between the two spans: [3,5) and [7,8) have a gap of 2, so NEAR/2
        // accepts them and NEAR/1 doesn't. Touching spans have gap 0.
        const uint32_t gap = a.second <= b.first ? b.first - a.second : a.first - b.second;
        return gap <= n.distance;
      }
      // The order test comes first and also keeps the unsigned subtraction from wrapping.
      case QueryOp::kBefore: return a.second <= b.first && b.first - a.second <= n.distance;
      case QueryOp::kLines:
        return index_in(text_->line_starts, to - 1) - index_in(text_->line_starts, from) + 1 <= n.distance;
      default: return index_in(text_->paragraph_starts, from) == index_in(text_->paragraph_starts, to - 1);
    }
  }
  // Gives the spans of node k in the current text by evaluating its children first. Terms, OR and
  // AND return from the switch; the operators left over are binary and go on below it.
  PlainSpans spans(int32_t k) const {
    const QueryNode& n = q_->node(k);
    PlainSpans out;
    switch (n.op) {
      case QueryOp::kTerm: return term(static_cast<size_t>(n.term));
      case QueryOp::kOr:
        for (int32_t c : n.children) {
          const PlainSpans s = spans(c);
          out.insert(s.begin(), s.end());
        }
        return out;
      case QueryOp::kAnd: {
        // A NOT child is unwrapped here and its operand evaluated instead, so the recursion
        // doesn't arrive at a NOT node.
        std::vector<int32_t> positive, negative;
        for (int32_t c : n.children)
          (q_->node(c).op == QueryOp::kNot ? negative : positive)
              .push_back(q_->node(c).op == QueryOp::kNot ? q_->node(c).children[0] : c);
        // Each unit: the whole text, or each verse line or paragraph.
        std::vector<std::pair<uint32_t, uint32_t>> units;
        if (n.within == QueryUnit::kPoem) {
          // UINT32_MAX serves as an open end, so the last unit needs no text length.
          units.push_back({0, UINT32_MAX});
        } else {
          const std::vector<uint32_t>& starts =
              n.within == QueryUnit::kLine ? text_->line_starts : text_->paragraph_starts;
          for (size_t u = 0; u < starts.size(); ++u)
            units.push_back({starts[u], u + 1 < starts.size() ? starts[u + 1] : UINT32_MAX});
        }
        // The children are evaluated once, before the loop over units, and then only filtered for
        // each line or paragraph.
        std::vector<PlainSpans> pos, neg;
        for (int32_t c : positive) pos.push_back(spans(c));
        for (int32_t c : negative) neg.push_back(spans(c));
        for (const auto& [from, to] : units) {
          auto inside = [&](const PlainSpans& s) {
            // A span has to lie wholly inside the unit. One that crosses a line end counts for
            // neither line, and as a negative it rules neither out.
            PlainSpans in;
            for (const auto& sp : s)
              if (sp.first >= from && sp.second <= to) in.insert(sp);
            return in;
          };
          bool all = true;
          for (const PlainSpans& s : pos) all = all && !inside(s).empty();
          for (const PlainSpans& s : neg) all = all && inside(s).empty();
          if (!all) continue;
          // The result is the positive operands' own spans, not one span covering them all: six
          // hits of one term and four of another make ten. The set merges spans that two operands
          // share.
          for (const PlainSpans& s : pos) {
            const PlainSpans in = inside(s);
            out.insert(in.begin(), in.end());
          }
        }
        return out;
      }
      case QueryOp::kNot: ADD_FAILURE() << "a NOT where none can stand"; return out;
      default: break;
    }
    const QueryNode& left = q_->node(n.children[0]);
    const QueryNode& right = q_->node(n.children[1]);
    if (left.op == QueryOp::kNot || right.op == QueryOp::kNot) {
      // With one side negated, the other side's spans survive where no span of the negated term is
      // related to them. The parser refuses a query with both sides negated.
      const bool keep_left = right.op == QueryOp::kNot;
      const PlainSpans kept = spans(keep_left ? n.children[0] : n.children[1]);
      const PlainSpans others = spans(keep_left ? right.children[0] : left.children[0]);
      for (const auto& x : kept) {
        bool near = false;
        // The arguments keep the order in which the operands were written, so BEFORE still asks
        // the right question when the kept side is the right one.
        for (const auto& y : others) near = near || (keep_left ? related(n, x, y) : related(n, y, x));
        if (!near) out.insert(x);
      }
      return out;
    }
    const PlainSpans xs = spans(n.children[0]), ys = spans(n.children[1]);
    // Each related pair becomes one span from the earlier start to the later end, gathered in full
    // before any is dropped.
    PlainSpans covers;
    for (const auto& x : xs)
      for (const auto& y : ys)
        if (related(n, x, y)) covers.insert({std::min(x.first, y.first), std::max(x.second, y.second)});
    // Keeps only covers that hold no other cover. With left spans [0,1) and [4,5) and a right span
    // [6,7) under NEAR/10, the covers are [0,7) and [4,7), and only [4,7) stays. Without d != c
    // each cover would rule itself out.
    for (const auto& c : covers) {
      bool holds_another = false;
      for (const auto& d : covers)
        holds_another = holds_another || (d != c && d.first >= c.first && d.second <= c.second);
      if (!holds_another) out.insert(c);
    }
    return out;
  }

  const std::vector<PlainText>& texts_;
  const SearchableTextStore& store_;
  // Indexed by unit code; each entry lists the texts holding that code in ascending order.
  std::vector<std::vector<uint32_t>> holding_;
  const Query* q_ = nullptr;
  std::vector<std::vector<std::vector<uint32_t>>> codes_;  // per term, per piece, its codes
  const PlainText* text_ = nullptr;
};

// ---- random queries from the folder's texts ----

enum Shape : int {
  // The order matters twice: kShapeNames is indexed by it, and proximity_op() picks from the five
  // values kNear to kStanza by adding 0 to 4 to kNear.
  kWildcardTerm, kAnd, kOr, kNot, kNear, kBefore, kLine, kLines, kStanza, kWithin, kNegatedProximity, kNested,
  kShapeCount
};
const char* const kShapeNames[kShapeCount] = {"wildcard", "and",    "or",     "not",     "near",      "before",
                                              "line",     "lines/n", "stanza", "within()", "op -term", "nested"};

// Writes query strings out of units that really occur in the texts. draw() first chooses a focus
// text and a centre in it, and the helpers take most phrases from around that point, which gives
// operators on nearby words a chance to match.
class QueryDraw {
 public:
  QueryDraw(const std::vector<PlainText>& texts, const SearchableTextStore& store, uint64_t seed)
      : texts_(texts), store_(store), rng_(seed) {
    // Twelve units leave room for all the helpers: they subtract at most six from a text's length,
    // which would wrap in a shorter one. Texts without units drop out here as well.
    for (uint32_t t = 0; t < texts_.size(); ++t)
      if (texts_[t].codes.size() >= 12) usable_.push_back(t);
  }

  std::u16string draw(Shape shape) {
    focus_ = usable_[pick(usable_.size())];
    centre_ = static_cast<uint32_t>(pick(texts_[focus_].codes.size()));
    switch (shape) {
      case kWildcardTerm: return wildcard_term();
      case kAnd: return leaf() + u" " + leaf() + (coin(3) ? u" " + leaf() : u"");
      case kOr: return leaf() + u" | " + other_leaf() + (coin(3) ? u" | " + other_leaf() : u"");
      // Half the excluded terms come from a random text, the other half from the focus text, where
      // they can really exclude something.
      case kNot: return leaf() + u" -" + (coin(2) ? other_leaf() : leaf());
      case kWithin: return leaf() + u" " + leaf() + (coin(2) ? u" WITHIN(line)" : u" WITHIN(stanza)");
      case kNegatedProximity: {
        // Drawn once, since the choice of side depends on it. This is the only place that writes a
        // negated left operand, and only for a spelled-out BEFORE.
        const std::u16string op = proximity_op();
        if (op.starts_with(u"BEFORE") && coin(2)) return u"-" + leaf() + u" " + op + u" " + leaf();
        return leaf() + u" " + op + u" -" + (coin(2) ? leaf() : other_leaf());
      }
      case kNested: return nested(2 + static_cast<int>(pick(2)));
      default: {
        // Two phrases in text order a few units apart, now and then
        // swapped: most such pairs stand in some relation, not all.
        const auto [first, second] = ordered_pair();
        // BEFORE is swapped one time in five rather than two, because a swapped pair matches only
        // where the phrases also occur the other way round.
        const bool swap = shape != kBefore ? coin(2) : coin(5);
        return (swap ? second : first) + u" " + proximity_op(shape) + u" " + (swap ? first : second);
      }
    }
  }

 private:
  // The distribution includes both ends, hence n - 1. n must be at least 1, as 0 would wrap.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  bool coin(size_t one_in) { return pick(one_in) == 0; }

  std::u16string units(uint32_t text, uint32_t at, uint32_t length) const {
    std::u16string s;
    // Stops at the end of the text, so the result can hold fewer units than asked for.
    for (uint32_t k = at; k < at + length && k < texts_[text].codes.size(); ++k)
      s += store_.unit_of(texts_[text].codes[k]);
    return s;
  }
  // A phrase of 1-3 units near the focus, now and then anywhere in the
  // focus text.
  std::u16string leaf() {
    const size_t size = texts_[focus_].codes.size();
    const uint32_t length = 1 + static_cast<uint32_t>(pick(3));
    uint32_t at;
    if (coin(5)) {
      at = static_cast<uint32_t>(pick(size));
    } else {
      // Gives -12 to 12. It is signed because a centre near the beginning would otherwise wrap
      // below zero before the clamp.
      const int64_t offset = static_cast<int64_t>(pick(25)) - 12;
      at = static_cast<uint32_t>(std::clamp<int64_t>(int64_t{centre_} + offset, 0, static_cast<int64_t>(size) - 1));
    }
    // Moves the start back until the whole phrase fits: in 20 units, a phrase of 3 starting at 19
    // moves to 17.
    at = std::min<uint32_t>(at, static_cast<uint32_t>(size - std::min<size_t>(size, length)));
    if (coin(8)) return wildcard_at(focus_, at);
    return units(focus_, at, length);
  }
  std::pair<std::u16string, std::u16string> ordered_pair() {
    const size_t size = texts_[focus_].codes.size();
    const uint32_t a_length = 1 + static_cast<uint32_t>(pick(2)), b_length = 1 + static_cast<uint32_t>(pick(2));
    // Leaves room for both phrases after a. The limit on b below therefore never pushes it back
    // into the first phrase, and the two don't overlap.
    const uint32_t a = std::min<uint32_t>(centre_, static_cast<uint32_t>(size - a_length - b_length));
    // The second phrase starts 0 to 7 units after the first one ends, so small distances in the
    // operator accept some pairs and refuse others.
    const uint32_t b = std::min<uint32_t>(a + a_length + static_cast<uint32_t>(pick(8)),
                                          static_cast<uint32_t>(size - b_length));
    return {units(focus_, a, a_length), units(focus_, b, b_length)};
  }
  std::u16string other_leaf() {
    const uint32_t text = usable_[pick(usable_.size())];
    const uint32_t length = 1 + static_cast<uint32_t>(pick(3));
    return units(text, static_cast<uint32_t>(pick(texts_[text].codes.size() - length)), length);
  }
  // 3-6 units with one or two inner ones written as "?" or "*" (a star
  // taking one or more units, or none).
  std::u16string wildcard_at(uint32_t text, uint32_t at) {
    const uint32_t length = 3 + static_cast<uint32_t>(pick(4));
    at = std::min<uint32_t>(at, static_cast<uint32_t>(texts_[text].codes.size() - length));
    // The first and last units are written as they are, because the parser refuses a wildcard at a
    // term's edge.
    std::u16string s = units(text, at, 1);
    for (uint32_t k = 1; k + 1 < length; ++k) {
      if (coin(3)) s += u'?';
      else if (coin(4)) {
        s += u'*';
        // The star stands for this unit alone or for the next one too. With four units 甲乙丙丁, a
        // star at 乙 that also skips 丙 gives 甲*丁; the last unit is added after the loop in either
        // case.
        k += static_cast<uint32_t>(pick(2));
      } else
        s += units(text, at + k, 1);
    }
    s += units(text, at + length - 1, 1);
    // A term needs no more than the parser allows.
    size_t wildcards = std::count(s.begin(), s.end(), u'?') + std::count(s.begin(), s.end(), u'*');
    // There are at most four inner units, so this trims only if the limit is lower. A pattern that
    // loses a wildcard may no longer fit the stretch it came from.
    while (wildcards > kMaxWildcards) {
      s.erase(s.find_last_of(u"?*"), 1);
      --wildcards;
    }
    return s;
  }
  std::u16string wildcard_term() { return wildcard_at(focus_, centre_); }

  static std::u16string decimal(size_t n) { return from_utf8(std::to_string(n)); }
  std::u16string proximity_op(int shape = -1) {
    // A negative shape asks for any of the five proximity operators.
    if (shape < 0) shape = kNear + static_cast<int>(pick(5));
    switch (shape) {
      case kNear: return u"NEAR/" + decimal(1 + pick(12));
      // A star with blanks around it is the other way to write BEFORE, with a distance of 30.
      // Distances start at 1 because the parser refuses 0.
      case kBefore: return coin(6) ? std::u16string(u"*") : u"BEFORE/" + decimal(1 + pick(12));
      case kLine: return u"LINE";
      case kLines: return u"LINES/" + decimal(1 + pick(4));
      default: return u"STANZA";
    }
  }
  std::u16string nested(int depth) {
    // A branch ends at depth 0, or earlier one time in four, so the two sides of a tree differ in
    // depth.
    if (depth == 0 || coin(4)) return leaf();
    // Brackets around each operand make the drawn nesting the parsed one, whatever the operators'
    // precedence. Every case below keeps a positive operand, which the parser requires.
    auto group = [&] { return joined(u"(", nested(depth - 1), u")"); };
    switch (pick(5)) {
      case 0: return joined(group(), u" ", group(), coin(3) ? joined(u" -", group()) : std::u16string());
      case 1: return joined(group(), u" | ", group());
      // The unit goes inside a further pair of brackets because WITHIN has to come last in its
      // group.
      case 2: return joined(u"(", group(), u" ", group(), coin(2) ? u" WITHIN(line))" : u" WITHIN(stanza))");
      case 3: return joined(group(), u" ", proximity_op(), u" -", group());
      default: return joined(group(), u" ", proximity_op(), u" ", group());
    }
  }

  const std::vector<PlainText>& texts_;
  const SearchableTextStore& store_;
  std::mt19937_64 rng_;
  std::vector<uint32_t> usable_;
  // Set at the start of draw() and read by the helpers, so all phrases drawn around the focus
  // share one place.
  uint32_t focus_ = 0, centre_ = 0;
};

// ---- the test ----

class SampleQueryOracleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without the sample data shared_ stays null, and SetUp() skips each test on that.
    if (!std::filesystem::exists(kData + "/Veltar.sdc")) return;
    shared_ = new Shared;
    const std::string catalogue = kData + "/Veltar.sdc";
    ASSERT_TRUE(shared_->catalogue.open(catalogue));
    const std::string posting = index_posting_file(catalogue, "");
    ASSERT_EQ(shared_->index.open(index_word_file(catalogue, ""), posting), IndexStatus::Ok);
    ASSERT_EQ(open_searchable_text_store(shared_->store, shared_->index, posting), SearchableTextStore::OpenResult::kOk);
    // Every text is copied, even one without units, so that a position in texts is also the text's
    // number in the index results.
    for (uint32_t t = 0; t < shared_->store.text_count(); ++t) {
      PlainText text;
      const std::optional<UnitCodes> units = shared_->store.units(t);
      const std::optional<TextBoundaries> bounds = shared_->store.boundaries(t);
      ASSERT_TRUE(units && bounds);
      for (size_t p = 0; p < units->size(); ++p) text.codes.push_back((*units)[p]);
      text.line_starts = bounds->line_starts;
      text.paragraph_starts = bounds->paragraph_starts;
      shared_->texts.push_back(std::move(text));
    }
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  void SetUp() override {
    if (!shared_) GTEST_SKIP() << "no sample data at " << kData;
  }

  // Reads the text through the catalogue and not the store, so the finder works on the real text.
  // Each one is kept after the first use, and the returned reference stays valid because a map
  // doesn't move its entries.
  const SearchableText& searchable(uint32_t t) {
    auto it = shared_->searchable.find(t);
    if (it == shared_->searchable.end())
      it = shared_->searchable.emplace(t, SearchableText(shared_->reader.text(static_cast<int>(t)))).first;
    return it->second;
  }

  struct Shared {
    DDir catalogue;
    TextIndex index;
    SearchableTextStore store;
    std::vector<PlainText> texts;
    // Has to follow catalogue, which it is built from.
    LineTextReader reader{catalogue};
    std::map<uint32_t, SearchableText> searchable;
  };
  static Shared* shared_;
};
SampleQueryOracleTest::Shared* SampleQueryOracleTest::shared_ = nullptr;

std::map<uint32_t, PlainSpans> as_plain(const QueryResult& r) {
  std::map<uint32_t, PlainSpans> out;
  // The spans of text k run from span_at[k] up to span_at[k + 1], so span_at holds one entry more
  // than texts. A set would hide a span reported twice; the test's check of hit_count catches
  // that.
  for (size_t k = 0; k < r.texts.size(); ++k)
    for (uint32_t s = r.span_at[k]; s < r.span_at[k + 1]; ++s) out[r.texts[k]].insert({r.spans[s].start, r.spans[s].end});
  return out;
}

std::string described(const std::map<uint32_t, PlainSpans>& m) {
  std::string s;
  size_t shown = 0;
  for (const auto& [t, spans] : m) {
    if (++shown > 6) return s.append(" ...");
    s.append(" ").append(std::to_string(t)).append(":");
    // Spans are printed as start and length: [3,5) appears as 3+2.
    for (const auto& [b, e] : spans) s.append(" ").append(std::to_string(b)).append("+").append(std::to_string(e - b));
  }
  return s;
}

TEST_F(SampleQueryOracleTest, RandomQueries_IndexSearchFinderAndOracleAgree) {
  const char* fixed = std::getenv("CORVEL_QUERY_SEED");
  const uint64_t seed = fixed ? std::strtoull(fixed, nullptr, 10)
                              : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::cout << "seed " << seed << " (CORVEL_QUERY_SEED=" << seed << " repeats it)\n";
  RecordProperty("seed", std::to_string(seed));
  Shared& s = *shared_;
  Oracle oracle(s.texts, s.store);
  QueryDraw draw(s.texts, s.store, seed);
  // A generator of its own, so that choosing texts for the finder doesn't change which queries a
  // seed gives.
  std::mt19937_64 others(seed ^ 0x5eed);
  // One source knows only the store and the other only the catalogue, so neither can fall back on
  // the other unnoticed.
  StoreOrTextBoundaries from_store(&s.store, nullptr), from_texts(nullptr, &s.catalogue);

  struct Tally {
    size_t queries = 0, with_hits = 0, texts = 0, spans = 0;
  };
  std::vector<Tally> tally(kShapeCount);
  size_t finder_texts = 0, variants = 0;
  for (size_t k = 0; k < kQueries; ++k) {
    const Shape shape = static_cast<Shape>(k % kShapeCount);
    const std::u16string typed = draw.draw(shape);
    SCOPED_TRACE(to_utf8(typed) + " (" + kShapeNames[shape] + ", query " + std::to_string(k) + ")");
    const ParsedQuery parsed = parse_query(typed);
    // Every drawn query has to parse, which binds QueryDraw to the parser's limits on wildcards,
    // distances and negation.
    ASSERT_TRUE(parsed.query) << to_utf8(parsed.error.message) << " at " << parsed.error.position;
    const Query& q = *parsed.query;

    const std::map<uint32_t, PlainSpans> want = oracle.evaluate(q);
    QuerySearchOptions options;
    options.boundaries = &from_store;
    options.units = &s.store;
    const QueryResult got = search_query(s.index, q, options);
    ASSERT_TRUE(got.ok()) << to_utf8(got.refusal);
    const std::map<uint32_t, PlainSpans> found = as_plain(got);
    ASSERT_EQ(found, want) << "index:" << described(found) << "\noracle:" << described(want);
    int64_t hits = 0;
    // A hit is a distinct span, so the expected count is the sum of the set sizes.
    for (const auto& [t, spans] : want) hits += static_cast<int64_t>(spans.size());
    ASSERT_EQ(got.hit_count, hits);
    // Asked for no spans, as the search bar asks (a query of phrases over
    // whole texts is then decided on counts): the same texts and hits.
    QuerySearchOptions counted = options;
    counted.keep_spans = false;
    const QueryResult counts = search_query(s.index, q, counted);
    ASSERT_TRUE(counts.ok());
    ASSERT_EQ(counts.texts, got.texts) << "without spans";
    ASSERT_EQ(counts.hits, got.hits) << "without spans";

    // The finder, in the texts themselves: those with hits (a few dozen at
    // most) and a few without.
    const QueryHitFinder finder(q);
    size_t checked = 0;
    for (const auto& [t, spans] : want) {
      if (++checked > 30) break;
      PlainSpans shown;
      for (const Span& sp : finder.spans(searchable(t))) shown.insert({sp.start, sp.end});
      ASSERT_EQ(shown, spans) << "finder, text " << t;
      ++finder_texts;
    }
    for (int j = 0; j < 3; ++j) {
      // (A line without a text of its own, a heading, reads as its first
      // child's text: only texts the index holds are compared.)
      const uint32_t t = static_cast<uint32_t>(others() % s.texts.size());
      // A text with hits or without units is passed over and not redrawn, so a round may compare
      // fewer than three.
      if (want.count(t) || s.texts[t].codes.empty()) continue;
      ASSERT_TRUE(finder.spans(searchable(t)).empty()) << "finder, text " << t;
    }

    // Side data may speed an answer up, never change it.
    if (k % 5 == 0) {
      // Every fifth query is run again. As 5 and 12 have no common factor, all shapes get their
      // turn.
      QuerySearchOptions plain = options;
      plain.use_side_data = false;
      plain.boundaries = &from_texts;
      plain.units = nullptr;
      const QueryResult again = search_query(s.index, q, plain);
      ASSERT_TRUE(again.ok());
      ASSERT_EQ(as_plain(again), want) << "without the pair file and the store";
      ++variants;
    }

    Tally& t = tally[shape];
    ++t.queries;
    t.with_hits += !want.empty();
    // Counts texts per query, so one text found by several queries is counted each time.
    t.texts += want.size();
    t.spans += static_cast<size_t>(hits);
  }
  Tally all;
  std::cout << "class      queries  with hits   texts    spans\n";
  for (int c = 0; c < kShapeCount; ++c) {
    const Tally& t = tally[c];
    std::printf("%-10s %7zu %10zu %7zu %8zu\n", kShapeNames[c], t.queries, t.with_hits, t.texts, t.spans);
    all.queries += t.queries;
    all.with_hits += t.with_hits;
    all.texts += t.texts;
    all.spans += t.spans;
  }
  std::printf("%-10s %7zu %10zu %7zu %8zu\n", "all", all.queries, all.with_hits, all.texts, all.spans);
  std::printf("finder checked in %zu texts; %zu queries again without the pair file and the store\n", finder_texts,
              variants);
  // A draw that finds next to nothing would prove nothing.
  EXPECT_GT(all.with_hits, kQueries / 2);
}

}  // namespace
}  // namespace corvel
