#include "query/query_search.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "corpus/index/text_index.h"
#include "text/index_unit.h"

namespace corvel {
namespace {

TextScope scope_of(const std::vector<uint32_t>& ids) {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  for (uint32_t id : ids) {
    if (!ranges.empty() && ranges.back().second == id) ++ranges.back().second;
    else ranges.push_back({id, id + 1});
  }
  return TextScope::of_ranges(std::move(ranges));
}

// The first position at or after `from` in ids whose value is >= id
// (galloping: the callers walk ascending ids).
size_t seek(const std::vector<uint32_t>& ids, size_t from, uint32_t id) {
  size_t step = 1, hi = from;
  while (hi < ids.size() && ids[hi] < id) {
    from = hi + 1;
    hi += step;
    step *= 2;
  }
  hi = std::min(hi, ids.size());
  return static_cast<size_t>(std::lower_bound(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                              ids.begin() + static_cast<std::ptrdiff_t>(hi), id) -
                             ids.begin());
}

// What one term was found as: its texts, with the ends of a plain phrase's
// occurrences (as the phrase search gives them) or the occurrences of a
// term with wildcards.
struct TermHits {
  bool searched = false;
  std::vector<uint32_t> ids;
  std::vector<std::span<const uint32_t>> ends;  // a phrase: per text the last units of its occurrences
  std::vector<Spans> occurrences;               // wildcards: per text
  std::vector<PostingList> lists;               // keeps `ends` alive
};

class Engine {
 public:
  Engine(TextIndex& index, const Query& query, const QuerySearchOptions& options)
      : index_(index), q_(query), o_(options), terms_(query.terms.size()), negated_(query.negated_terms()),
        costs_(query.terms.size()) {
    if (o_.units && (!o_.units->is_open() || o_.units->damaged())) o_units_ = nullptr;
    else o_units_ = o_.units;
  }

  QueryResult run() {
    QueryResult out;
    if (q_.empty()) return out;
    if (q_.needs_boundaries() && !o_.boundaries) {
      out.refusal = boundaries_refusal();
      return out;
    }
    std::vector<uint32_t> candidates = texts_of(q_.root, nullptr);
    // What the plan has not searched yet (NOT terms, and terms past an
    // operand that left nothing), within the candidates only.
    for (size_t t = 0; t < terms_.size() && !failed_; ++t)
      if (!terms_[t].searched) search_term(static_cast<int32_t>(t), &candidates);
    if (failed_) {
      out.status = status_;
      return out;
    }
    decide(candidates, out);
    return out;
  }

 private:
  // An estimate of what a node's search reads, for ordering: a term's
  // bytes (a term with wildcards, its cheapest piece's), 0 when known
  // absent; a conjunction's cheapest operand; a choice's sum.
  uint64_t cost(int32_t k) {
    const QueryNode& n = q_.node(k);
    switch (n.op) {
      case QueryOp::kTerm: return term_cost(n.term);
      case QueryOp::kOr: {
        uint64_t sum = 0;
        for (int32_t c : n.children) sum = std::min(UINT64_MAX / 2, sum + cost(c));
        return sum;
      }
      case QueryOp::kNot: return UINT64_MAX;
      default: {
        uint64_t least = UINT64_MAX;
        for (int32_t c : n.children)
          if (q_.node(c).op != QueryOp::kNot) least = std::min(least, cost(c));
        return least;
      }
    }
  }

  // A term's estimate (a term with wildcards: its cheapest piece's),
  // worked out once.
  uint64_t term_cost(int32_t t) {
    std::optional<uint64_t>& cost = costs_[static_cast<size_t>(t)];
    if (!cost) {
      uint64_t least = UINT64_MAX;
      for (const TermPiece& p : q_.terms[static_cast<size_t>(t)].pieces) {
        const PhraseCost c = index_.estimate(p.units);
        least = std::min(least, c.absent ? 0 : c.bytes);
      }
      cost = least;
    }
    return *cost;
  }

