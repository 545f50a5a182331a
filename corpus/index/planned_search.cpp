// The planned phrase search: with a pair file, a phrase of two units or
// more is matched on the lists of its pairs and triples alone. The rarest
// list drives; each other list the phrase still needs is checked only for
// the texts still in question, by its skip records when that reads less
// than the whole list, and the checks stop once no text is left.
//
// What the pair file says is checked by the pair file before it is used,
// and every list is decoded within its bounds and must end where its
// entries say. Anything that does not hold makes the plan give up, and the
// caller answers from the units' lists as if there were no pair file.
#include <algorithm>
#include <bit>
#include <limits>
#include <unordered_map>

#include "text/index_unit.h"
#include "corpus/index/text_index.h"

namespace corvel {
namespace {

// What the plan weighs, in list entries decoded: a text looked up by its
// skip records costs a search of them and, on average, half a block of
// entries decoded, about this many entries in all.
constexpr uint64_t kCandidateCost = 12;

// Keeps, of the `count` ends at `ends`, those e with e - s among the
// positions for every shift s, appending them to out.
void keep_ends(const uint32_t* ends, size_t count, std::span<const uint32_t> positions,
               std::span<const uint32_t> shifts, std::vector<uint32_t>& out) {
  const size_t base = out.size();
  out.insert(out.end(), ends, ends + count);
  for (const uint32_t s : shifts) {
    size_t q = 0, kept = base;
    for (size_t i = base; i < out.size(); ++i) {
      const uint32_t e = out[i];
      if (e < s) continue;
      while (q < positions.size() && positions[q] < e - s) ++q;
      if (q < positions.size() && positions[q] == e - s) out[kept++] = e;
    }
    out.resize(kept);
    if (kept == base) return;
  }
}

}  // namespace

// One list the plan may match on: a pair's or a triple's, with the
// distance from each of its places in the phrase to the phrase's last
// unit (a phrase ending at e has the gram ending at e - shift).
struct TextIndex::PlanTerm {
  uint32_t length = 2;     // its units
  size_t first_place = 0;  // where it first stands in the phrase (in units)
  PairIndex::Gram gram;
  GramList list;
  std::vector<uint32_t> shifts;  // ascending
};

// What a search plans with, kept by each thread from one search to the
// next: a search of a few microseconds would otherwise spend a good part
// of them allocating.
struct TextIndex::PlanScratch {
  std::vector<UnitSpan> spans;
  std::vector<uint32_t> codes;
  std::vector<PairIndex::Gram> pairs, triples;
  std::vector<uint8_t> has_triple, met;
  std::vector<PlanTerm> terms;  // the first term_count in use
  size_t term_count = 0;
  std::unordered_map<uint64_t, size_t> term_of;  // for long phrases
  std::vector<size_t> pair_term, triple_term, how, from, checks;
  std::vector<uint64_t> cost;
  std::vector<uint32_t> positions, ends;
  PlanSet found, next;
};

TextIndex::PlanScratch& TextIndex::plan_scratch() {
  thread_local PlanScratch scratch;
  return scratch;
}

const TextIndex::PlanSet& TextIndex::plan_found(const PlanScratch& scratch) { return scratch.found; }

std::optional<bool> TextIndex::planned_match(std::u16string_view query, const SearchOptions& options,
                                             bool counts_only, PlanScratch& x) {
  if constexpr (std::endian::native != std::endian::little) return std::nullopt;
  // A file cut short in place reads as zeros from there on: not used.
  if (pairs_.changed_underneath()) {
    pairs_.mark_damaged();
    return std::nullopt;
  }
  x.spans.clear();
  for_each_unit(query, [&](size_t begin, size_t length) { x.spans.push_back({begin, length}); });
  const std::vector<UnitSpan>& spans = x.spans;
  const size_t n = spans.size();
  if (n < 2) return std::nullopt;
  PhraseExplain* explain = options.explain;
  // A phrase found absent here is answered by the plan too, reading no list.
  if (explain) explain->planned = true;
  PlanSet& found = x.found;
  found.clear();

  x.codes.resize(n);
  for (size_t j = 0; j < n; ++j) {
    const std::optional<uint32_t> c = code_of(query.substr(spans[j].begin, spans[j].length));
    if (!c) return true;  // a unit not indexed: no phrase
    x.codes[j] = *c;
  }
  // Every pair that occurs has a list, and so has every triple of two
  // frequent pairs whose triples the file keeps: one missing is a phrase
  // that occurs nowhere, known without reading a list.
  const size_t triple_places = n >= 3 ? n - 2 : 0;
  x.pairs.resize(n - 1);
  x.triples.resize(triple_places);
  x.has_triple.assign(triple_places, 0);
  for (size_t j = 0; j + 1 < n; ++j) {
    const PairIndex::Find f = pairs_.pair(x.codes[j], x.codes[j + 1], x.pairs[j]);
    if (f == PairIndex::Find::Unknown) return std::nullopt;
    if (f == PairIndex::Find::Absent) return true;
  }
  for (size_t j = 0; j < triple_places; ++j) {
    const PairIndex::Find f = pairs_.triple(x.pairs[j], x.pairs[j + 1].texts, x.codes[j + 2], x.triples[j]);
    if (f == PairIndex::Find::Absent) return true;
    x.has_triple[j] = f == PairIndex::Find::Found;
  }
  if (!has_pair_file()) return std::nullopt;  // damage met while looking up

  // The terms: each distinct list, with the places it stands for. A
  // constraint j (units j and j + 1 side by side) is met by the pair at j
  // or by a triple at j or at j - 1.
  x.term_count = 0;
  x.term_of.clear();
  const bool long_phrase = n > 64;
  auto add_term = [&](uint32_t length, size_t place, const PairIndex::Gram& g, uint32_t shift) -> size_t {
    const uint64_t key = g.number << 1 | (length == 3 ? 1 : 0);
    if (long_phrase) {
      const auto it = x.term_of.find(key);
      if (it != x.term_of.end()) {
        x.terms[it->second].shifts.push_back(shift);
        return it->second;
      }
    } else {
      for (size_t i = 0; i < x.term_count; ++i)
        if (x.terms[i].length == length && x.terms[i].gram.number == g.number) {
          x.terms[i].shifts.push_back(shift);
          return i;
        }
    }
    if (x.term_count == x.terms.size()) x.terms.emplace_back();
    PlanTerm& t = x.terms[x.term_count];
    t.length = length;
    t.first_place = place;
    t.gram = g;
    t.shifts.assign(1, shift);
    if (long_phrase) x.term_of.emplace(key, x.term_count);
    return x.term_count++;
  };
  x.pair_term.resize(n - 1);
  x.triple_term.assign(triple_places, SIZE_MAX);
  for (size_t j = 0; j + 1 < n; ++j) x.pair_term[j] = add_term(2, j, x.pairs[j], static_cast<uint32_t>(n - 2 - j));
  for (size_t j = 0; j < triple_places; ++j)
    if (x.has_triple[j]) x.triple_term[j] = add_term(3, j, x.triples[j], static_cast<uint32_t>(n - 3 - j));
  const std::span<PlanTerm> terms(x.terms.data(), x.term_count);
  for (PlanTerm& t : terms) {
    std::sort(t.shifts.begin(), t.shifts.end());
    if (!pairs_.list(t.gram, t.list)) return std::nullopt;
  }

  // The rarest list drives; the constraints it does not meet are met at
  // the least cost of checking its texts.
  size_t driver = 0;
  for (size_t i = 1; i < terms.size(); ++i)
    if (terms[i].gram.texts < terms[driver].gram.texts ||
        (terms[i].gram.texts == terms[driver].gram.texts && terms[i].gram.bytes < terms[driver].gram.bytes))
      driver = i;
  const size_t constraints = n - 1;
  const std::vector<size_t>& pair_term = x.pair_term;
  const std::vector<size_t>& triple_term = x.triple_term;
  x.met.assign(constraints, 0);
  for (size_t j = 0; j < constraints; ++j) {
    if (pair_term[j] == driver) x.met[j] = 1;
    if (j < triple_places && triple_term[j] == driver) x.met[j] = x.met[j + 1] = 1;
  }
  const uint64_t candidates_at_most = terms[driver].gram.texts;
  auto check_cost = [&](const PlanTerm& t) {
    const uint64_t whole = t.gram.texts;
    return t.list.skip_count > 0 ? std::min(whole, candidates_at_most * kCandidateCost) : whole;
  };
  constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  std::vector<uint64_t>& cost = x.cost;
  std::vector<size_t>& how = x.how;
  std::vector<size_t>& from = x.from;
  cost.assign(constraints + 1, kNone);
  how.assign(constraints + 1, SIZE_MAX);
  from.assign(constraints + 1, 0);
  cost[0] = 0;
  auto relax = [&](size_t to, size_t at, uint64_t c, size_t term) {
    if (c < cost[to]) {
      cost[to] = c;
      how[to] = term;
      from[to] = at;
    }
  };
  for (size_t j = 0; j < constraints; ++j) {
    if (cost[j] == kNone) continue;
    if (x.met[j]) relax(j + 1, j, cost[j], SIZE_MAX);
    relax(j + 1, j, cost[j] + check_cost(terms[pair_term[j]]), pair_term[j]);
    if (j < triple_places && triple_term[j] != SIZE_MAX)
      relax(j + 2, j, cost[j] + check_cost(terms[triple_term[j]]), triple_term[j]);
    if (j >= 1 && j - 1 < triple_places && triple_term[j - 1] != SIZE_MAX)
      relax(j + 1, j, cost[j] + check_cost(terms[triple_term[j - 1]]), triple_term[j - 1]);
  }
  std::vector<size_t>& checks = x.checks;
  checks.clear();
  for (size_t j = constraints; j > 0; j = from[j])
    if (how[j] != SIZE_MAX && how[j] != driver && std::find(checks.begin(), checks.end(), how[j]) == checks.end())
      checks.push_back(how[j]);
  // The rarer a check, the more candidates it drops for the ones after it.
  std::stable_sort(checks.begin(), checks.end(),
                   [&](size_t a, size_t b) { return terms[a].gram.texts < terms[b].gram.texts; });

  if (explain) {
    explain->components.clear();
    auto describe = [&](const PlanTerm& t) {
      PhraseComponent c;
      const UnitSpan& first = spans[t.first_place];
      const UnitSpan& last = spans[t.first_place + t.length - 1];
      c.units = std::u16string(query.substr(first.begin, last.begin + last.length - first.begin));
      c.pair = true;
      c.length = t.length;
      c.estimated_bytes = t.gram.bytes;
      return c;
    };
    explain->components.push_back(describe(terms[driver]));
    explain->estimated_bytes = terms[driver].gram.bytes;
    for (size_t c : checks) {
      explain->components.push_back(describe(terms[c]));
      const bool by_candidate = check_cost(terms[c]) < terms[c].gram.texts;
      explain->estimated_bytes +=
          by_candidate ? std::min<uint64_t>(terms[c].gram.bytes, candidates_at_most * kCandidateCost * 3)
                       : terms[c].gram.bytes;
    }
  }

  // A list that is the answer by itself, read for its counts alone.
  const bool counting = counts_only && checks.empty() && terms[driver].shifts.size() == 1;
  if (!drive(terms[driver], options.scope, found, x, counting, explain ? &explain->components[0] : nullptr))
    return std::nullopt;
  for (size_t c = 0; c < checks.size() && found.size() > 0; ++c) {
    PlanTerm& t = terms[checks[c]];
    PhraseComponent* component = explain ? &explain->components[c + 1] : nullptr;
    const bool by_candidate = t.list.skip_count > 0 && found.size() * kCandidateCost < t.gram.texts;
    if (component) component->by_candidate = by_candidate;
    const bool ok = by_candidate ? check_by_candidate(t, found, x, component) : check_whole(t, found, x, component);
    if (!ok) return std::nullopt;
  }
  if (explain) {
    explain->read_bytes = 0;
    for (const PhraseComponent& c : explain->components) explain->read_bytes += c.read_bytes;
  }
  // What was read while the file was cut short may have been zeros.
  if (pairs_.changed_underneath()) {
    pairs_.mark_damaged();
    return std::nullopt;
  }
  return true;
}

bool TextIndex::drive(PlanTerm& t, const TextScope* scope, PlanSet& out, PlanScratch& x, bool counts_only,
                      PhraseComponent* component) {
  std::vector<uint32_t>& positions = x.positions;
  std::optional<TextScope::Walker> walker;
  if (scope && !scope->everything()) walker.emplace(*scope);
  const uint32_t first_shift = t.shifts[0];
  const std::span<const uint32_t> again(t.shifts.data() + 1, t.shifts.size() - 1);
  std::vector<uint32_t>& ends = x.ends;
  out.ids.reserve(t.list.texts);
  out.starts.reserve(t.list.texts + 1);
  out.counts_only = counts_only;
  GramCursor c(t.list);
  while (c.next()) {
    if (walker && !walker->contains(c.id())) {
      if (!c.skip_positions()) break;
      continue;
    }
    if (counts_only) {
      if (!c.skip_positions()) break;
      out.ids.push_back(c.id());
      out.starts.push_back(out.starts.back() + c.count());
      continue;
    }
    if (again.empty()) {
      // The positions straight into the answer, moved to the phrase's end.
      const size_t from = out.ends.size();
      if (!c.positions(out.ends)) break;
      if (first_shift != 0)
        for (size_t i = from; i < out.ends.size(); ++i) out.ends[i] += first_shift;
      out.ids.push_back(c.id());
      out.starts.push_back(static_cast<uint32_t>(out.ends.size()));
      continue;
    }
    positions.clear();
    if (!c.positions(positions)) break;
    out.add_text(c.id());
    ends.clear();
    for (const uint32_t p : positions) ends.push_back(p + first_shift);
    keep_ends(ends.data(), ends.size(), positions, again, out.ends);
    out.close_text();
  }
  if (!c.ok()) {
    pairs_.mark_damaged();
    return false;
  }
  if (component) component->read_bytes = static_cast<uint64_t>(t.list.end - t.list.entries);
  return true;
}

bool TextIndex::check_whole(PlanTerm& t, PlanSet& set, PlanScratch& x, PhraseComponent* component) {
  std::vector<uint32_t>& positions = x.positions;
  PlanSet& out = x.next;
  out.clear();
  size_t k = 0;
  GramCursor c(t.list);
  while (k < set.size() && c.next()) {
    const uint32_t id = c.id();
    while (k < set.size() && set.ids[k] < id) ++k;
    if (k == set.size() || set.ids[k] != id) {
      if (!c.skip_positions()) break;
      continue;
    }
    positions.clear();
    if (!c.positions(positions)) break;
    out.add_text(id);
    keep_ends(set.ends.data() + set.starts[k], set.starts[k + 1] - set.starts[k], positions, t.shifts, out.ends);
    out.close_text();
    ++k;
  }
  // The walk may stop early once the candidates are done; what it read
  // must still have decoded.
  if (!c.ok()) {
    pairs_.mark_damaged();
    return false;
  }
  if (component) component->read_bytes = static_cast<uint64_t>(c.at() - t.list.entries);
  std::swap(set, out);
  return true;
}

bool TextIndex::check_by_candidate(PlanTerm& t, PlanSet& set, PlanScratch& x, PhraseComponent* component) {
  std::vector<uint32_t>& positions = x.positions;
  const GramList& list = t.list;
  const uint32_t step = pairs_.skip_step();
  PlanSet& out = x.next;
  out.clear();
  GramCursor c(list);
  // The block of the entry the cursor decoded last, and whether that entry
  // is held: decoded, its positions not yet read (it lies past the last
  // candidate, and may be the next one).
  uint32_t block = 0;
  bool held = false;
  const uint8_t* read_from = c.at();
  uint64_t read = 0;
  for (size_t k = 0; k < set.size(); ++k) {
    const uint32_t id = set.ids[k];
    // The first block whose last id reaches this one (the last block
    // reaches every id), galloped to from the cursor's.
    if (block < list.skip_count && list.skip_last_id(block) < id) {
      uint32_t bound = 1;
      while (block + bound < list.skip_count && list.skip_last_id(block + bound) < id) bound *= 2;
      // The last id of block lo falls short; the answer lies in (lo, hi].
      uint32_t lo = block + bound / 2, hi = std::min(list.skip_count, block + bound);
      while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (list.skip_last_id(mid) < id) lo = mid;
        else hi = mid;
      }
      const uint64_t offset = list.skip_offset(hi - 1);
      if (offset >= static_cast<uint64_t>(list.end - list.entries) || uint64_t{hi} * step >= list.texts) {
        pairs_.mark_damaged();
        return false;
      }
      read += static_cast<uint64_t>(c.at() - read_from);
      c = GramCursor(list.entries + offset, list.end, list.skip_last_id(hi - 1), list.texts - hi * step);
      read_from = c.at();
      block = hi;
      held = false;
    }
    // Entries up to this id; the one at it, if any, is matched.
    bool ended = false;
    for (;;) {
      if (!held) {
        if (!c.next()) {
          ended = true;
          break;
        }
        block = (list.texts - c.left() - 1) / step;
        held = true;
      }
      if (c.id() >= id) break;
      held = false;
      if (!c.skip_positions()) {
        ended = true;
        break;
      }
    }
    if (ended) break;  // the list is done (or damaged): no later id is in it
    if (c.id() > id) continue;
    held = false;
    positions.clear();
    if (!c.positions(positions)) break;
    out.add_text(id);
    keep_ends(set.ends.data() + set.starts[k], set.starts[k + 1] - set.starts[k], positions, t.shifts, out.ends);
    out.close_text();
  }
  if (!c.ok()) {
    pairs_.mark_damaged();
    return false;
  }
  read += static_cast<uint64_t>(c.at() - read_from);
  if (component) component->read_bytes = read;
  std::swap(set, out);
  return true;
}

}  // namespace corvel