  // Whether finding the term in the candidates' units reads less than its
  // search would: a unit compared costs about what a byte of a posting list
  // read and matched does twice over, and a search has a cost of its own.
  bool cheaper_in_store(int32_t t, const std::vector<uint32_t>& scope) {
    if (!o_units_) return false;
    // A search narrowed to a few candidates reads little of its lists (the
    // pair file's skip data) but costs a few microseconds to set up; the
    // store is cheaper for about as many units as that.
    constexpr uint64_t kStoreUnits = 2048;
    uint64_t units = 0;
    const uint64_t limit = std::min<uint64_t>(kStoreUnits, term_cost(t) / 2 + 256);
    for (uint32_t id : scope) {
      units += o_units_->length(id);
      if (units > limit) return false;
    }
    return true;
  }

  // The term's occurrences in each candidate, by comparing the store's
  // units; false (nothing recorded) when the store cannot answer for one of
  // them, or has no code for a unit of the term (then the term occurs
  // nowhere: recorded as found in no text).
  bool search_in_store(int32_t t, const std::vector<uint32_t>& scope) {
    const QueryTerm& term = q_.terms[static_cast<size_t>(t)];
    TermHits& hits = terms_[static_cast<size_t>(t)];
    std::vector<std::vector<uint32_t>> codes(term.pieces.size());
    for (size_t p = 0; p < term.pieces.size(); ++p)
      for (const std::u16string& unit : unit_strings(term.pieces[p].units)) {
        const std::optional<uint32_t> code = o_units_->code_of(unit);
        if (!code) return true;  // in no text
        codes[p].push_back(*code);
      }
    std::vector<std::vector<uint32_t>> starts(term.pieces.size());
    std::vector<std::span<const uint32_t>> views(term.pieces.size());
    Spans found;
    uint64_t compared = 0;
    for (uint32_t id : scope) {
      const std::optional<UnitCodes> units = o_units_->units(id);
      if (!units) {
        hits.ids.clear();
        hits.occurrences.clear();
        return false;
      }
      compared += units->size();
      for (size_t p = 0; p < codes.size(); ++p) {
        starts[p].clear();
        if (!units->narrow().empty()) find_codes(units->narrow(), codes[p], starts[p]);
        else find_codes(units->wide(), codes[p], starts[p]);
        views[p] = starts[p];
      }
      term_occurrences(term, views, found);
      if (found.empty()) continue;
      hits.ids.push_back(id);
      hits.occurrences.push_back(found);
    }
    if (o_.explain) {
      QueryStep step;
      step.phrase = term.shown;
      step.term = t;
      step.negated = negated_[static_cast<size_t>(t)];
      step.scope = scope.size();
      step.texts = hits.ids.size();
      step.cost = index_.estimate(term.pieces.front().units);
      step.in_store = true;
      step.store_units = compared;
      o_.explain->steps.push_back(std::move(step));
    }
    return true;
  }

  template <typename Code>
  static void find_codes(std::span<const Code> units, const std::vector<uint32_t>& piece, std::vector<uint32_t>& out) {
    const size_t n = piece.size();
    if (units.size() < n) return;
    const Code first = static_cast<Code>(piece[0]);
    for (size_t p = 0; p + n <= units.size(); ++p) {
      if (units[p] != first) continue;
      size_t k = 1;
      while (k < n && units[p + k] == piece[k]) ++k;
      if (k == n) out.push_back(static_cast<uint32_t>(p));
    }
  }

  // The texts that may match the node, within `scope` (none: every text
  // the caller's scope allows): exactly the texts of a term; for the
  // others a superset that the positions then decide.
  std::vector<uint32_t> texts_of(int32_t k, const std::vector<uint32_t>* scope) {
    if (failed_) return {};
    const QueryNode& n = q_.node(k);
    switch (n.op) {
      case QueryOp::kTerm:
        search_term(n.term, scope);
        return terms_[static_cast<size_t>(n.term)].ids;
      case QueryOp::kOr: {
        std::vector<uint32_t> all, found, both;
        for (int32_t c : n.children) {
          found = texts_of(c, scope);
          both.clear();
          std::set_union(all.begin(), all.end(), found.begin(), found.end(), std::back_inserter(both));
          all.swap(both);
        }
        return all;
      }
      case QueryOp::kNot: return {};
      default: {
        // A conjunction or a proximity operator: its positive operands,
        // cheapest first, each narrowed to what the ones before found.
        std::vector<std::pair<uint64_t, int32_t>> positive;
        for (int32_t c : n.children)
          if (q_.node(c).op != QueryOp::kNot) positive.push_back({cost(c), c});
        std::stable_sort(positive.begin(), positive.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < positive.size(); ++i) {
          // Each search is narrowed to the one before, so its texts are
          // already the intersection.
          ids = texts_of(positive[i].second, i == 0 ? scope : &ids);
          if (ids.empty()) break;
        }
        return ids;
      }
    }
  }

  // One phrase search, narrowed to `scope` when there is one.
  const PostingList* phrase(const std::u16string& units, int32_t term, const std::vector<uint32_t>* scope,
                            TermHits& into) {
    TextScope narrowed;
    SearchOptions so;
    so.scope = o_.scope;
    if (scope) {
      narrowed = scope_of(*scope);
      so.scope = &narrowed;
    }
    so.use_side_data = o_.use_side_data;
    QueryStep* step = nullptr;
    if (o_.explain) {
      o_.explain->steps.emplace_back();
      step = &o_.explain->steps.back();
      step->phrase = units;
      step->term = term;
      step->negated = negated_[static_cast<size_t>(term)];
      if (scope) step->scope = scope->size();
      step->cost = index_.estimate(units);
      so.explain = &step->explain;
    }
    std::optional<PostingList> list = index_.search(units, so);
    if (!list) {
      failed_ = true;
      status_ = index_.status() == IndexStatus::Ok ? IndexStatus::Corrupt : index_.status();
      return nullptr;
    }
    if (step) step->texts = list->text_count();
    into.lists.push_back(std::move(*list));
    return &into.lists.back();
  }

  void search_term(int32_t t, const std::vector<uint32_t>* scope) {
    TermHits& hits = terms_[static_cast<size_t>(t)];
    if (hits.searched) return;
    hits.searched = true;
    if (scope && scope->empty()) return;
    if (scope && cheaper_in_store(t, *scope) && search_in_store(t, *scope)) return;
    const QueryTerm& term = q_.terms[static_cast<size_t>(t)];
    hits.lists.reserve(term.pieces.size());
    if (!term.wildcard()) {
      const PostingList* list = phrase(term.phrase(), t, scope, hits);
      if (!list) return;
      hits.ids.reserve(list->text_count());
      hits.ends.reserve(list->text_count());
      for (const PostingList::Entry e : *list) {
        hits.ids.push_back(e.text_id);
        hits.ends.push_back(e.positions);
      }
      return;
    }
    // The pieces, cheapest first, each narrowed to the texts of those
    // before; then joined on positions in the texts that hold them all.
    std::vector<size_t> order(term.pieces.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::vector<uint64_t> costs;
    for (const TermPiece& p : term.pieces) {
      const PhraseCost c = index_.estimate(p.units);
      costs.push_back(c.absent ? 0 : c.bytes);
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return costs[a] < costs[b]; });
    std::vector<const PostingList*> lists(term.pieces.size());
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < order.size(); ++i) {
      const PostingList* list = phrase(term.pieces[order[i]].units, t, i == 0 ? scope : &ids, hits);
      if (!list) return;
      lists[order[i]] = list;
      ids.clear();
      for (const PostingList::Entry e : *list) ids.push_back(e.text_id);
      if (ids.empty()) return;
    }
    // Each piece's entries walked alongside the ids (all of them hold
    // every id: each list was narrowed to the ones before).
    std::vector<PostingList::Iterator> at;
    for (const PostingList* l : lists) at.push_back(l->begin());
    std::vector<std::vector<uint32_t>> starts(term.pieces.size());
    std::vector<std::span<const uint32_t>> views(term.pieces.size());
    Spans found;
    for (uint32_t id : ids) {
      for (size_t p = 0; p < lists.size(); ++p) {
        while ((*at[p]).text_id < id) ++at[p];
        const std::span<const uint32_t> ends = (*at[p]).positions;
        const uint32_t back = term.pieces[p].unit_count - 1;
        starts[p].clear();
        for (uint32_t e : ends) starts[p].push_back(e - back);
        views[p] = starts[p];
      }
      term_occurrences(term, views, found);
      if (found.empty()) continue;
      hits.ids.push_back(id);
      hits.occurrences.push_back(found);
    }
  }

  // Whether the query is only phrases, choices and NOTs over whole texts.
  // Then a text's spans are the occurrences of the positive phrases of the
  // operands that hold there, and their number needs no positions: a
  // phrase's occurrences are spans of their own, which no other phrase
  // shares (two phrases with a common span are one phrase).
  bool whole_text_boolean() const {
    for (const QueryNode& n : q_.nodes) {
      if (n.op == QueryOp::kTerm && q_.term_of(n).wildcard()) return false;
      if (n.op != QueryOp::kTerm && n.op != QueryOp::kOr && n.op != QueryOp::kNot &&
          !(n.op == QueryOp::kAnd && n.within == QueryUnit::kPoem))
        return false;
    }
    return q_.terms.size() <= 64;
  }

  // The distinct phrases a whole-text boolean node's spans come from in a
  // text, one bit each (phrase_bit_); 0 when the node does not hold there.
  // count: each term's occurrences in the text.
  uint64_t phrases_holding(int32_t k, const std::vector<uint32_t>& count) const {
    const QueryNode& n = q_.node(k);
    switch (n.op) {
      case QueryOp::kTerm: return count[static_cast<size_t>(n.term)] ? phrase_bit_[static_cast<size_t>(n.term)] : 0;
      case QueryOp::kOr: {
        uint64_t bits = 0;
        for (int32_t c : n.children) bits |= phrases_holding(c, count);
        return bits;
      }
      case QueryOp::kAnd: {
        uint64_t bits = 0;
        for (int32_t c : n.children) {
          const QueryNode& operand = q_.node(c);
          if (operand.op == QueryOp::kNot) {
            if (phrases_holding(operand.children[0], count) != 0) return 0;
            continue;
          }
          const uint64_t held = phrases_holding(c, count);
          if (held == 0) return 0;
          bits |= held;
        }
        return bits;
      }
      default: return 0;  // not in a whole-text boolean query
    }
  }

  // Each text's hits from its terms' numbers of occurrences alone.
  void decide_by_counts(const std::vector<uint32_t>& candidates, QueryResult& out) {
    // One bit per distinct phrase; the terms of one phrase share it.
    phrase_bit_.assign(q_.terms.size(), 0);
    std::vector<size_t> slot_of(q_.terms.size());
    size_t slots = 0;
    for (size_t t = 0; t < q_.terms.size(); ++t) {
      slot_of[t] = slots;
      for (size_t u = 0; u < t; ++u)
        if (q_.terms[u].phrase() == q_.terms[t].phrase()) {
          slot_of[t] = slot_of[u];
          break;
        }
      if (slot_of[t] == slots) ++slots;
      phrase_bit_[t] = uint64_t{1} << slot_of[t];
    }
    if (o_.explain) o_.explain->candidates = candidates.size();
    std::vector<uint32_t> count(terms_.size(), 0), slot_count(slots, 0);
    std::vector<size_t> cursor(terms_.size(), 0);
    for (uint32_t id : candidates) {
      std::fill(slot_count.begin(), slot_count.end(), 0);
      for (size_t t = 0; t < terms_.size(); ++t) {
        const TermHits& hits = terms_[t];
        count[t] = 0;
        cursor[t] = seek(hits.ids, cursor[t], id);
        if (cursor[t] >= hits.ids.size() || hits.ids[cursor[t]] != id) continue;
        count[t] = static_cast<uint32_t>(hits.occurrences.empty() ? hits.ends[cursor[t]].size()
                                                                  : hits.occurrences[cursor[t]].size());
        slot_count[slot_of[t]] = std::max(slot_count[slot_of[t]], count[t]);
      }
      const uint64_t held = phrases_holding(q_.root, count);
      if (held == 0) continue;
      uint32_t spans = 0;
      for (size_t slot = 0; slot < slots; ++slot)
        if (held & (uint64_t{1} << slot)) spans += slot_count[slot];
      out.texts.push_back(id);
      out.hits.push_back(spans);
      out.hit_count += spans;
    }
  }

  // Decides every candidate on positions (or, where the query asks for no
  // spans kept and none are needed, on counts).
  void decide(const std::vector<uint32_t>& candidates, QueryResult& out) {
    if (!o_.keep_spans && whole_text_boolean()) {
      decide_by_counts(candidates, out);
      return;
    }
    const bool needs_bounds = q_.needs_boundaries();
    std::vector<Spans> occurrences(terms_.size());
    std::vector<size_t> cursor(terms_.size(), 0);
    SpanEvaluator evaluator(q_);
    if (o_.explain) {
      o_.explain->candidates = candidates.size();
      if (needs_bounds) o_.explain->boundaries_from = o_.boundaries->describe();
    }
    out.span_at.push_back(0);
    for (uint32_t id : candidates) {
      for (size_t t = 0; t < terms_.size(); ++t) {
        TermHits& hits = terms_[t];
        Spans& occ = occurrences[t];
        occ.clear();
        cursor[t] = seek(hits.ids, cursor[t], id);
        if (cursor[t] >= hits.ids.size() || hits.ids[cursor[t]] != id) continue;
        if (!hits.occurrences.empty()) {
          occ = hits.occurrences[cursor[t]];
          continue;
        }
        // (A term found in the store keeps its occurrences as a term with
        // wildcards does.)
        const uint32_t back = q_.terms[t].pieces[0].unit_count - 1;
        for (uint32_t e : hits.ends[cursor[t]]) occ.push_back({e - back, e + 1});
      }
      std::optional<TextBoundaries> bounds;
      if (needs_bounds) {
        bounds = o_.boundaries->boundaries(id);
        if (!bounds) {
          out = QueryResult();
          out.refusal = boundaries_refusal();
          return;
        }
        if (o_.explain) ++o_.explain->boundary_texts;
      }
      UnitBounds unit_bounds;
      if (bounds) unit_bounds = {bounds->line_starts, bounds->paragraph_starts};
      const Spans spans = evaluator.evaluate(occurrences, unit_bounds);
      if (spans.empty()) continue;
      out.texts.push_back(id);
      out.hits.push_back(static_cast<uint32_t>(spans.size()));
      out.hit_count += static_cast<int64_t>(spans.size());
      if (o_.keep_spans) {
        out.spans.insert(out.spans.end(), spans.begin(), spans.end());
        out.span_at.push_back(static_cast<uint32_t>(out.spans.size()));
      }
    }
    if (!o_.keep_spans) out.span_at.clear();
  }

  TextIndex& index_;
  const Query& q_;
  const QuerySearchOptions& o_;
  std::vector<TermHits> terms_;
  std::vector<bool> negated_;
  std::vector<std::optional<uint64_t>> costs_;
  std::vector<uint64_t> phrase_bit_;  // decide_by_counts: each term's phrase's bit
  const SearchableTextStore* o_units_ = nullptr;
  bool failed_ = false;
  IndexStatus status_ = IndexStatus::Ok;
};

}  // namespace

uint64_t QueryExplain::estimated_bytes() const {
  uint64_t n = 0;
  for (const QueryStep& s : steps) n += s.explain.estimated_bytes;
  return n;
}

uint64_t QueryExplain::read_bytes() const {
  uint64_t n = 0;
  for (const QueryStep& s : steps) n += s.explain.read_bytes;
  return n;
}

std::u16string boundaries_refusal() {
  return u"LINE、LINES、STANZA 與 WITHIN(line/stanza) 要知道每篇的句與段：這次讀不到（沒有可檢索文字庫，"
         u"也讀不到原文），不檢索";
}

QueryResult search_query(TextIndex& index, const Query& query, const QuerySearchOptions& options) {
  try {
    return Engine(index, query, options).run();
  } catch (const std::bad_alloc&) {
    QueryResult out;
    out.status = IndexStatus::OutOfMemory;
    return out;
  }
}

}  // namespace corvel
